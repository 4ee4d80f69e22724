#include "driver/embedded_launcher.h"

#include "platform/cmd_line.h"
#include "platform/platform_impl.h"

namespace {

// True when the splitter turns the command back into exactly these arguments.
bool splitsBackInto(const SString& command, const StringDeque& arguments) {
  CmdLine split;
  split.parse(command);
  if (split.getOptionCount() != arguments.count) return false;
  for (long i = 0; i < arguments.count; ++i) {
    if (arguments.at(i) != split.getOption(static_cast<int>(i))) return false;
  }
  return true;
}

}  // namespace

SString buildEmbeddedLauncherCommand(const StringDeque& arguments) {
  SString command;
  for (long i = 0; i < arguments.count; ++i) {
    if (i > 0) command += ' ';
    command += '"';
    const SString& argument = arguments.at(i);
    for (unsigned k = 0; k < argument.length(); ++k) {
      // The splitter reads no escapes in the program's own path.
      if (argument[k] == '"' && i > 0) command += '\\';
      command += argument[k];
    }
    command += '"';
  }
  return command;
}

void handOverToEmbeddedLauncher(const StringDeque& arguments, const SString& workingDirectory) {
  if (arguments.count == 0) return;
  const SString command = buildEmbeddedLauncherCommand(arguments);
  if (splitsBackInto(command, arguments)) {
    PlatformImpl::executeProcess(command, workingDirectory, true, false, false, nullptr, nullptr);
    return;
  }
  // Some arguments have no written form for the splitter: an empty one, one that ends with a
  // backslash or holds a backslash before a double quote. They are handed over as they are,
  // with the same removal of this run's temporary entries once the program has taken over.
  replaceLauncherWith(arguments);
}
