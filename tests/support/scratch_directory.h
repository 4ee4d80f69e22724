// ScratchDirectory: the tests' one temporary directory type, and the builder of the files,
// directories and links that a test lays out in it.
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
  // path() + "/" + relative
  std::string path(const std::string& relative) const { return m_path + "/" + relative; }
  // Each builder makes the missing directories above the entry and returns the entry's path.
  // A file holding the content (replaced if there is one), mode 0755 when executable.
  std::string write(const std::string& relative, const std::string& content = "",
                    bool executable = false) const;
  std::string directory(const std::string& relative) const;
  std::string symlink(const std::string& relative, const std::string& target) const;
  // Whether the entry is there, without following a final link.
  bool exists(const std::string& relative) const;
  // Removes the directory now rather than at the end; true when nothing of it is left.
  bool remove();

 private:
  std::string m_path;
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_SCRATCH_DIRECTORY_H
