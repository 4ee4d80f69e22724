#!/bin/sh
# Lays out a Java runtime in the current directory and describes it in the file "jvm".
# A real installer unpacks the runtime it carries; this one links the entries of the JDK
# whose java is on PATH, which is enough to run the sample's Java program.
# Written for any Bourne-family /bin/sh, Solaris 10's too: no $( ), no $(( )), and only
# the options of the POSIX tools.
set -e
java=
saved_ifs=$IFS
IFS=:
for dir in $PATH; do
  if [ -f "${dir:-.}/java" ] && [ -x "${dir:-.}/java" ]; then
    java=${dir:-.}/java
    break
  fi
done
IFS=$saved_ifs
if [ -z "$java" ]; then
  echo "install-jvm.sh: no java on PATH" >&2
  exit 1
fi
# java is usually a link (to the alternatives, and on to the JDK): follow it to the JDK.
while [ -h "$java" ]; do
  target=`ls -ld "$java" | sed 's/.* -> //'`
  case $target in
    /*) java=$target ;;
    *) java=`dirname "$java"`/$target ;;
  esac
done
bin=`dirname "$java"`
jdk=`cd "$bin/.." && pwd`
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
