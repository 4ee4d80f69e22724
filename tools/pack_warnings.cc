/*
 * Runs a fixed table of checks over the index entries of an archive and gathers what they find as
 * lines of text. findAuthoringMistakes creates the result, wraps it with the archive path and the
 * entries in an Inspection, and calls the rows of kChecks in order; the checks share nothing but
 * that result and do not depend on one another. Checks on embedded text read the tag file already
 * attached to an entry and skip entries without one, while the jar checks open the archive by
 * path. Instruction scripts are judged through callbacks: the interpreter reports to
 * ScriptFindings, whose unknownCommand is the one place that fills errors rather than warnings.
 */
#include "pack_warnings.h"

#include <map>

#include "archive/archive_format.h"
#include "archive/file_index_entry.h"
#include "core/launcher_exception.h"
#include "core/text_helpers.h"
#include "embedded_jar.h"
#include "jvm/jvm_tags.h"
#include "launch/launch_script.h"
#include "launch/launch_script_tags.h"
#include "script/instructions.h"
#include "tagfile/tag_file.h"

namespace {

using Warnings = std::vector<std::string>;

// What a check row looks at, and where its findings go.
struct Inspection {
  // References only: an Inspection must not outlive the path, the entries and the findings it was
  // built from.
  const std::string& archivePath;
  const FileIndexEntryPtrDeque& entries;
  AuthoringFindings& findings;
};

// Positions count from 0 in the code but from 1 in the messages: position 2 is printed as entry 3.
std::string entryLabel(long position, const FileIndexEntry& entry) {
  return "entry " + std::to_string(position + 1) + " (\"" + toStdString(entry.m_fileName) + "\")";
}

// "a jvm entry", "an instructions entry".
std::string entryOfType(int type) {
  // A type without a name gives a null pointer here, which must not reach std::string; it becomes
  // "unknown" and so reads "an unknown entry". The article follows the first letter, not the
  // sound.
  const char* name = ArchiveFormat::fileTypeName(type);
  std::string text = name ? name : "unknown";
  return (std::string("aeiou").find(text[0]) != std::string::npos ? "an " : "a ") + text +
         " entry";
}

bool hasType(const FileIndexEntryPtrDeque& entries, int type) {
  for (long i = 0; i < entries.count; ++i) {
    if (entries.at(i)->m_fileType == type) return true;
  }
  return false;
}

// Declared ahead because CheckFunction takes a Check and Check in turn holds a CheckFunction.
struct Check;
using CheckFunction = void (*)(const Check&, const Inspection&);

// One row per check. tag and why are the row's own data, for the checks that need them.
struct Check {
  // Null in rows whose function does not read it. A function that uses tag or why needs a non-null
  // value in each of its rows, since appending a null char pointer to a std::string is undefined.
  const char* tag;
  const char* why;
  CheckFunction run;
};

void requireDescriptionTag(const Check& check, const Inspection& inspection) {
  const FileIndexEntryPtrDeque& entries = inspection.entries;
  Warnings& warnings = inspection.findings.warnings;
  for (long i = 0; i < entries.count; ++i) {
    const FileIndexEntry& entry = *entries.at(i);
    if (entry.m_fileType != FILE_TYPE_JVM_FILE || !entry.m_tagFile) continue;
    // The count is tested first, so the value is fetched only when there is one. Only the first
    // value is judged: an empty first value is reported even if a second one is filled in.
    if (entry.m_tagFile->getTagValueCount(check.tag) == 0 ||
        entry.m_tagFile->getTagValue(check.tag, 0).empty()) {
      warnings.push_back(entryLabel(i, entry) + ": the JVM description has no " + check.tag +
                         ": " + check.why);
    }
  }
}

void requireVerifyJar(const Check& check, const Inspection& inspection) {
  const FileIndexEntryPtrDeque& entries = inspection.entries;
  Warnings& warnings = inspection.findings.warnings;
  // Judges the archive as a whole, so it adds at most one warning however many JVM descriptions
  // there are, and none when there are no descriptions.
  if (hasType(entries, FILE_TYPE_JVM_FILE) && !hasType(entries, FILE_TYPE_VERIFY_JAR)) {
    warnings.push_back(std::string("the archive has JVM descriptions but no verification jar "
                                   "(verify-jar): ") +
                       check.why);
  }
}

void requireLaunchCommand(const Check& check, const Inspection& inspection) {
  const FileIndexEntryPtrDeque& entries = inspection.entries;
  Warnings& warnings = inspection.findings.warnings;
  for (long i = 0; i < entries.count; ++i) {
    const FileIndexEntry& entry = *entries.at(i);
    if (entry.m_fileType != FILE_TYPE_LAUNCH_SCRIPT || !entry.m_tagFile) continue;
    if (entry.m_tagFile->getTagValue(launch_script_tags::kCommand, 0).empty()) {
      warnings.push_back(entryLabel(i, entry) + ": the launch script has no COMMAND: " +
                         check.why);
    }
  }
}

void launchFunctionsParse(const Check&, const Inspection& inspection) {
  const FileIndexEntryPtrDeque& entries = inspection.entries;
  Warnings& warnings = inspection.findings.warnings;
  for (long i = 0; i < entries.count; ++i) {
    const FileIndexEntry& entry = *entries.at(i);
    if (entry.m_fileType != FILE_TYPE_LAUNCH_SCRIPT || !entry.m_tagFile) continue;
    try {
      // The exception is the report: its message becomes the warning. Parsing stops at the throw,
      // so a script yields at most one warning here, and the try inside the loop lets the next
      // script still be checked.
      LaunchScript(*entry.m_tagFile, false).checkFunctions();
    } catch (const LauncherException& e) {
      warnings.push_back(entryLabel(i, entry) + ": " + toStdString(e.message));
    }
  }
}

// Collects what the interpreter reports about one script.
class ScriptFindings : public InstructionsCheck {
 public:
  // Made for one script at a time; the label names that script's entry, while the findings are
  // shared with the other checks.
  ScriptFindings(const FileIndexEntryPtrDeque& entries, std::string label,
                 AuthoringFindings& findings)
      : m_entries(entries), m_label(std::move(label)), m_findings(findings) {}

  // Errors in a line are filed as warnings too, with the same prefix as lineWarning, so the two
  // cannot be told apart in the result.
  void lineError(long lineNumber, const SString& message) override {
    add(lineNumber, toStdString(message));
  }

  void lineWarning(long lineNumber, const SString& message) override {
    add(lineNumber, toStdString(message));
  }

  // No run of the script can be right: an error, not a warning.
  void unknownCommand(long lineNumber, const SString& message) override {
    m_findings.errors.push_back(line(lineNumber) + toStdString(message));
  }

  void entryReference(long lineNumber, const char* command, long number, bool byPosition,
                      int fileType) override {
    const FileIndexEntry* entry = nullptr;
    if (byPosition) {
      // The number is used as a position from 0, unlike the labels: position 2 means the entry
      // that messages call entry 3.
      entry = m_entries.at(number);
    } else {
      // Lookups by id take the first entry in index order, as the launcher's do.
      for (long i = 0; i < m_entries.count && !entry; ++i) {
        if (m_entries.at(i)->m_fileId == number) entry = m_entries.at(i);
      }
    }
    const std::string what = std::string(command) + " " + std::to_string(number) + " (" +
                             (byPosition ? "a position in the index" : "a file id") + ")";
    // Three outcomes: no entry found, an entry of the wrong type, or the expected type, which adds
    // nothing.
    if (!entry) {
      add(lineNumber, what + " names no entry; it should name " + entryOfType(fileType));
    } else if (entry->m_fileType != fileType) {
      add(lineNumber, what + " names \"" + toStdString(entry->m_fileName) + "\", " +
                          entryOfType(entry->m_fileType) + ", not " + entryOfType(fileType));
    }
  }

 private:
  std::string line(long lineNumber) const {
    return m_label + ", instruction line " + std::to_string(lineNumber) + ": ";
  }
  void add(long lineNumber, const std::string& message) {
    m_findings.warnings.push_back(line(lineNumber) + message);
  }

  const FileIndexEntryPtrDeque& m_entries;
  std::string m_label;
  AuthoringFindings& m_findings;
};

void instructionLines(const Check&, const Inspection& inspection) {
  const FileIndexEntryPtrDeque& entries = inspection.entries;
  for (long i = 0; i < entries.count; ++i) {
    const FileIndexEntry& entry = *entries.at(i);
    if (entry.m_fileType != FILE_TYPE_INSTRUCTIONS || !entry.m_tagFile) continue;
    // A fresh collector for each script keeps the label right; check reports back through its
    // overrides.
    ScriptFindings findings(entries, entryLabel(i, entry), inspection.findings);
    Instructions(*entry.m_tagFile).check(findings);
  }
}

void noRepeatedTags(const Check& check, const Inspection& inspection) {
  const FileIndexEntryPtrDeque& entries = inspection.entries;
  for (long i = 0; i < entries.count; ++i) {
    const FileIndexEntry& entry = *entries.at(i);
    // No test of the type: any entry with a tag file is searched for repeats.
    if (!entry.m_tagFile) continue;
    for (const RepeatedTag& repeat : entry.m_tagFile->getRepeatedTags()) {
      inspection.findings.warnings.push_back(
          entryLabel(i, entry) + ": the tag " + toStdString(repeat.name) + " is given twice (lines " +
          std::to_string(repeat.firstLine) + " and " + std::to_string(repeat.line) + "): " +
          check.why);
    }
  }
}

void uniqueFileIds(const Check& check, const Inspection& inspection) {
  const FileIndexEntryPtrDeque& entries = inspection.entries;
  Warnings& warnings = inspection.findings.warnings;
  std::map<long, long> first;
  for (long i = 0; i < entries.count; ++i) {
    const FileIndexEntry& entry = *entries.at(i);
    // emplace leaves an existing key alone, so the map keeps the first position for each id. If
    // positions 0, 3 and 5 share an id, entries 4 and 6 are each reported, both against entry 1.
    auto found = first.emplace(entry.m_fileId, i);
    if (!found.second) {
      warnings.push_back(entryLabel(i, entry) + ": the file id " +
                         std::to_string(entry.m_fileId) + " is also given to " +
                         entryLabel(found.first->second, *entries.at(found.first->second)) +
                         ": " + check.why);
    }
  }
}

// A jar that the launcher puts on a class path (or runs the verification from) and that no
// JVM could open.
void jarsAreZips(const Check& check, const Inspection& inspection) {
  const FileIndexEntryPtrDeque& entries = inspection.entries;
  for (long i = 0; i < entries.count; ++i) {
    const FileIndexEntry& entry = *entries.at(i);
    if (entry.m_fileType != FILE_TYPE_CLASSPATH_JAR && entry.m_fileType != FILE_TYPE_VERIFY_JAR) {
      continue;
    }
    // The jar is located inside the archive by the offset and length in the index, without a tag
    // file.
    EmbeddedJar jar(inspection.archivePath, entry.m_offset, entry.m_length);
    if (!jar.readable()) {
      inspection.findings.warnings.push_back(entryLabel(i, entry) +
                                             ": not a readable zip archive (" + jar.error() +
                                             "): " + check.why);
    }
  }
}

// The main class of COMMAND, where it can be told, in one of the class-path jars.
void mainClassInJars(const Check& check, const Inspection& inspection) {
  const FileIndexEntryPtrDeque& entries = inspection.entries;
  for (long i = 0; i < entries.count; ++i) {
    const FileIndexEntry& script = *entries.at(i);
    if (script.m_fileType != FILE_TYPE_LAUNCH_SCRIPT || !script.m_tagFile) continue;
    const std::string mainClass =
        mainClassOfCommand(toStdString(script.m_tagFile->getTagValue(launch_script_tags::kCommand, 0)));
    // An empty name means the class could not be told from the command, so nothing is claimed
    // about it.
    if (mainClass.empty()) continue;
    std::string searched;
    bool found = false;
    // Stops at the first jar that holds the class. When none does, searched has the names of all
    // the class-path jars, joined as in "a.jar, b.jar", for the message.
    for (long j = 0; j < entries.count && !found; ++j) {
      const FileIndexEntry& jar = *entries.at(j);
      if (jar.m_fileType != FILE_TYPE_CLASSPATH_JAR) continue;
      searched += (searched.empty() ? "" : ", ") + toStdString(jar.m_fileName);
      found = EmbeddedJar(inspection.archivePath, jar.m_offset, jar.m_length).holdsClass(mainClass);
    }
    if (found) continue;
    inspection.findings.warnings.push_back(
        entryLabel(i, script) + ": the main class " + mainClass + " of COMMAND is in no " +
        (searched.empty() ? std::string("class-path jar: the archive has none")
                          : "class-path jar (" + searched + ")") +
        ": " + check.why);
  }
}

// Each row gives tag, why and run in that order. Row order is the order of the findings, so they
// are grouped by check and not by entry: a description lacking two tags shows up in two separate
// places. One function can serve several rows, as requireDescriptionTag does with a different tag
// in each.
const Check kChecks[] = {
    {jvm_tags::kJvmProperties, "no JVM can be verified against it, so the search finds none",
     requireDescriptionTag},
    {jvm_tags::kJvmExe, "no JVM home is ever taken for it", requireDescriptionTag},
    {jvm_tags::kClasspath, "the launch command gets no class-path option for it",
     requireDescriptionTag},
    {nullptr,
     "no JVM can be verified, so the search finds none (only an input file with "
     "VERIFY_CLASSPATH could name one at run time)",
     requireVerifyJar},
    {nullptr, "LAUNCH and ILAUNCH run nothing", requireLaunchCommand},
    {nullptr, nullptr, launchFunctionsParse},
    {nullptr, nullptr, instructionLines},
    {nullptr,
     "only the later one counts; a tag takes several values as one value block",
     noRepeatedTags},
    {nullptr, "lookups by id find only the first", uniqueFileIds},
    {nullptr, "Java cannot load classes from it", jarsAreZips},
    {nullptr,
     "the program fails with ClassNotFoundException unless a side file or ARCHIVE adds the "
     "class",
     mainClassInJars},
};

}  // namespace

AuthoringFindings findAuthoringMistakes(const std::string& archivePath,
                                        const FileIndexEntryPtrDeque& entries) {
  AuthoringFindings findings;
  // The Inspection is const, yet the checks can still add to findings, because const does not
  // reach through a reference member.
  const Inspection inspection{archivePath, entries, findings};
  // Each function is handed its own row, which is how it gets at its tag and why.
  for (const Check& check : kChecks) check.run(check, inspection);
  return findings;
}
