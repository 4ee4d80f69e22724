INSTRUCTIONS:
  INITIALIZE_UI
  // A runtime unpacked by an earlier run is found where the description's hint points, and
  // verified: then it is used as it is, nothing is unpacked.
  FIND_JVM 1 0
  JMP0 @N1@ INSTALL
  LAUNCH "@S2@" 5
  GOTO END
  :INSTALL
  // None yet: unpack the bundled runtime into the directory given with -tw:jvmdest, else
  // the one the user types (Enter takes the hint's directory), and launch with the
  // description it wrote (S1). The runtime stays for the next run.
  INSTALL_JVM 2 "/opt/tarnwick/runtime"
  JMP0 @N1@ NOT_INSTALLED
  LAUNCH "@S1@" 5
  GOTO END
  :NOT_INSTALLED
  // No directory was given (no answer, or -tw:silent without -tw:jvmdest), or the runtime
  // could not be unpacked there: say so, and end with a status that a calling script sees.
  MESSAGE "The Java runtime was not installed. Run the installer again and name an empty or new directory, or give one with -tw:jvmdest DIR."
  EXIT 1
  :END
/:
