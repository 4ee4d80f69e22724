// The command text of the hand-over to an embedded launcher: the splitter turns it back into
// exactly the arguments it was built from.
#include "driver/embedded_launcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cmd_line.h"

namespace {

// Goes through the same CmdLine parse that handOverToEmbeddedLauncher uses for its own check, and
// copies the options into strings so that whole lists can be compared.
std::vector<std::string> splitBack(const SString& command) {
  CmdLine split;
  split.parse(command);
  std::vector<std::string> result;
  for (int i = 0; i < split.getOptionCount(); ++i) result.push_back(split.getOption(i));
  return result;
}

TEST(EmbeddedLauncherCommand, SplitsBackIntoTheOriginalArguments) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    // The exact text expected: say "hi" gains a backslash before each of its two quotes, while
    // C:\dir\file keeps its backslashes single.
    const char* command;
  };
  const std::vector<Case> cases = {
      {"plain words", {"/tmp/twjA/setup", "-tw:orig", "/opt/setup.bin", "a"},
       "\"/tmp/twjA/setup\" \"-tw:orig\" \"/opt/setup.bin\" \"a\""},
      {"blanks stay inside one argument", {"/tmp/my dir/setup", "two words"},
       "\"/tmp/my dir/setup\" \"two words\""},
      {"double quotes are escaped", {"/p", "say \"hi\""}, "\"/p\" \"say \\\"hi\\\"\""},
      {"backslashes before other characters stay", {"/p", "C:\\dir\\file"},
       "\"/p\" \"C:\\dir\\file\""},
      {"shell characters pass untouched", {"/p", "$HOME `id` ;|&"}, "\"/p\" \"$HOME `id` ;|&\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StringDeque arguments;
    for (const std::string& a : c.arguments) arguments.push_back(SString(a.c_str()));
    const SString command = buildEmbeddedLauncherCommand(arguments);
    // Pins the quoting itself; the round trip below would also accept another spelling that splits
    // the same way.
    EXPECT_STREQ(command.c_str(), c.command);
    EXPECT_EQ(splitBack(command), c.arguments);
  }
}

// Backslashes are not doubled, so an argument ending in one puts it right before the closing
// quote, where it reads as an escape. A mismatch here is what sends the hand-over to
// replaceLauncherWith.
TEST(EmbeddedLauncherCommand, SomeArgumentsHaveNoWrittenFormForTheSplitter) {
  // These are handed over without the splitter; the command would lose or change them.
  for (const char* argument : {"ends with\\", "\\\"", ""}) {
    SCOPED_TRACE(argument);
    StringDeque arguments;
    // Takes index 0, the program's place, so the argument under test is written by the escaping
    // rule for later ones.
    arguments.push_back(SString("/p"));
    arguments.push_back(SString(argument));
    EXPECT_NE(splitBack(buildEmbeddedLauncherCommand(arguments)),
              (std::vector<std::string>{"/p", argument}));
  }
}

}  // namespace
