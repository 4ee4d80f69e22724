INSTRUCTIONS:
  // Show the status display, then look for a JVM that one of the descriptions accepts.
  INITIALIZE_UI
  FIND_JVM 1 1
  JMP0 @N1@ NO_JVM
  // Found: S1 is the JVM's home, S2 the description file written for it.
  LAUNCH "@S2@" 5
  GOTO END
  :NO_JVM
  // FIND_JVM has already told the user that no matching JVM was found; MESSAGE says what to
  // do about it. An installer that carries a JVM installer would go on here with
  // INSTALL_JVM 1 and LAUNCH "@S1@" 5.
  MESSAGE "The Tarnwick sample installer needs Java 8 or later. On Debian: apt install default-jre"
  // Without a JVM nothing was installed: a script that runs the installer sees status 1.
  EXIT 1
  :END
/:
