// Tag files: whatever loads is found again by its tag names, and written and loaded again
// gives the same tags with the same values in the same order.
#include <cstdio>
#include <string>
#include <vector>

#include "core/launcher_exception.h"
#include "core/scoped_file.h"
#include "core/text_helpers.h"
#include "fuzz_support.h"
#include "tagfile/tag_file.h"
#include "tagfile/tag_file_entry.h"

namespace {

// A copy of one tag that does not depend on the TagFile it came from. Equality includes the order
// of the values.
struct Tag {
  std::string name;
  std::vector<std::string> values;
  bool operator==(const Tag& other) const { return name == other.name && values == other.values; }
};

// Keeps the order of the entries and of their values, so that comparing two results also compares
// the order.
std::vector<Tag> tagsOf(const TagFile& file) {
  std::vector<Tag> tags;
  const TagFileEntryPtrDeque& entries = file.getEntries();
  for (long i = 0; i < entries.count; ++i) {
    Tag tag{toStdString(entries.at(i)->name), {}};
    for (long v = 0; v < entries.at(i)->values->count; ++v) {
      tag.values.push_back(toStdString(entries.at(i)->values->at(v)));
    }
    tags.push_back(tag);
  }
  return tags;
}

std::string describe(const std::vector<Tag>& tags) {
  std::string out;
  for (const Tag& tag : tags) {
    out += fuzz::printable(tag.name) + ":";
    for (const std::string& value : tag.values) out += " " + fuzz::printable(value);
    out += "; ";
  }
  return out;
}

// Loads the file; false when the reader refuses it.
bool load(const std::string& path, TagFile& file) {
  // A file that does not open is a failure of the test itself, not a refusal by the reader.
  const ScopedFile stream(path.c_str(), "rb");
  if (!stream) fuzz::fail("the tag file opens", path);
  try {
    file.load(stream.get(), SString("input.tag"), 0, -1);
  } catch (const LauncherException&) {
    // Only a LauncherException counts as a refusal; any other exception leaves this function.
    return false;
  }
  return true;
}

}  // namespace

// A refused input ends the run without a finding, while a refusal of the file written from
// accepted tags is a failure.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 16) return 0;
  TagFile first;
  if (!load(fuzz::writeScratchFile("input.tag", data, size), first)) return 0;
  const std::vector<Tag> tags = tagsOf(first);

  for (const Tag& tag : tags) {
    // The lookups below pass the name as a C string, so a zero byte inside would cut it: "AB\0C"
    // would be looked up as "AB".
    FUZZ_CHECK(tag.name.find('\0') == std::string::npos, "name " + fuzz::printable(tag.name));
    // The comparison with tag.values[0] below needs at least one value.
    FUZZ_CHECK(!tag.values.empty(), "tag without values " + fuzz::printable(tag.name));
    FUZZ_CHECK(first.getTagValueCount(tag.name.c_str()) == tag.values.size(),
               "lookup of " + fuzz::printable(tag.name));
    FUZZ_CHECK(toStdString(first.getTagValue(tag.name.c_str(), 0)) == tag.values[0],
               "first value of " + fuzz::printable(tag.name));
    for (const std::string& value : tag.values) {
      // The explicit length 3 brings the zero byte into the set; without it the set would end
      // after the line feed.
      FUZZ_CHECK(value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos,
                 "value " + fuzz::printable(value));
    }
  }

  const std::string written = fuzz::scratchDirectory() + "/written.tag";
  first.write(SString(written.c_str()));
  TagFile second;
  FUZZ_CHECK(load(written, second), "the written file loads again: " + fuzz::printable(fuzz::readFile(written)));
  const std::vector<Tag> again = tagsOf(second);
  FUZZ_CHECK(again == tags, "read: " + describe(tags) + "\nread again: " + describe(again) +
                                "\nwritten: " + fuzz::printable(fuzz::readFile(written)));
  return 0;
}
