#!/bin/sh
# The JVM installer of the bundled-runtime example: this script, followed by a gzip'ed tar of
# a Java runtime made with jlink, appended behind the marker line at its end. The launcher
# runs it in the destination directory; it unpacks the runtime there and describes it in the
# file "jvm", which the launcher completes with the runtime's home.
set -eu
line=$(grep -a -n -m 1 '^__TARNWICK_RUNTIME_FOLLOWS__$' "$0" | cut -d: -f1)
tail -n +"$((line + 1))" "$0" | tar -xzf -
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
