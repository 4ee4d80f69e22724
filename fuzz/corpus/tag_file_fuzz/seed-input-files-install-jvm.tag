ACTION: INSTALL_JVM
INSTALL_JVM_EXE: /home/you/project/examples/bundled-jvm/install-jvm.sh
INSTALL_JVM_DEST: /opt/sample-jvm
