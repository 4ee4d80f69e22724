// A simulated OS/2 machine built in a temporary directory for one test: each drive is a
// host directory below it (or none, for a drive without medium), configured through the
// host's own interface; removed at the end. Tracing is on ("TWJE_DBG" is "ON") unless a test
// changes it, and TMP and TEMP are unset.
#ifndef VELMOR_JVM_TESTS_SIMULATED_MACHINE_H
#define VELMOR_JVM_TESTS_SIMULATED_MACHINE_H

#include <cstdint>
#include <string>
#include <vector>

#include "host/machine.h"
#include "support/scratch_directory.h"

namespace velmor_test {

class SimulatedMachine {
 public:
  SimulatedMachine();
  ~SimulatedMachine();
  SimulatedMachine(const SimulatedMachine&) = delete;
  SimulatedMachine& operator=(const SimulatedMachine&) = delete;

  // Adds a drive whose medium is a fresh host directory; returns it for further settings
  // (valid until the next drive is added).
  os2host::DriveConfig& addDrive(char letter, const std::string& fsName = "HPFS");
  // Adds a removable drive without medium.
  os2host::DriveConfig& addEmptyDrive(char letter);
  void setBootDrive(char letter) { m_config.bootDrive = letter; }
  void setCodePage(const std::string& codePage) { m_config.codePage = codePage; }
  void addProgramDirectory(const std::string& hostDirectory);
  os2host::MachineConfig& config() { return m_config; }
  // Makes the configuration the machine's.
  void apply();

  // The host path of an OS/2 path "X:\a\b" as the test created it (case as given).
  std::string hostPath(const std::string& os2Path) const;
  std::string root() const { return m_root; }

  void writeFile(const std::string& os2Path, const std::string& content) const;
  std::string readFile(const std::string& os2Path) const;
  bool exists(const std::string& os2Path) const;
  bool isDirectory(const std::string& os2Path) const;
  void makeDirectory(const std::string& os2Path) const;
  void setHostWritable(const std::string& os2Path, bool writable) const;
  std::vector<std::string> listDirectory(const std::string& os2Path) const;

  // Everything below the machine's root but the trace logs, as text: each entry's path,
  // type, permissions, size, last-write time, content and extended attributes. Two equal
  // snapshots mean that nothing was changed in between.
  std::string snapshot() const;

  // The trace log's content on drive `drive` ("" when there is none). Without a drive, the
  // logs of all drives: the log's drive is fixed by the first trace of the process.
  std::string trace(char drive = 0) const;
  void clearTrace() const;

 private:
  test_support::ScratchDirectory m_scratch;
  std::string m_root;
  os2host::MachineConfig m_config;
};

}  // namespace velmor_test

#endif
