// The launcher's vocabularies (the instruction commands, the "%" functions, the tags of each
// kind of file, the "-tw:" options and the input-file actions) are named once, in the
// launcher's own tables. The copies kept by hand are held to those tables here: the tables
// of the installer authors' guide, the fuzz dictionaries and the fuzz seed that uses every
// command. A failure names what a copy lacks and what it names that the launcher does not
// know.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/string_deque.h"
#include "driver/command_line.h"
#include "archive/input_file_tags.h"
#include "jvm/jvm_tags.h"
#include "launch/launch_script.h"
#include "launch/launch_script_tags.h"
#include "script/instructions.h"
#include "support/test_text.h"

namespace fs = std::filesystem;

namespace {

const fs::path kProject = PROJECT_DIR;
const char kGuide[] = "docs/installer-guide.md";

using test_support::readFile;
using Names = std::set<std::string>;

// ---- The launcher's tables ----

Names listed(void (*list)(StringDeque&)) {
  StringDeque names;
  list(names);
  Names result;
  for (long i = 0; i < names.count; ++i) result.insert(names.at(i).c_str());
  return result;
}

template <size_t N>
Names listed(const char* const (&names)[N]) {
  return Names(names, names + N);
}

Names commands() { return listed(Instructions::commandNames); }
Names functions() { return listed(LaunchScript::functionNames); }
Names options() { return listed(commandLineOptionNames); }
Names actions() { return listed(inputFileActionNames); }
Names jvmTags() { return listed(jvm_tags::kAll); }
Names launchScriptTags() { return listed(launch_script_tags::kAll); }
Names inputFileTags() { return listed(input_file_tags::kAll); }

// Every tag that the launcher reads from a file of any kind.
Names allTags() {
  Names tags = jvmTags();
  for (const Names& more : {launchScriptTags(), inputFileTags()})
    tags.insert(more.begin(), more.end());
  tags.insert(Instructions::g_instructionsTag);
  return tags;
}

// What the copy lacks of the table (when it must hold all of it) and what it names beyond
// the table; empty when they agree.
std::string differences(const Names& table, const Names& copy, bool wholeTable) {
  std::string missing;
  std::string extra;
  if (wholeTable) {
    for (const std::string& name : table)
      if (copy.count(name) == 0) missing += " " + name;
  }
  for (const std::string& name : copy)
    if (table.count(name) == 0) extra += " " + name;
  std::string result;
  if (!missing.empty()) result = "missing:" + missing;
  if (!extra.empty()) result += (result.empty() ? "" : "; ") + std::string("unknown:") + extra;
  return result;
}

// ---- The guide's tables ----

// The cells of a table row, without the blanks around them.
std::vector<std::string> cellsOf(const std::string& row) {
  std::vector<std::string> cells;
  std::string::size_type start = row.find('|');
  while (start != std::string::npos) {
    const std::string::size_type end = row.find('|', start + 1);
    if (end == std::string::npos) break;
    std::string cell = row.substr(start + 1, end - start - 1);
    const std::string::size_type first = cell.find_first_not_of(' ');
    const std::string::size_type last = cell.find_last_not_of(' ');
    cells.push_back(first == std::string::npos ? std::string()
                                               : cell.substr(first, last - first + 1));
    start = end;
  }
  return cells;
}

// The rows of the table whose header line is the header, each as its cells; empty when the
// guide has no such table.
std::vector<std::vector<std::string>> tableRows(const std::string& guide,
                                                const std::string& header) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream stream(guide);
  std::string line;
  while (std::getline(stream, line) && line != header) {
  }
  if (!std::getline(stream, line)) return rows;  // the line of dashes under the header
  while (std::getline(stream, line) && line.compare(0, 1, "|") == 0)
    rows.push_back(cellsOf(line));
  return rows;
}

// Each text between two quote characters in the cell; of a function written `%NAME%(...)`,
// its NAME.
Names quotedNames(const std::string& cell, char quote) {
  Names names;
  std::string::size_type start = cell.find(quote);
  while (start != std::string::npos) {
    const std::string::size_type end = cell.find(quote, start + 1);
    if (end == std::string::npos) break;
    std::string name = cell.substr(start + 1, end - start - 1);
    if (name.size() > 2 && name[0] == '%') name = name.substr(1, name.find('%', 1) - 1);
    names.insert(name);
    start = cell.find(quote, end + 1);
  }
  return names;
}

struct GuideTable {
  const char* what;
  const char* header;  // the table's header line
  int column;          // the column that names the vocabulary
  const char* row;     // null: every row; else only the one whose first cell is this
  char quote;          // how a name is set off in the cell
  Names (*table)();
};

const GuideTable kGuideTables[] = {
    {"the instruction commands", "| Command | Arguments | What it does | Leaves |", 0, nullptr,
     '`', commands},
    {"the \"%\" functions", "| Function | Arguments | Result |", 0, nullptr, '`', functions},
    {"the tags of a JVM description", "| Tag | Values | Meaning |", 0, nullptr, '`', jvmTags},
    {"the tags of a launch script", "| Tag | Default | Meaning |", 0, nullptr, '`',
     launchScriptTags},
    {"the tags of an input file", "| Tag | Meaning |", 0, nullptr, '`', inputFileTags},
    {"the values of ACTION", "| Tag | Meaning |", 1, "`ACTION`", '`', actions},
    {"the input-file actions", "| `ACTION` | Standard output |", 0, nullptr, '`', actions},
    {"the \"-tw:\" options", "| Option | Value | Effect |", 0, nullptr, '"', options},
};

TEST(VocabularyCopiesTest, EveryTableOfTheGuideNamesWhatTheLauncherKnows) {
  const std::string guide = readFile(kProject / kGuide);
  ASSERT_FALSE(guide.empty()) << kGuide;
  for (const GuideTable& table : kGuideTables) {
    SCOPED_TRACE(std::string(kGuide) + ", " + table.what);
    const std::vector<std::vector<std::string>> rows = tableRows(guide, table.header);
    ASSERT_FALSE(rows.empty()) << "no table with the header " << table.header;
    Names named;
    for (const std::vector<std::string>& cells : rows) {
      if (table.row && cells[0] != table.row) continue;
      ASSERT_GT(cells.size(), static_cast<size_t>(table.column));
      const Names inRow = quotedNames(cells[table.column], table.quote);
      named.insert(inRow.begin(), inRow.end());
    }
    EXPECT_EQ(differences(table.table(), named, true), "");
  }
}

// ---- The fuzz dictionaries ----

// The tokens of a libFuzzer dictionary: each line's quoted text with its escapes (\\, \",
// \xHH) undone; comments and blank lines have none.
std::vector<std::string> dictionaryTokens(const std::string& text) {
  std::vector<std::string> tokens;
  for (const std::string& line : test_support::lines(text)) {
    const std::string::size_type open = line.find('"');
    const std::string::size_type close = line.rfind('"');
    if (line.empty() || line[0] == '#' || open == std::string::npos || close == open) continue;
    const std::string quoted = line.substr(open + 1, close - open - 1);
    std::string token;
    for (std::string::size_type i = 0; i < quoted.size(); ++i) {
      if (quoted[i] == '\\' && i + 3 < quoted.size() && quoted[i + 1] == 'x') {
        token += static_cast<char>(std::stoi(quoted.substr(i + 2, 2), nullptr, 16));
        i += 3;
      } else if (quoted[i] == '\\' && i + 1 < quoted.size()) {
        token += quoted[++i];
      } else {
        token += quoted[i];
      }
    }
    tokens.push_back(token);
  }
  return tokens;
}

// The names that tokens of the pattern's form hold (its first group).
Names namesOfForm(const std::vector<std::string>& tokens, const char* pattern) {
  const std::regex form(pattern);
  Names names;
  std::smatch match;
  for (const std::string& token : tokens)
    if (std::regex_match(token, match, form)) names.insert(match[1]);
  return names;
}

const char kTagForm[] = "([A-Z][A-Z0-9_]*):";
const char kCommandForm[] = "([A-Z][A-Z0-9_]*)";
const char kFunctionForm[] = "%([A-Z][A-Z0-9_]*)%";
const char kMacroForm[] = "@([A-Z][A-Z0-9_]*)@";

struct DictionaryCopy {
  const char* dictionary;  // in fuzz/dictionaries
  const char* form;        // the form of the tokens that name the vocabulary
  Names (*table)();
  bool wholeTable;  // the dictionary names every entry; else only known ones
};

const DictionaryCopy kDictionaryCopies[] = {
    {"tag_file.dict", kTagForm, allTags, true},
    {"instructions.dict", kCommandForm, commands, true},
    {"instructions.dict", kTagForm, allTags, false},
    {"launch_script.dict", kFunctionForm, functions, true},
    {"launch_script.dict", kMacroForm, jvmTags, false},
};

TEST(VocabularyCopiesTest, EveryDictionaryNamesWhatTheLauncherKnows) {
  for (const DictionaryCopy& copy : kDictionaryCopies) {
    const fs::path path = kProject / "fuzz" / "dictionaries" / copy.dictionary;
    SCOPED_TRACE(path.string() + ", tokens of the form " + copy.form);
    const std::vector<std::string> tokens = dictionaryTokens(readFile(path));
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(differences(copy.table(), namesOfForm(tokens, copy.form), copy.wholeTable), "");
  }
}

// ---- The seed of every command ----

// The bytes of the Python bytes literals that follow the start in the script, up to the
// closing parenthesis of the call; their escapes (\n, \t, \\, \", \xHH) undone.
std::string bytesLiteralsAfter(const std::string& script, const std::string& start) {
  std::string bytes;
  std::string::size_type i = script.find(start);
  if (i == std::string::npos) return bytes;
  for (i += start.size(); i < script.size() && script[i] != ')'; ++i) {
    if (script.compare(i, 2, "b\"") != 0) continue;
    for (i += 2; i < script.size() && script[i] != '"'; ++i) {
      if (script[i] != '\\') {
        bytes += script[i];
        continue;
      }
      const char escaped = script[++i];
      if (escaped == 'n') {
        bytes += '\n';
      } else if (escaped == 't') {
        bytes += '\t';
      } else if (escaped == 'x') {
        bytes += static_cast<char>(std::stoi(script.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        bytes += escaped;
      }
    }
  }
  return bytes;
}

// The command of each line of the INSTRUCTIONS block: its first word, labels and comments
// left out.
Names commandsOfScript(const std::string& tagFile) {
  Names names;
  bool inScript = false;
  for (const std::string& line : test_support::lines(tagFile)) {
    const std::string::size_type first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    const std::string text = line.substr(first);
    if (text == "INSTRUCTIONS:") {
      inScript = true;
    } else if (text == "/:") {
      inScript = false;
    } else if (inScript && text[0] != ':' && text.compare(0, 2, "//") != 0) {
      names.insert(text.substr(0, text.find_first_of(" \t")));
    }
  }
  return names;
}

TEST(VocabularyCopiesTest, TheSeedOfEveryCommandUsesEveryCommand) {
  const std::string seed =
      bytesLiteralsAfter(readFile(kProject / "fuzz" / "make_seeds.py"),
                         "write(\"instructions_fuzz\", \"every-command.tag\",");
  ASSERT_FALSE(seed.empty()) << "fuzz/make_seeds.py writes no seed every-command.tag";
  EXPECT_EQ(differences(commands(), commandsOfScript(seed), true), "");
  // The committed corpus holds what the script writes.
  EXPECT_EQ(
      readFile(kProject / "fuzz" / "corpus" / "instructions_fuzz" / "seed-every-command.tag"),
      seed);
}

}  // namespace
