/*
 * Opens a byte range of a file as a read-only zip and looks up class entries in it, and separately
 * picks the main class out of a command line. The constructor leaves either an open archive or an
 * error text, and the lookup answers false without an archive. mainClassOfCommand() touches no
 * archive; it returns a dotted name in the form that holdsClass() takes.
 */
#include "embedded_jar.h"

#include <zip.h>

#include <vector>

namespace {

bool isIdentifierStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}

bool isIdentifierPart(char c) { return isIdentifierStart(c) || (c >= '0' && c <= '9'); }

// Java identifiers joined by dots ("Main", "com.example.Main"), ASCII only.
bool isClassName(const std::string& word) {
  // True while the next character must begin an identifier, which rejects "", ".a", "a..b" and, by
  // the final test, "a.".
  bool atStart = true;
  for (char c : word) {
    if (c == '.') {
      if (atStart) return false;
      atStart = true;
    } else if (atStart ? isIdentifierStart(c) : isIdentifierPart(c)) {
      atStart = false;
    } else {
      return false;
    }
  }
  return !atStart;
}

// Splits at whitespace only; quotes get no special treatment and stay in the words.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!word.empty()) out.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) out.push_back(word);
  return out;
}

std::string libzipError(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  // The text belongs to the error object, so it is copied before zip_error_fini releases it.
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

}  // namespace

EmbeddedJar::EmbeddedJar(const std::string& archivePath, long offset, long length) {
  // libzip reads a length of 0 as "to the end of the file"; no bytes are no zip either.
  if (offset < 0 || length <= 0) {
    m_error = "it holds no bytes";
    return;
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source =
      zip_source_file_create(archivePath.c_str(), static_cast<zip_uint64_t>(offset),
                             static_cast<zip_int64_t>(length), &error);
  if (source) {
    m_zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    // An opened archive owns its source; after a failed open it is still ours to free.
    if (!m_zip) zip_source_free(source);
  }
  if (!m_zip) m_error = zip_error_strerror(&error);
  zip_error_fini(&error);
  // Ensures that an unreadable jar has an error text.
  if (!m_zip && m_error.empty()) m_error = libzipError(ZIP_ER_INTERNAL);
}

EmbeddedJar::~EmbeddedJar() {
  if (m_zip) zip_discard(m_zip);
}

bool EmbeddedJar::holdsClass(const std::string& className) const {
  if (!m_zip) return false;
  std::string entry = className;
  for (char& c : entry) {
    if (c == '.') c = '/';
  }
  // "com.example.Main" becomes "com/example/Main.class".
  entry += ".class";
  // The result is an index, so 0 is a hit and -1 means absent.
  return zip_name_locate(m_zip, entry.c_str(), 0) >= 0;
}

std::string mainClassOfCommand(const std::string& command) {
  const std::vector<std::string> all = words(command);
  // The size test comes first because all.size() - 2 would wrap around for fewer than two words.
  if (all.size() < 2 || !isClassName(all.back()) || all[all.size() - 2] == "-jar") {
    return std::string();
  }
  // Only a command that starts a JVM names a class last: "@JVM_HOME@/@JVM_EXE@", ".../java".
  for (std::size_t i = 0; i + 1 < all.size(); ++i) {
    std::string word = all[i];
    while (!word.empty() && (word.back() == '"' || word.back() == '\'')) word.pop_back();
    // A closing quote is already stripped, so "/opt/jre/bin/java" matches in quotes too. The
    // length test keeps size() - 5 from wrapping on short words.
    if (word.find("@JVM_EXE@") != std::string::npos || word == "java" ||
        (word.size() > 5 && word.compare(word.size() - 5, 5, "/java") == 0)) {
      return all.back();
    }
  }
  return std::string();
}
