// The launcher's entry point: collects the arguments and the executable's path, runs the
// driver and returns its exit status (0 after a normal run, 1 after a failure, the status
// that EXIT or the launched program gave), or ends by the termination signal it received.
#include <clocale>

#include "driver/launcher.h"
#include "driver/launcher_path.h"
#include "platform/termination.h"

int main(int argc, char** argv) {
  // The console title is converted to the multibyte encoding of the user's locale, so the
  // character class and encoding come from the environment. Only LC_CTYPE: numbers keep the
  // C form (the launcher writes and reads them in files and scripts).
  std::setlocale(LC_CTYPE, "");
  termination::install();
  StringDeque args;
  for (int i = 1; i < argc; ++i) args.push_back(SString(argv[i]));
  SString launcherPath = launcherPathFromProgramName(argc > 0 ? argv[0] : nullptr);
  int status;
  {
    Launcher launcher;  // its destruction runs the clean-up
    status = Launcher::process(args, launcherPath);
  }
  // Ended by the signal only now that the clean-up has run, so that the caller sees what
  // happened.
  if (Launcher::m_endSignal != 0) termination::endBySignal(Launcher::m_endSignal);
  return status;
}
