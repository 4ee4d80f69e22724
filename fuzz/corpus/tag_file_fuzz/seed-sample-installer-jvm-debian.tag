DESC: OpenJDK on Debian
JVM_EXE: bin/java
PATH_HINT:
  /usr/lib/jvm/default-java
  /usr/lib/jvm/java-21-openjdk-amd64
  /usr/lib/jvm/java-17-openjdk-amd64
  /usr/lib/jvm/java-11-openjdk-amd64
  /usr/lib/jvm/java-8-openjdk-amd64
  /usr/lib/jvm/java-21-openjdk-arm64
  /usr/lib/jvm/java-17-openjdk-arm64
  /usr/lib/jvm/java-11-openjdk-arm64
  /usr/lib/jvm/java-17-openjdk-i386
/:
JVM_PROPERTIES:
  os.name=Linux
  java.vm.name=OpenJDK...
/:
CLASSPATH: "-classpath "
CLASSPATH_SEPARATOR: :
SYSTEM: -D
SYSTEM_SEPARATOR: =
