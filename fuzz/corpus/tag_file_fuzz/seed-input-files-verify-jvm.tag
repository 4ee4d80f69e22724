ACTION: VERIFY_JVM
VERIFY_JVM_FILE: jvm-debian.tag
VERIFY_JVM_HOME: /usr/lib/jvm/java-17-openjdk-amd64
