/*
 * Answers the "@" macros of a JVM description from its tag file. The inherited scan finds each
 * macro and hands it to processMacro, which puts the tag's value in its place. resolveWithPathsAs
 * runs the same scan through a local handler that gives the two path tags a form chosen by the
 * caller and leaves other names to the description.
 */
#include "launch/jvm_description.h"

#include "launch/description_tags.h"
#include "tagfile/tag_file.h"

namespace {

// The "@" macros of a description with the paths replaced by a given form of them.
class PathsAsMacros final : public MacroHandler {
 public:
  PathsAsMacros(const JVMDescription& jvm, SString (*pathText)(const SString&, const SString&))
      : m_jvm(jvm), m_pathText(pathText) {}

  void processMacro(SString& text, char delimiter, unsigned start, unsigned& end) const override {
    // start and end are the positions of the two delimiters: "@JVM_HOME@" at 0 has end 9, and the
    // name is the 8 characters from 1.
    const SString name = text.substr(start + 1, end - start - 1);
    if (name.compare(jvm_tags::kJvmHome) != 0 && name.compare(jvm_tags::kJvmFile) != 0) {
      m_jvm.processMacro(text, delimiter, start, end);
      return;
    }
    const SString value = m_pathText(m_jvm.getMacroValue(name), SString("@") + name + "@");
    text.replace(start, end - start + 1, value);
    // Leaves end just past the new text, so an "@" within a path is not read as a macro.
    end = start + value.length();
  }

 private:
  const JVMDescription& m_jvm;
  SString (*m_pathText)(const SString&, const SString&);
};

}  // namespace

JVMDescription::JVMDescription(TagFile& tagFile) : m_tagFile(tagFile) {}

SString JVMDescription::homeAsMacro(const SString& home) {
  SString value(home);
  // Only one backslash goes: "C:\jdk\" gives "C:\jdk". The check for empty text keeps length() - 1
  // from wrapping around.
  if (!value.empty() && value[value.length() - 1] == '\\') value.erase(value.length() - 1, 1);
  return value;
}

SString JVMDescription::resolve(const SString& text) const {
  return MacroHandler::resolve(text, '@');
}

SString JVMDescription::resolveWithPathsAs(
    const SString& text, SString (*pathText)(const SString&, const SString&)) const {
  return PathsAsMacros(*this, pathText).resolve(text, '@');
}

SString JVMDescription::getMacroValue(const SString& name) const {
  const SString value = m_tagFile.getTagValue(name.c_str(), 0);
  return name.compare(jvm_tags::kJvmHome) == 0 ? homeAsMacro(value) : value;
}

void JVMDescription::processMacro(SString& text, char, unsigned start, unsigned& end) const {
  const SString value = getMacroValue(text.substr(start + 1, end - start - 1));
  text.replace(start, end - start + 1, value);
  end = start + value.length();
}
