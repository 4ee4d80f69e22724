// The evaluation members of Instructions: variable references, string expressions and the
// numeric and boolean readings of an expression.
#include "core/text_helpers.h"
#include "driver/launcher.h"
#include "script/instructions.h"
#include "script/number_conversion.h"
#include "script/variable_ref.h"

namespace {

// A variable whose value refers to itself, directly or through others, would be expanded
// without end. No real script comes near these bounds: a line holds a handful of references
// and the values are paths and short texts.
const unsigned kMaxReplacements = 1000;
const unsigned kMaxExpandedLength = 1024 * 1024;

SString withContext(const SString& context, const SString& message) {
  SString text(context);
  text += " ";
  text += message;
  return text;
}

}  // namespace

void Instructions::evalExpr(SString& text, const SString& context) const {
  if (text.empty()) {
    throwException(withContext(context, "Empty expression."));
  }
  // Worked on a copy, so that a failure leaves the caller's text as it was.
  SString expanded(text);
  unsigned replacements = 0;
  bool replaced = true;
  while (replaced) {
    replaced = false;
    unsigned at = expanded.find('@', 0);
    while (at != SString::npos) {
      const unsigned closing = expanded.find('@', at + 1);
      if (closing == SString::npos) {
        throwException(withContext(context, "Invalid variable specification."));
      }
      unsigned resume = at + 1;
      if (closing == at + 1) {
        expanded.erase(at, 1);  // a doubled at-sign stands for one literal at-sign
      } else {
        VariableRef variable;
        variable.init(expanded.substr(at + 1, closing - at - 1), context);
        const SString value = variable.getStringValue();
        expanded.replace(at, closing - at + 1, value);
        // The inserted value is expanded by the next pass, not this one.
        resume = at + value.length();
        replaced = true;
        ++replacements;
        if (replacements > kMaxReplacements || expanded.length() > kMaxExpandedLength) {
          SString message("Too many variable substitutions in the expression (");
          message += text;
          message += "). A variable refers to itself, directly or through other variables.";
          throwException(withContext(context, message));
        }
      }
      at = resume < expanded.length() ? expanded.find('@', resume) : SString::npos;
    }
  }
  text = expanded;
}

void Instructions::evalStringExpr(SString& text, const SString& context) const {
  if (text.empty()) {
    return;
  }
  const SString source(text);
  const bool quoted = source[0] == '"';
  unsigned position = quoted ? 1 : 0;
  SString value = parseStringArgument(source, position, quoted);
  evalExpr(value, context);
  text = value;
}

void Instructions::evalStringExpr(const SString& line, unsigned& position, SString& result,
                                  const SString& context) const {
  result = "";
  const unsigned length = line.length();
  bool started = false;
  bool quoted = false;
  bool closed = false;
  unsigned quoteRun = 0;
  while (position < length) {
    const char c = line[position];
    if (!started) {
      ++position;
      if (isWhitespace(c)) {
        continue;
      }
      started = true;
      quoted = c == '"';
      result += c;
      continue;
    }
    if (!quoted) {
      ++position;
      if (isWhitespace(c)) {
        break;
      }
      result += c;
      continue;
    }
    ++position;
    result += c;
    if (c != '"') {
      quoteRun = 0;
      continue;
    }
    ++quoteRun;
    const bool doubled = position < length && line[position] == '"';
    if (quoteRun % 2 == 1 && !doubled) {
      closed = true;
      break;
    }
  }
  if (quoted && !closed) {
    SString message("Expected ending quote in ");
    message += result;
    message += ":  ";
    message += context;
    throw LauncherException(message);
  }
  evalStringExpr(result, context);
}

long Instructions::evalLongExpr(const SString& expr, const SString& context) const {
  SString text(expr);
  evalExpr(text, context);
  long value = 0;
  if (!convertToLong(text, value)) {
    SString message(context);
    message += "Invalid numeric expression (";
    message += text;
    message += ")";
    throwException(message);
  }
  return value;
}

short Instructions::evalShortExpr(const SString& expr, const SString& context) const {
  SString text(expr);
  evalExpr(text, context);
  short value = 0;
  if (!convertToShort(text, value)) {
    SString message(context);
    message += " Invalid numeric expression (";
    message += text;
    message += ")";
    throwException(message);
  }
  return value;
}

bool Instructions::evalBoolExpr(const SString& expr, const SString& context) const {
  const long value = evalLongExpr(expr, context);
  if (value == 0) {
    return false;
  }
  if (value != 1) {
    SString message(context);
    message += " Invalid boolean value (";
    message += expr;
    message += ")";
    throwException(message);
  }
  return true;
}
