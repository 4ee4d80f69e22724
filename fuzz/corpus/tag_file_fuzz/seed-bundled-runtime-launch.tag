DESC: Tarnwick Bundled-Runtime Installer
DISPLAY_CONSOLE: 1
AUTO_SET_WORKING_DIR: 1
COMMAND: exec "@JVM_HOME@/@JVM_EXE@" %RUNTIME_JAVAARGS%() %RUNTIME_SYSTEMPROP%() %SYSTEMPROP%("sample.jvm.desc", """@DESC@""") %SYSTEMPROP%("sample.jvm.file", """@JVM_FILE@""") %CP%() com.tarnwick.sample.SampleInstaller
