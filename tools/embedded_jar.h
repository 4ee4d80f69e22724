// A Java archive embedded in a launcher archive, read in place with libzip: whether it is a
// readable zip, and whether it holds a class. Only launcher-pack links libzip; the launcher
// itself never reads inside a jar.
#ifndef TOOLS_EMBEDDED_JAR_H
#define TOOLS_EMBEDDED_JAR_H

#include <string>

struct zip;

class EmbeddedJar {
 public:
  // Opens the length bytes at offset of the archive file as a zip.
  EmbeddedJar(const std::string& archivePath, long offset, long length);
  ~EmbeddedJar();
  EmbeddedJar(const EmbeddedJar&) = delete;
  EmbeddedJar& operator=(const EmbeddedJar&) = delete;

  // False when the bytes are no zip that can be read; error() then says why.
  bool readable() const { return m_zip != nullptr; }
  const std::string& error() const { return m_error; }
  // True when the jar holds the class, given by its binary name ("com.example.Main").
  bool holdsClass(const std::string& className) const;

 private:
  struct zip* m_zip = nullptr;
  std::string m_error;
};

// The main class that a launch script's COMMAND starts, or empty when it cannot be told: the
// command's last word, as the guide's templates write it
// ("exec \"@JVM_HOME@/@JVM_EXE@\" ... %CP%() com.example.Main"), when that word is a class
// name, does not follow "-jar", and an earlier word starts a JVM (holds "@JVM_EXE@", or is
// "java" or a path ending in "/java").
std::string mainClassOfCommand(const std::string& command);

#endif  // TOOLS_EMBEDDED_JAR_H
