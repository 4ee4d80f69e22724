// The sample installer's descriptions and launch script, run through the launcher's own
// verification and launch code with this machine's JDK: which JVMs the descriptions accept,
// and what the sample's Java program receives from the launch script and the side files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/string_deque.h"
#include "driver/launcher.h"
#include "jvm/jvm_file.h"
#include "jvm/jvm_match.h"
#include "launch/launch_script.h"
#include "platform/platform_impl.h"
#include "support/scoped_env.h"
#include "support/scratch_directory.h"
#include "support/sstring_printer.h"
#include "tagfile/tag_file.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSample = fs::path(EXAMPLES_DIR) / "sample-installer";
const std::string kJdk = TEST_JAVA_HOME;

using test_support::str;
SString sstr(const std::string& text) { return SString(text.c_str(), text.size()); }

// A private directory that stands for the installer's own: the launcher's path points into
// it, the sample's side files lie in it, and the launcher's temporary files go there too.
class SampleFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = m_scratch.path();
    fs::create_directory(m_dir / "tmp");
    m_originalDirectory = fs::current_path();
    Launcher::m_launcherFileName = sstr((m_dir / "sample-installer").string());
    Launcher::m_origLauncherFileName = Launcher::m_launcherFileName;
  }

  void TearDown() override {
    PlatformImpl::cleanup();
    fs::current_path(m_originalDirectory);
  }

  test_support::ScratchDirectory m_scratch{"sample-files-test-"};
  test_support::ScopedEnv m_tmpdir{"TMPDIR", m_scratch.path("tmp").c_str()};
  fs::path m_dir;
  fs::path m_originalDirectory;
};

struct DescriptionCase {
  const char* file;
  bool acceptsThisJdk;
};

TEST_F(SampleFilesTest, DescriptionsJudgeThisMachinesJdk) {
  // The tests run on Linux with an OpenJDK build.
  const DescriptionCase cases[] = {
      {"jvm-debian.tag", true},
      {"jvm-solaris.tag", false},  // os.name is not SunOS
      {"jvm-any.tag", true},
  };
  const SString classPath = sstr("\"" + std::string(VERIFY_JAR) + "\"");
  for (const DescriptionCase& c : cases) {
    SCOPED_TRACE(c.file);
    TagFile description(sstr((kSample / c.file).string()));
    JVMFile jvm(description);
    std::unique_ptr<JVMMatch> match(jvm.verify(sstr(kJdk), classPath, SString("\"Verify\"")));
    EXPECT_EQ(match != nullptr, c.acceptsThisJdk);
  }
}

TEST_F(SampleFilesTest, LaunchScriptHandsTheJavaProgramWhatTheGuideSays) {
  // The packed installer carries the program as a class-path archive; here a ".cp" side file
  // puts it on the class path instead.
  for (const char* ext : {".sp", ".ja"}) {
    fs::copy_file(kSample / (std::string("sample-installer") + ext),
                  m_dir / (std::string("sample-installer") + ext));
  }
  std::ofstream(m_dir / "sample-installer.cp") << SAMPLE_JAR << "\n";

  TagFile description(sstr((kSample / "jvm-debian.tag").string()));
  description.setDynamicJVMTags(sstr(kJdk), sstr((m_dir / "jvm").string()), false);
  TagFile script(sstr((kSample / "launch.tag").string()));
  // Captured here so that the test can read it; the sample shows it on the console.
  script.setTagValue("DISPLAY_CONSOLE", SString("0"));
  LaunchScript launchScript(script, true);
  JVMFile jvm(description);
  const std::vector<std::string> arguments = {"hello", "two words", "say \"hi\" to $HOME `now`"};
  StringDeque extra;
  for (const std::string& argument : arguments) extra.push_back(sstr(argument));
  launchScript.execute(jvm, &extra, false);

  std::string out = str(launchScript.getStdOut());
  SCOPED_TRACE(out + str(launchScript.getStdErr()));
  auto field = [](const std::string& name, const std::string& value) {
    std::string line = "  " + name + ":";
    line.append(name.size() < 24 ? 24 - name.size() : 0, ' ');
    return line + value + "\n";
  };
  EXPECT_NE(out.find("Tarnwick sample installer: the Java side is running\n"), std::string::npos);
  EXPECT_NE(out.find(field("JAVA_HOME", kJdk)), std::string::npos);
  EXPECT_NE(out.find(field("sample.jvm.desc", "OpenJDK on Debian")), std::string::npos);
  EXPECT_NE(out.find(field("sample.jvm.file", (m_dir / "jvm").string())), std::string::npos);
  EXPECT_NE(out.find(field("sample.side.file", "sample-installer.sp")), std::string::npos);
  EXPECT_NE(out.find(field("sample.java.args", kJdk)), std::string::npos);
  EXPECT_NE(out.find(field("working directory", m_dir.string())), std::string::npos);
  EXPECT_NE(out.find(field("argument count", "3")), std::string::npos);
  for (size_t i = 0; i < arguments.size(); ++i) {
    EXPECT_NE(out.find(field("argument " + std::to_string(i + 1), "[" + arguments[i] + "]")),
              std::string::npos);
  }
  EXPECT_NE(out.find("Tarnwick sample installer: done\n"), std::string::npos);
}

}  // namespace
