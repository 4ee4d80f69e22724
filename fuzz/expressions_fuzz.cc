// Expressions: variable references between at-signs, replaced pass after pass. Texts built
// from literal bytes and well-formed references are expanded as a plain model of the rule
// expands them; arbitrary texts through every reading of an expression fail only with the
// interpreter's own errors.
#include <algorithm>
#include <string>

#include "core/launcher_exception.h"
#include "core/text_helpers.h"
#include "driver/launcher.h"
#include "fuzz_support.h"
#include "script/instructions.h"
#include "tagfile/tag_file.h"

namespace {

const char* const kReferences[] = {"S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8",
                                   "S9", "S10", "N1", "N2", "N3", "N4", "N5", "s3", "n2"};
constexpr unsigned kReferenceCount = sizeof kReferences / sizeof kReferences[0];

// Bytes 0x01 to 0x11 stand for a reference, everything else for itself but the zero byte,
// which no script text, tag value or argument can hold (the launcher marks its own paths with
// it) and which is left out.
std::string build(const std::string& pattern) {
  std::string out;
  for (unsigned char c : pattern) {
    if (c == 0) continue;
    if (c >= 1 && c <= kReferenceCount) {
      out += "@";
      out += kReferences[c - 1];
      out += "@";
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The value a reference stands for, or false for a name that is no variable.
bool lookup(const std::string& name, std::string& value) {
  for (unsigned i = 0; i < kReferenceCount; ++i) {
    if (name != kReferences[i]) continue;
    const char type = name[0] == 's' || name[0] == 'S' ? 'S' : 'N';
    const long number = std::stol(name.substr(1));
    value = type == 'S' ? toStdString(Launcher::getStringVariable(number))
                        : std::to_string(Launcher::getLongVariable(number));
    return true;
  }
  return false;
}

enum class Model { kValue, kError, kUnknown };

// The rule: a pass replaces each reference by its value and "@@" by "@"; passes repeat while
// one replaced a reference. Unknown where the model does not follow (names it does not
// read, texts that grow large, many passes).
Model expand(std::string text, std::string& result) {
  for (int pass = 0; pass < 40; ++pass) {
    std::string out;
    bool replaced = false;
    std::size_t position = 0;
    for (;;) {
      const std::size_t at = text.find('@', position);
      if (at == std::string::npos) {
        out.append(text, position, std::string::npos);
        break;
      }
      out.append(text, position, at - position);
      const std::size_t closing = text.find('@', at + 1);
      if (closing == std::string::npos) return Model::kError;
      if (closing == at + 1) {
        out += '@';
      } else {
        std::string value;
        if (!lookup(text.substr(at + 1, closing - at - 1), value)) return Model::kUnknown;
        out += value;
        replaced = true;
      }
      position = closing + 1;
    }
    if (out.size() > 100000) return Model::kUnknown;
    text = out;
    if (!replaced) {
      result = text;
      return Model::kValue;
    }
  }
  return Model::kUnknown;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  fuzz::InputReader in(data, size);
  for (long n = 1; n <= 10; ++n) {
    const std::string value = build(in.text(40));
    Launcher::setStringVariable(n, SString(value.data(), static_cast<unsigned>(value.size())));
  }
  for (long n = 1; n <= 5; ++n) Launcher::setLongVariable(n, static_cast<std::int32_t>(in.u32()));
  const std::uint8_t mode = in.byte();
  const std::string rest = in.rest();
  std::string text = mode & 1 ? build(rest) : rest;
  text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
  const SString expression(text.data(), static_cast<unsigned>(text.size()));

  TagFile empty;
  Instructions instructions(empty);
  SString result(expression);
  bool failed = false;
  try {
    instructions.evalExpr(result, SString("Invalid expression."));
  } catch (const InstructionsException&) {
    failed = true;
  } catch (const LauncherException&) {
    failed = true;
  }
  if (!text.empty()) {
    std::string expected;
    const Model model = expand(text, expected);
    if (model == Model::kValue) {
      FUZZ_CHECK(!failed && toStdString(result) == expected,
                 fuzz::printable(text) + " gave " + (failed ? std::string("an error") : fuzz::printable(toStdString(result))) +
                     ", the rule " + fuzz::printable(expected));
    } else if (model == Model::kError) {
      FUZZ_CHECK(failed, fuzz::printable(text) + " gave " + fuzz::printable(toStdString(result)));
    }
  }

  // The other readings of the same text; their errors are the interpreter's.
  try {
    switch (mode >> 1 & 3) {
      case 0: {
        SString value(expression);
        instructions.evalStringExpr(value, SString("Invalid string."));
        break;
      }
      case 1: {
        unsigned position = 0;
        SString value;
        while (position < expression.length()) {
          const unsigned before = position;
          instructions.evalStringExpr(expression, position, value, SString("Invalid string."));
          FUZZ_CHECK(position > before, "no progress in " + fuzz::printable(text));
        }
        break;
      }
      case 2:
        instructions.evalLongExpr(expression, SString("Invalid number."));
        break;
      case 3:
        instructions.evalBoolExpr(expression, SString("Invalid boolean."));
        instructions.evalShortExpr(expression, SString("Invalid short."));
        break;
    }
  } catch (const InstructionsException&) {
  } catch (const LauncherException&) {
  }
  return 0;
}
