DESC: any Java runtime
JVM_EXE: bin/java
SEARCH_ALL: 1
PATH_HINT:
  /opt/java
  /opt/jdk
  /usr/local/java
/:
JVM_PROPERTIES:
  java.version=...
  java.vendor=...
/:
CLASSPATH: "-classpath "
CLASSPATH_SEPARATOR: :
SYSTEM: -D
SYSTEM_SEPARATOR: =
