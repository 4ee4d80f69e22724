#include "tagfile/tag_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/launcher_exception.h"
#include "core/scoped_file.h"
#include "core/text_helpers.h"
#include "driver/launcher.h"
#include "platform/platform_impl.h"
#include "tagfile/tag_file_entry.h"

namespace {

const char kMissingColon[] = "Missing colon at the end of the tag name.";
const char kMissingCompleter[] = "Missing /: tag completer.";
const char kBlockEnd[] = "/:";
const char kUnableToRead[] = "Unable to read tag file.";

bool pastRegion(FILE* stream, long end) { return end >= 0 && std::ftell(stream) >= end; }

bool mustQuote(const SString& value) {
  if (value.empty()) return true;
  const char* text = value.c_str();
  return isWhitespace(text[0]) || isWhitespace(text[value.length() - 1]) ||
         value.find('"') != SString::npos;
}

// Why the value has no written form that loads back as itself, or null when it has one. A
// line feed ends a value, carriage returns are dropped and a zero byte ends a line's text on
// reading; a list skips empty values and ends at "/:".
const char* unwritable(const SString& value, bool inList) {
  if (value.find_first_of("\r\n") != SString::npos || value.find('\0') != SString::npos)
    return "a tag file cannot hold a line feed, a carriage return or a zero byte in a value";
  if (inList && (value.empty() || value.compare(kBlockEnd) == 0))
    return "a list of values in a tag file cannot hold an empty value or \"/:\"";
  return nullptr;
}

void writeValueLine(FILE* out, const SString& value) {
  std::fputs("  ", out);
  if (!mustQuote(value)) {
    std::fwrite(value.c_str(), 1, value.length(), out);
  } else {
    std::fputc('"', out);
    for (unsigned i = 0; i < value.length(); ++i) {
      char c = value.c_str()[i];
      if (c == '"') std::fputc('"', out);
      std::fputc(c, out);
    }
    std::fputc('"', out);
  }
  std::fputc('\n', out);
}

}  // namespace

TagFile::TagFile() : m_loaded(false), m_lineCounter(0) {}

TagFile::TagFile(const SString& path) : TagFile() {
  ScopedFile stream(path.c_str(), "r");
  if (!stream) throw LauncherException(SString("Unable to load input file: ") + path);
  load(stream.get(), path, 0, -1);
}

TagFile::~TagFile() {}

void TagFile::readLine(FILE* stream, SString& line) {
  readLineFromStream(stream, line);
  ++m_lineCounter;
  // A read error sets no end-of-file mark (a directory opened as a file fails every read),
  // so reading on would never end; and the line may be cut short.
  if (std::ferror(stream)) throw LauncherException(SString(kUnableToRead));
  // A zero byte ends the line's text: names and values are used as C texts everywhere, so
  // one holding a zero byte would be found, compared and written back as something else.
  const unsigned zero = line.find('\0');
  if (zero != SString::npos) {
    line.erase(zero);
    trim(line, whitespaceChars);
  }
}

void TagFile::logSyntaxError(const SString& message, const SString& fileName, long line) const {
  SString text("Syntax error in ");
  text += fileName;
  text += " at line ";
  text += convertToString(line);
  text += " ==> ";
  text += message;
  Launcher::logMessage(text, LOG_ERROR);
  throw LauncherException(text);
}

void TagFile::load(FILE* stream, const SString& name, long offset, long length) {
  m_fileName = name;
  m_lineCounter = 0;
  m_repeatedTags.clear();
  // Where each tag of this load began, to name both lines of a repeat.
  std::vector<RepeatedTag> defined;
  if (!stream || offset < 0 || std::fseek(stream, offset, SEEK_SET) != 0) {
    throw LauncherException(SString(kUnableToRead));
  }
  std::clearerr(stream);  // only a failure of this load's own reads counts
  // Offset and length come from an archive's index; a region that would end beyond the
  // largest position ends with the stream.
  long end = -1;
  if (length >= 0) end = length > LONG_MAX - offset ? LONG_MAX : offset + length;
  while (!std::feof(stream) && !pastRegion(stream, end)) {
    SString line;
    readLine(stream, line);
    if (line.empty()) continue;
    unsigned colon = line.find(':');
    if (colon == SString::npos) logSyntaxError(SString(kMissingColon), m_fileName, m_lineCounter);
    SString tag(line, 0, colon);
    trim(tag, whitespaceChars);
    noteDefinition(defined, tag);
    removeValue(tag.c_str());
    if (colon == line.length() - 1) {
      long tagLine = m_lineCounter;
      for (;;) {
        if (std::feof(stream) || pastRegion(stream, end)) {
          logSyntaxError(SString(kMissingCompleter), m_fileName, tagLine);
        }
        SString value;
        readLine(stream, value);
        if (value.empty()) continue;
        if (value.c_str()[0] == '"') {
          unsigned position = 1;
          value = parseStringArgument(value, position, true);
        }
        if (value == kBlockEnd) break;
        if (!value.empty()) appendTagValue(tag.c_str(), value);
      }
    } else {
      unsigned start = line.find_first_not_of(whitespaceChars, colon + 1);
      SString value;
      if (line.c_str()[start] == '"') {
        unsigned position = start + 1;
        value = parseStringArgument(line, position, true);
      } else {
        value.assign(line, start, SString::npos);
      }
      setTagValue(tag.c_str(), value);
    }
  }
  m_loaded = true;
}

void TagFile::noteDefinition(std::vector<RepeatedTag>& defined, const SString& tag) {
  for (RepeatedTag& earlier : defined) {
    if (earlier.name.compare(tag) != 0) continue;
    m_repeatedTags.push_back(RepeatedTag{tag, earlier.line, m_lineCounter});
    Launcher::logMessage(SString("The tag ") + tag + " appears twice in " + m_fileName +
                             " (lines " + convertToString(earlier.line) + " and " +
                             convertToString(m_lineCounter) +
                             "): only the later one counts. A tag takes several values as "
                             "one value block.",
                         LOG_WARNING);
    earlier.line = m_lineCounter;
    return;
  }
  defined.push_back(RepeatedTag{tag, m_lineCounter, m_lineCounter});
}

long TagFile::findEntry(const char* name) const {
  for (long i = 0; i < m_entries.count; ++i) {
    if (m_entries.at(i)->name.compare(name) == 0) return i;
  }
  return -1;
}

StringDeque* TagFile::getValue(const char* name) const {
  long index = findEntry(name);
  return index < 0 ? nullptr : m_entries.at(index)->values;
}

SString TagFile::getTagValue(const char* name, unsigned index) const {
  StringDeque* values = getValue(name);
  if (!values || index >= static_cast<unsigned>(values->count)) return SString();
  return values->at(static_cast<long>(index));
}

unsigned TagFile::getTagValueCount(const char* name) const {
  StringDeque* values = getValue(name);
  return values ? static_cast<unsigned>(values->count) : 0;
}

void TagFile::setTagValue(const char* name, const SString& value) {
  StringDeque* values = getValue(name);
  if (!values) {
    values = new StringDeque;
    m_entries.push_back(new TagFileEntry(SString(name), values));
  }
  if (values->count > 0) {
    while (values->count > 1) values->erase(values->count - 1);
    values->at(0) = value;
  } else {
    values->push_back(value);
  }
}

void TagFile::appendTagValue(const char* name, const SString& value) {
  StringDeque* values = getValue(name);
  if (values) {
    values->push_back(value);
  } else {
    setTagValue(name, value);
  }
}

bool TagFile::getBoolTagValue(const char* name, bool defaultValue) const {
  SString value = getTagValue(name, 0);
  if (value.empty()) return defaultValue;
  // As "%hd" reads: leading white space, an optional sign, digits; the rest is ignored.
  const char* text = value.c_str();
  char* end = nullptr;
  long number = std::strtol(text, &end, 10);
  if (end == text) return defaultValue;
  return static_cast<short>(number) != 0;
}

void TagFile::setBoolTagValue(const char* name, bool value) {
  setTagValue(name, SString(value ? "1" : "0"));
}

void TagFile::removeValue(const char* name) {
  long index = findEntry(name);
  if (index >= 0) m_entries.erase(index);
}

void TagFile::setDynamicJVMTags(const SString& home, const SString& file, bool temporary) {
  setTagValue("JVM_HOME", home);
  setTagValue("JVM_FILE", file);
  setBoolTagValue("JVM_TEMP", temporary);
}

void TagFile::write(const SString& path) const {
  // Every value is looked at first, so that a refusal leaves the file as it was.
  for (long i = 0; i < m_entries.count; ++i) {
    const TagFileEntry* entry = m_entries.at(i);
    const StringDeque& values = *entry->values;
    for (long v = 0; v < values.count; ++v) {
      if (const char* reason = unwritable(values.at(v), values.count > 1)) {
        throw LauncherException(SString("The value of ") + entry->name +
                                " cannot be written to " + path + ": " + reason + ".");
      }
    }
  }
  ScopedFile file(path.c_str(), "w");
  if (!file) throw LauncherException(writeFailureMessage(errno, path));
  FILE* out = file.get();
  for (long i = 0; i < m_entries.count; ++i) {
    const TagFileEntry* entry = m_entries.at(i);
    const StringDeque& values = *entry->values;
    if (values.count == 0) continue;
    std::fputs(entry->name.c_str(), out);
    std::fputc(':', out);
    if (values.count > 1) std::fputc('\n', out);
    for (long v = 0; v < values.count; ++v) writeValueLine(out, values.at(v));
    if (values.count > 1) std::fputs("/:\n", out);
  }
  // Buffered bytes reach the disk only when the file is closed.
  if (const int error = file.closeWritten()) {
    throw LauncherException(writeFailureMessage(error, path));
  }
}
