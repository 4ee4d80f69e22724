DESC: Java on Solaris
JVM_EXE: bin/java
PATH_HINT:
  /usr/java
  /usr/jdk/latest
  /usr/j2se
  /usr/jdk/instances/jdk1.8.0
  /usr/jdk/instances/jdk1.7.0
  /usr/jdk/instances/jdk1.6.0
/:
JVM_PROPERTIES:
  os.name=SunOS
  java.vendor=...
/:
CLASSPATH: "-classpath "
CLASSPATH_SEPARATOR: :
SYSTEM: -D
SYSTEM_SEPARATOR: =
