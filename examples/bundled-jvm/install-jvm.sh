#!/bin/sh
# Lays out a Java runtime in the current directory and describes it in the file "jvm".
# A real installer unpacks the runtime it carries; this one links the entries of the JDK
# whose java is on PATH, which is enough to run the sample's Java program.
set -e
java=$(command -v java) || { echo "install-jvm.sh: no java on PATH" >&2; exit 1; }
jdk=$(dirname "$(dirname "$(readlink -f "$java")")")
for entry in "$jdk"/*; do
  ln -s "$entry" .
done
cat > jvm <<'END'
DESC: Bundled Java runtime
JVM_EXE: bin/java
CLASSPATH: "-classpath "
CLASSPATH_SEPARATOR: :
SYSTEM: -D
SYSTEM_SEPARATOR: =
END
