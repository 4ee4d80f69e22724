// ScratchDirectory: the tests' one temporary directory type.
#ifndef TESTS_SUPPORT_SCRATCH_DIRECTORY_H
#define TESTS_SUPPORT_SCRATCH_DIRECTORY_H

#include <string>

namespace test_support {

// A fresh directory below /tmp, named after the prefix and unique (mkdtemp), with its real
// path (links resolved). When the object goes, it is removed with everything in it: every
// directory inside is made writable and searchable again first, whatever a test did to the
// modes, and links are removed, never followed.
class ScratchDirectory {
 public:
  // worldSearchable gives the directory mode 0755, so that a child running as another user
  // can reach what lies in it; otherwise it is private (0700).
  explicit ScratchDirectory(const std::string& prefix = "test-", bool worldSearchable = false);
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return m_path; }
  // Removes the directory now rather than at the end; true when nothing of it is left.
  bool remove();
  // path() + "/" + relative
  std::string file(const std::string& relative) const { return m_path + "/" + relative; }

 private:
  std::string m_path;
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_SCRATCH_DIRECTORY_H
