// An output file that appears under its name only when it is complete.
//
// The bytes go to a temporary file in the target's directory (so that the final rename stays
// on one file system and is atomic); commit() flushes them to disk, gives the file its mode
// and renames it over the target. Without a successful commit the temporary file is removed,
// so a failed run never leaves a half-written file under the target name.
#ifndef TOOLS_ATOMIC_OUTPUT_FILE_H
#define TOOLS_ATOMIC_OUTPUT_FILE_H

#include <cstdio>
#include <string>

class AtomicOutputFile {
 public:
  AtomicOutputFile() = default;
  ~AtomicOutputFile();
  AtomicOutputFile(const AtomicOutputFile&) = delete;
  AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

  // Creates the temporary file beside target. False, with error() set, on failure.
  bool open(const std::string& target);
  // The stream to write to; valid between open and commit.
  FILE* stream() const { return m_stream; }
  // Where the bytes are until commit, so that they can be read back first; flush() puts
  // every byte written so far there. False, with error() set, on failure.
  const std::string& temporaryPath() const { return m_temporaryPath; }
  bool flush();
  // Makes the file the target, with the given permission bits. False, with error() set, on
  // failure; the temporary file is then removed.
  bool commit(unsigned mode);
  const std::string& error() const { return m_error; }

 private:
  void discard();

  std::string m_target;
  std::string m_temporaryPath;
  FILE* m_stream = nullptr;
  std::string m_error;
};

#endif  // TOOLS_ATOMIC_OUTPUT_FILE_H
