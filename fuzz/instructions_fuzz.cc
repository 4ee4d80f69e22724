// Instruction scripts: a tag file whose INSTRUCTIONS run against the recording stand-in of
// the launcher operations, with a bound on the lines executed. Errors are the interpreter's
// own, they name a line of the script, and a second run from the same variables makes the
// same calls and ends the same way.
#include <cstdio>
#include <string>
#include <vector>

#include "core/launcher_exception.h"
#include "core/scoped_file.h"
#include "core/text_helpers.h"
#include "driver/launcher.h"
#include "fuzz_support.h"
#include "script/instructions.h"
#include "script/recording_operations.h"
#include "tagfile/tag_file.h"

namespace {

constexpr long kLineLimit = 2000;

struct Outcome {
  std::string ending;  // "normal", or the error with its line
  std::vector<std::string> calls;
  bool operator==(const Outcome& other) const {
    return ending == other.ending && calls == other.calls;
  }
};

void clearVariables() {
  for (long n = 1; n <= 10; ++n) Launcher::setStringVariable(n, SString());
  for (long n = 1; n <= 5; ++n) Launcher::setLongVariable(n, 0);
}

Outcome run(const TagFile& file) {
  clearVariables();
  recording_operations::reset();
  // Some operations set variables in the real launcher; the stand-in sets one, so that the
  // script's tests of them take both ways.
  recording_operations::setReaction([](const std::string& call) {
    if (call.compare(0, 8, "findJVM(") == 0) Launcher::setLongVariable(1, 1);
  });
  Instructions instructions(file);
  instructions.setLineLimit(kLineLimit);
  const long count = static_cast<long>(file.getTagValueCount(Instructions::g_instructionsTag));
  Outcome outcome;
  try {
    instructions.execute();
    outcome.ending = "normal";
  } catch (const InstructionsException& error) {
    FUZZ_CHECK(error.lineNumber >= 1 && error.lineNumber <= count,
               "line " + std::to_string(error.lineNumber) + " of " + std::to_string(count));
    outcome.ending = "line " + std::to_string(error.lineNumber) + ": " +
                     toStdString(error.message);
  } catch (const LauncherException& error) {
    outcome.ending = toStdString(error.message);
  }
  outcome.calls = recording_operations::calls();
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 14) return 0;
  const std::string path = fuzz::writeScratchFile("instructions.tag", data, size);
  TagFile file;
  {
    const ScopedFile stream(path.c_str(), "rb");
    try {
      file.load(stream.get(), SString("instructions.tag"), 0, -1);
    } catch (const LauncherException&) {
      return 0;
    }
  }
  const Outcome first = run(file);
  const Outcome second = run(file);
  FUZZ_CHECK(first == second, first.ending + " / " + second.ending);
  recording_operations::reset();
  return 0;
}
