#!/bin/sh
# The JVM installer of the bundled-runtime example: this script, followed by a gzip'ed tar of
# a Java runtime made with jlink, appended behind the marker line at its end. The launcher
# runs it in the destination directory, where nothing but this script may lie. It unpacks
# the runtime into a new directory beside the destination, describes it there in the file
# "jvm" (which the launcher completes with the runtime's home), and only then renames that
# directory into the destination's place: an install stopped half-way leaves nothing
# half-made, and removes what it unpacked.
set -eu
# Its output may go to a reader that is gone (a launcher that stops its installer stops
# reading it): a write then fails, rather than ending the script before it has cleaned up.
trap '' PIPE
dest=$(pwd)
self=$(basename "$0")
for entry in "$dest"/* "$dest"/.[!.]* "$dest"/..?*; do
  [ -e "$entry" ] || [ -L "$entry" ] || continue
  [ "$(basename "$entry")" = "$self" ] && continue
  echo "install-runtime: $dest is not empty; nothing of it is replaced" >&2
  exit 1
done
parent=$(dirname "$dest")
part="$parent/.$(basename "$dest").partial.$$"
mkdir "$part"
# Stopped or failed half-way, what was unpacked goes. The signals are ignored meanwhile (and
# so by rm), since a second one must not cut the removal short: a launcher that stops its
# installer signals the installer's whole process group.
cleanup() {
  trap '' INT TERM HUP
  rm -rf "$part"
}
trap cleanup EXIT
trap 'cleanup; exit 1' INT TERM HUP
line=$(grep -a -n -m 1 '^__TARNWICK_RUNTIME_FOLLOWS__$' "$0" | cut -d: -f1)
tail -n +"$((line + 1))" "$0" | (cd "$part" && tar -xzf -)
cat > "$part/jvm" <<'END'
DESC: Tarnwick bundled runtime
JVM_EXE: bin/java
CLASSPATH: "-classpath "
CLASSPATH_SEPARATOR: :
SYSTEM: -D
SYSTEM_SEPARATOR: =
END
# The launcher removes its installer from the destination when this script has ended.
mv "$0" "$part/$self"
cd "$parent"
rmdir "$dest"
mv "$part" "$dest"
exit 0
__TARNWICK_RUNTIME_FOLLOWS__
