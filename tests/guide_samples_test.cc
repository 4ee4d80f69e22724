// The installer authors' guide shows the sample installer's files in full; this keeps every
// copy in the guide equal to the file that the sample and its tests use, and every sample file
// shown.
//
// A copy in the guide is a fenced block right behind a line
//   <!-- sample: PATH -->
// where PATH is relative to the project's root.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "support/test_text.h"

namespace fs = std::filesystem;

namespace {

const fs::path kProject = PROJECT_DIR;
const char kGuide[] = "docs/installer-guide.md";

using test_support::readFile;

struct GuideSample {
  std::string path;
  std::string text;  // the block's lines, each with its line feed
  int line = 0;      // the marker's line in the guide
};

std::vector<GuideSample> samplesOfGuide(const std::string& guide, std::string& error) {
  std::vector<GuideSample> samples;
  std::istringstream stream(guide);
  std::string line;
  int number = 0;
  const std::string start = "<!-- sample: ";
  const std::string end = " -->";
  while (std::getline(stream, line)) {
    ++number;
    if (line.compare(0, start.size(), start) != 0) continue;
    GuideSample sample;
    sample.line = number;
    if (line.size() < start.size() + end.size() ||
        line.compare(line.size() - end.size(), end.size(), end) != 0) {
      error = "line " + std::to_string(number) + ": malformed sample marker";
      return samples;
    }
    sample.path = line.substr(start.size(), line.size() - start.size() - end.size());
    std::string fence;
    if (!std::getline(stream, fence) || fence.compare(0, 3, "```") != 0) {
      error = "line " + std::to_string(number) + ": no fenced block behind the marker";
      return samples;
    }
    ++number;
    bool closed = false;
    while (std::getline(stream, line)) {
      ++number;
      if (line == "```") {
        closed = true;
        break;
      }
      sample.text += line + "\n";
    }
    if (!closed) {
      error = "sample " + sample.path + ": the fenced block is not closed";
      return samples;
    }
    samples.push_back(sample);
  }
  return samples;
}

TEST(GuideSamplesTest, EveryCopyInTheGuideEqualsItsFile) {
  std::string error;
  std::vector<GuideSample> samples = samplesOfGuide(readFile(kProject / kGuide), error);
  ASSERT_EQ(error, "");
  ASSERT_FALSE(samples.empty());
  for (const GuideSample& sample : samples) {
    SCOPED_TRACE(std::string(kGuide) + ":" + std::to_string(sample.line) + " " + sample.path);
    fs::path file = kProject / sample.path;
    ASSERT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(sample.text, readFile(file));
  }
}

TEST(GuideSamplesTest, EverySampleFileIsShownInTheGuide) {
  std::string error;
  std::set<std::string> shown;
  for (const GuideSample& sample : samplesOfGuide(readFile(kProject / kGuide), error)) {
    shown.insert(sample.path);
  }
  ASSERT_EQ(error, "");
  for (const char* folder :
       {"examples/sample-installer", "examples/input-files", "examples/bundled-jvm",
        "examples/tag-files", "examples/bundled-runtime"}) {
    for (const auto& entry : fs::directory_iterator(kProject / folder)) {
      // A folder's build file is how the build packs it, not a sample.
      if (!entry.is_regular_file() || entry.path().filename() == "CMakeLists.txt") continue;
      std::string path = std::string(folder) + "/" + entry.path().filename().string();
      EXPECT_EQ(shown.count(path), 1u) << path << " is not shown in " << kGuide;
    }
  }
}

}  // namespace
