DESC: Tarnwick Java runtime
JVM_EXE: bin/java
PATH_HINT:
  /opt/tarnwick/java
/:
JVM_PROPERTIES:
  java.version=...
/:
CLASSPATH: "-classpath "
CLASSPATH_SEPARATOR: :
SYSTEM: -D
SYSTEM_SEPARATOR: =
