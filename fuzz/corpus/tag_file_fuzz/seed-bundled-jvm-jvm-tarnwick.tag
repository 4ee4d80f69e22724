DESC: Tarnwick Java runtime
JVM_EXE: bin/java
USE_ENVIRONMENT: 0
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
