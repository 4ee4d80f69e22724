// The evaluation members of Instructions: variable references, string expressions and the
// numeric and boolean readings of an expression.
#include "core/text_helpers.h"
#include "driver/launcher.h"
#include "launch/path_parameters.h"
#include "script/instructions.h"
#include "script/number_conversion.h"
#include "script/variable_ref.h"

namespace {

// A variable whose value refers to itself, directly or through others, is expanded without
// end. Without such a circle the expansion ends after a few passes (one per level of variables
// inside variables), so these bounds stop only a circle: a pass count far beyond that depth, a
// length far beyond any path or text a script handles, and a budget on the bytes built over
// all passes, so that a long text that is re-expanded pass after pass also ends quickly.
const unsigned kMaxPasses = 1000;
const unsigned kMaxExpandedLength = 1024 * 1024;
const unsigned long kMaxBytesBuilt = 32UL * 1024 * 1024;

SString withContext(const SString& context, const SString& message) {
  SString text(context);
  text += " ";
  text += message;
  return text;
}

// Appends part of a text to the one being built.
void appendGrowing(SString& to, const SString& from, unsigned position, unsigned count) {
  ::appendGrowing(to, from.data() + position, count);
}

}  // namespace

void Instructions::evalExpr(SString& text, const SString& context) const {
  if (text.empty()) {
    throwException(withContext(context, "Empty expression."));
  }
  // Each pass builds a new text from the previous one, so that the caller's text stays as it
  // was when a pass fails, and a pass costs the length of its result however many
  // references it replaces.
  SString expanded(text);
  const unsigned long lengthLimit = kMaxExpandedLength + static_cast<unsigned long>(text.length());
  unsigned passes = 0;
  unsigned long bytesBuilt = 0;
  bool replaced = true;
  while (replaced) {
    replaced = false;
    SString result;
    const unsigned length = expanded.length();
    unsigned position = 0;
    while (position < length) {
      const unsigned at = expanded.find('@', position);
      if (at == SString::npos) {
        appendGrowing(result, expanded, position, length - position);
        break;
      }
      appendGrowing(result, expanded, position, at - position);
      const unsigned closing = expanded.find('@', at + 1);
      if (closing == SString::npos) {
        throwException(withContext(context, "Unclosed variable reference."));
      }
      if (closing == at + 1) {
        // A doubled at-sign stands for one literal at-sign; this pass reads on behind it.
        appendGrowing(result, expanded, at, 1);
      } else {
        VariableRef variable;
        variable.init(expanded.substr(at + 1, closing - at - 1), context);
        // The inserted value is expanded by the next pass, not this one. A path that an
        // operation left is not expanded at all: it stays a marker until the end, which
        // no text of a script can forge.
        const SString value =
            variable.holdsPath()
                ? pathMarker(variable.getStringValue(), expanded.substr(at, closing - at + 1))
                : variable.getStringValue();
        appendGrowing(result, value, 0, value.length());
        replaced = true;
      }
      position = closing + 1;
      if (replaced && result.length() > lengthLimit) {
        break;  // reported below
      }
    }
    bytesBuilt += result.length();
    ++passes;
    if (replaced && (passes >= kMaxPasses || result.length() > lengthLimit ||
                     bytesBuilt > kMaxBytesBuilt)) {
      SString message("Too many variable substitutions in the expression (");
      message += text;
      message += "). A variable refers to itself, directly or through other variables.";
      throwException(withContext(context, message));
    }
    expanded = result;
  }
  text = withPathsAsTheyAre(expanded);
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

bool Instructions::dependsOnRun(const SString& expr) const {
  // A check knows no variable's value: a number that refers to one is taken as 0 and noted.
  m_numberFromVariable = m_check && expr.find('@', 0) != SString::npos;
  return m_numberFromVariable;
}

long Instructions::evalLongExpr(const SString& expr, const SString& context) const {
  if (dependsOnRun(expr)) return 0;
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
  if (dependsOnRun(expr)) return 0;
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
