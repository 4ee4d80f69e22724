INSTRUCTIONS:
  // Use the runtime of an earlier installation when there is one; else install the bundled one.
  INITIALIZE_UI
  FIND_JVM 1 0
  JMP0 @N1@ INSTALL
  LAUNCH "@S2@" 5
  GOTO END
  :INSTALL
  // S1 is the installed runtime's description; the runtime is removed at the end of the run.
  INSTALL_JVM 1
  JMP0 @N1@ END
  LAUNCH "@S1@" 5
  :END
/:
