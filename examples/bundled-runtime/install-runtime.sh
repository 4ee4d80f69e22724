#!/bin/sh
# The JVM installer of the bundled-runtime example: this script, followed by a gzip'ed tar of
# a Java runtime made with jlink, appended behind the marker line at its end. The launcher
# runs it in the destination directory, where nothing but this script may lie. It unpacks
# the runtime into a new directory beside the destination, describes it there in the file
# "jvm" (which the launcher completes with the runtime's home), and only then renames that
# directory into the destination's place: an install stopped half-way leaves nothing
# half-made, and removes what it unpacked.
# Written for any Bourne-family /bin/sh, Solaris 10's too: no $( ), no $(( )), and only
# the options of the POSIX tools (sed stops at the marker, before the runtime's bytes).
set -eu
# Its output may go to a reader that is gone (a launcher that stops its installer stops
# reading it): a write then fails, rather than ending the script before it has cleaned up.
trap '' PIPE
dest=`pwd`
self=`basename "$0"`
for entry in `ls -A "$dest"`; do
  [ "$entry" = "$self" ] && continue
  echo "install-runtime: $dest is not empty; nothing of it is replaced" >&2
  exit 1
done
parent=`dirname "$dest"`
part="$parent/.`basename "$dest"`.partial.$$"
mkdir "$part"
# Stopped or failed half-way, what was unpacked goes. The signals are ignored meanwhile (and
# so by rm), since a second one must not cut the removal short: a launcher that stops its
# installer signals the installer's whole process group.
cleanup() {
  trap '' 1 2 15
  rm -rf "$part"
}
trap cleanup 0
trap 'cleanup; exit 1' 1 2 15
line=`sed -n -e '/^__TARNWICK_RUNTIME_FOLLOWS__$/=' -e '/^__TARNWICK_RUNTIME_FOLLOWS__$/q' "$0"`
script=`sed -n "1,${line}p" "$0" | wc -c`
script=`expr $script + 0`
dd if="$0" bs="$script" skip=1 2>/dev/null | gzip -dc | (cd "$part" && tar -xf -)
cat > "$part/jvm" <<'END'
DESC: Tarnwick bundled runtime
JVM_EXE: bin/java
CLASSPATH: "-classpath "
CLASSPATH_SEPARATOR: :
SYSTEM: -D
SYSTEM_SEPARATOR: =
END
# The launcher removes its installer from the destination when this script has ended.
if [ -f "$dest/$self" ]; then mv "$dest/$self" "$part/$self"; fi
cd "$parent"
rmdir "$dest"
mv "$part" "$dest"
exit 0
__TARNWICK_RUNTIME_FOLLOWS__
