DESC: Tarnwick bundled runtime
JVM_EXE: bin/java
PATH_HINT: /opt/tarnwick/runtime
JVM_PROPERTIES:
  tarnwick.runtime=bundled
  java.version=17...
/:
CLASSPATH: "-classpath "
CLASSPATH_SEPARATOR: :
SYSTEM: -D
SYSTEM_SEPARATOR: =
