INSTRUCTIONS:
  INITIALIZE_UI
  // A runtime unpacked by an earlier run is found where the description's hint points, and
  // verified: then it is used as it is, nothing is unpacked.
  FIND_JVM 1 0
  JMP0 @N1@ INSTALL
  LAUNCH "@S2@" 5
  GOTO END
  :INSTALL
  // None yet: ask where to put it, unpack the bundled runtime there and launch with the
  // description it wrote (S1). The runtime stays for the next run.
  INSTALL_JVM 2
  JMP0 @N1@ END
  LAUNCH "@S1@" 5
  :END
/:
