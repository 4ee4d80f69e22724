// The guide's example of the tag-file format, read by the launcher's own reader: the values
// the guide says each tag holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sstring.h"
#include "tagfile/tag_file.h"

namespace {

std::vector<std::string> values(const TagFile& file, const char* tag) {
  std::vector<std::string> result;
  for (unsigned i = 0; i < file.getTagValueCount(tag); ++i) {
    SString value = file.getTagValue(tag, i);
    result.emplace_back(value.c_str(), value.length());
  }
  return result;
}

TEST(GuideTagSyntaxTest, ValuesKeepTheirBlanksAndQuotes) {
  TagFile file(SString(EXAMPLES_DIR "/tag-files/values.tag"));
  ASSERT_TRUE(file.isLoaded());
  EXPECT_EQ(values(file, "NAME"), std::vector<std::string>{"first value"});
  EXPECT_EQ(values(file, "CLASSPATH"), std::vector<std::string>{"-classpath "});
  EXPECT_EQ(values(file, "LIST"),
            (std::vector<std::string>{"-verbose", "  two words  ", "say \"hi\""}));
}

}  // namespace
