#!/bin/sh
# The JVM installer of the bundled-runtime example: this script, followed by a gzip'ed tar of
# a Java runtime made with jlink, appended behind the marker line at its end. The launcher
# runs it in the destination directory; it unpacks the runtime there and describes it in the
# file "jvm", which the launcher completes with the runtime's home.
# Written for any Bourne-family /bin/sh, Solaris 10's too: no $( ), no $(( )), and only
# the options of the POSIX tools (sed stops at the marker, before the runtime's bytes).
set -eu
line=`sed -n -e '/^__TARNWICK_RUNTIME_FOLLOWS__$/=' -e '/^__TARNWICK_RUNTIME_FOLLOWS__$/q' "$0"`
script=`sed -n "1,${line}p" "$0" | wc -c`
script=`expr $script + 0`
dd if="$0" bs="$script" skip=1 2>/dev/null | gzip -dc | tar -xf -
cat > jvm <<'END'
DESC: Tarnwick bundled runtime
JVM_EXE: bin/java
CLASSPATH: "-classpath "
CLASSPATH_SEPARATOR: :
SYSTEM: -D
SYSTEM_SEPARATOR: =
END
exit 0
__TARNWICK_RUNTIME_FOLLOWS__
