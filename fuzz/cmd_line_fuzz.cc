// The command-line splitter: any text splits without a crash into non-empty arguments, and a
// list of arguments quoted the way the splitter reads them splits back into that list.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/cmd_line.h"

namespace {

std::vector<std::string> split(const std::string& text) {
  CmdLine line;
  line.parse(SString(text.data(), static_cast<unsigned>(text.size())));
  std::vector<std::string> arguments;
  for (int i = 0; i < line.getOptionCount(); ++i) {
    const char* option = line.getOption(i);
    FUZZ_CHECK(option != nullptr, "argument " + std::to_string(i));
    arguments.push_back(option);
  }
  FUZZ_CHECK(line.getOption(line.getOptionCount()) == nullptr, "one past the last argument");
  FUZZ_CHECK(line.getOption(-1) == nullptr, "argument -1");
  return arguments;
}

std::string describe(const std::vector<std::string>& arguments) {
  std::string out;
  for (const std::string& argument : arguments) out += fuzz::printable(argument) + " ";
  return out;
}

// The quoted form of an argument, or false when it has none: the program path takes no
// escapes, so it cannot hold a quote; a backslash before a quote or at the end of the
// argument would escape the quote that follows it.
bool quote(const std::string& argument, bool first, std::string& out) {
  out = "\"";
  for (std::size_t i = 0; i < argument.size(); ++i) {
    const char c = argument[i];
    if (c == '"') {
      if (first) return false;
      out += "\\\"";
    } else if (c == '\\' && !first && (i + 1 == argument.size() || argument[i + 1] == '"')) {
      return false;
    } else {
      out += c;
    }
  }
  out += "\"";
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  // The splitter is given C texts (a zero byte ends every text the launcher reads), so the
  // input's text ends at its first zero byte.
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\0'));
  for (const std::string& argument : split(text)) {
    FUZZ_CHECK(!argument.empty(), "an empty argument from " + fuzz::printable(text));
  }

  // The input as a list of arguments, one per line.
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string argument = text.substr(start, end - start);
    if (!argument.empty()) arguments.push_back(argument);
    start = end + 1;
  }
  std::string joined;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string quoted;
    if (!quote(arguments[i], i == 0, quoted)) return 0;
    joined += (i ? " " : "") + quoted;
  }
  const std::vector<std::string> back = split(joined);
  FUZZ_CHECK(back == arguments, "quoted " + fuzz::printable(joined) + "\nsplit " + describe(back) +
                                    "\nexpected " + describe(arguments));
  return 0;
}
