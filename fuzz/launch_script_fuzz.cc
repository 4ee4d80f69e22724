// Launch-script templates and their "%" functions, "@" macros and "#" variables, expanded
// for a description whose tags come from the input. Expansion fails only with the launch
// script's error, text before the template that holds no delimiter stays in front of the
// expansion unchanged, and the stand-in for the JVM home never survives into the command.
#include <cstdlib>
#include <string>

#include "core/launcher_exception.h"
#include "core/text_helpers.h"
#include "driver/launcher.h"
#include "fuzz_support.h"
#include "jvm/jvm_file.h"
#include "launch/launch_script.h"
#include "platform/platform_impl.h"
#include "tagfile/tag_file.h"

namespace {

SString text(const std::string& bytes) { return SString(bytes.data(), static_cast<unsigned>(bytes.size())); }

const char* const kTags[] = {"DESC",     "JVM_HOME",  "SYSTEM",    "SYSTEM_SEPARATOR",
                             "CLASSPATH", "CLASSPATH_SEPARATOR", "JAVA_ARGS", "X"};

// Removes the temporary entries the expansion made (the application archive's directory)
// and forgets them, as the launcher does once at its end.
void cleanUp() {
  PlatformImpl::cleanup();
  PlatformImpl::m_sdqCreatedFiles.clear();
  PlatformImpl::m_sdqCreatedDrs.clear();
}

// The expansion, or false when the launch script refuses the template.
bool expand(const std::string& command, bool archiveClasspath, JVMFile& jvm, std::string& out) {
  Launcher::m_applicationArchive = SString();
  try {
    LaunchScript script(text(command), false, archiveClasspath);
    out = toStdString(script.resolve(jvm));
  } catch (const LauncherException&) {
    cleanUp();
    return false;
  }
  cleanUp();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string& scratch = fuzz::scratchDirectory();
  setenv("TMPDIR", scratch.c_str(), 1);
  Launcher::m_launcherFileName = SString((scratch + "/run/launcher").c_str());
  Launcher::m_origLauncherFileName = SString((scratch + "/install/setup.bin").c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  fuzz::InputReader in(data, size);
  TagFile tags;
  const std::uint8_t present = in.byte();
  bool standInByte = false;
  for (unsigned i = 0; i < sizeof kTags / sizeof kTags[0]; ++i) {
    const std::string value = in.text(48);
    if (present & (1u << i)) tags.setTagValue(kTags[i], text(value));
    standInByte = standInByte || value.find('\x01') != std::string::npos;
  }
  const bool archiveClasspath = in.byte() & 1;
  const std::string command = in.rest();
  JVMFile jvm(tags);

  std::string plain;
  const bool expanded = expand(command, archiveClasspath, jvm, plain);
  // The stand-in's marker byte is no text character; only a template or a description
  // that holds it can bring it into the command.
  if (expanded && !standInByte && command.find('\x01') == std::string::npos) {
    FUZZ_CHECK(plain.find('\x01') == std::string::npos,
               fuzz::printable(command) + " gave " + fuzz::printable(plain));
  }
  const std::string prefix = "java -Dx=1 ";
  std::string prefixed;
  const bool expandedAfterPrefix = expand(prefix + command, archiveClasspath, jvm, prefixed);
  FUZZ_CHECK(expanded == expandedAfterPrefix, fuzz::printable(command));
  if (expanded) {
    FUZZ_CHECK(prefixed == prefix + plain, fuzz::printable(command) + " gave " +
                                               fuzz::printable(plain) + ", behind a prefix " +
                                               fuzz::printable(prefixed));
  }
  return 0;
}
