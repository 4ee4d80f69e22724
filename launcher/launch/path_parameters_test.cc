// The markers of paths and the command that hands each path to the shell as a parameter: the
// form of the reference for each place a path can stand, the environment entries, and the
// places where no path can stand. The shells themselves run these in
// shell_differential_test.cc.
#include "launch/path_parameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/launcher_exception.h"
#include "launch/test_support.h"

namespace {

SString text(const std::string& bytes) {
  return SString(bytes.data(), static_cast<unsigned>(bytes.size()));
}

// The command with each "P" replaced by the marker of the path.
SString withMarkers(const std::string& command, const std::string& path) {
  SString result;
  for (char c : command) {
    if (c == 'P')
      result += pathMarker(text(path), SString("@JVM_FILE@"));
    else
      result += c;
  }
  return result;
}

std::vector<std::string> entries(const StringDeque& environment) {
  std::vector<std::string> result;
  for (long i = 0; i < environment.count; ++i) result.push_back(str(environment.at(i)));
  return result;
}

TEST(PathParametersTest, MarkersCarryEveryPathThroughUntouched) {
  std::string everyByte;
  for (int c = 0; c < 256; ++c) everyByte += static_cast<char>(c);
  for (const std::string& path : {std::string(), std::string("/opt/jdk"), everyByte}) {
    const SString marker = pathMarker(text(path), SString("%TEMP_DIR%()"));
    // Nothing in it is a macro delimiter, a quote, a blank, a comma, a parenthesis or
    // anything else that the passes or the shell would act on.
    EXPECT_EQ(str(marker).find_first_of("%@#\"' \t\n\r,()\\$`;&|<>{}*?[]~="), std::string::npos);
    PathMarker read;
    ASSERT_TRUE(readPathMarker(marker, 0, read));
    EXPECT_EQ(str(read.path), path);
    EXPECT_EQ(str(read.macro), "%TEMP_DIR%()");
    EXPECT_EQ(read.length, marker.length());
    EXPECT_EQ(str(withPathsAsTheyAre(SString("[") + marker + "]" + marker)),
              "[" + path + "]" + path);
  }
  // Bytes that a script or a tag value can hold (no zero byte) are no marker, whatever they
  // look like; nor is a zero byte alone.
  for (const std::string& forged : {std::string("\x01" "41" "\x02"), std::string("\x01" "4" "1"
                                    "\x02"), std::string("x\0y", 3)}) {
    EXPECT_EQ(str(withPathsAsTheyAre(text(forged))), forged);
  }
}

TEST(PathParametersTest, EachPlaceGetsTheReferenceThatReadsAsThePath) {
  struct Case {
    const char* name;
    const char* command;   // P: the marker of /a b
    const char* expected;
    std::vector<std::string> environment;
  };
  const std::vector<std::string> one = {"TW_PATH_1=/a b"};
  const Case cases[] = {
      {"a word", "java -cp P:x.jar Main", "java -cp \"${TW_PATH_1}\":x.jar Main", one},
      {"in double quotes", "\"P/bin/java\"", "\"${TW_PATH_1}/bin/java\"", one},
      {"in single quotes", "echo 'P'", "echo ''\"${TW_PATH_1}\"''", one},
      {"in a comment", "x # it's P", "x # it's \"${TW_PATH_1}\"", one},
      {"twice", "P \"P\"", "\"${TW_PATH_1}\" \"${TW_PATH_1}\"", one},
      {"behind a backslash", "echo \\P", "echo \\\n\"${TW_PATH_1}\"", one},
      {"behind a backslash in double quotes", "echo \"\\P\"", "echo \"\\\n${TW_PATH_1}\"",
       {"TW_PATH_1=\\/a b"}},
      {"in a ${...} word", "echo ${u:-P} \"${u:-P}\"",
       "echo ${u:-\"${TW_PATH_1}\"} \"${u:-${TW_PATH_1}}\"", one},
      {"in a here-document", "cat <<E\nP\nE\n", "cat <<E\n${TW_PATH_1}\nE\n", one},
      {"in a quoted here-document", "cat <<'E'\nP\nE\n", "cat <<'E'\n/a b\nE\n", {}},
      // As dash reads it: the substitution is part of the body, past the line "E".
      {"in a here-document whose substitution goes on past the delimiter",
       "cat <<E\n`x\nE\n` P\nE\n", "cat <<E\n`x\nE\n` ${TW_PATH_1}\nE\n", one},
      {"inside backquotes two deep", "x=`y=\\`echo P\\``",
       "x=`y=\\`echo \"${TW_PATH_1}\"\\``", one},
      {"behind $1 and $#", "echo $1P $#P", "echo $1\"${TW_PATH_1}\" $#\"${TW_PATH_1}\"", one},
      {"no path at all", "echo 'it''s' \"$HOME\"", "echo 'it''s' \"$HOME\"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShellCommand command;
    shellCommand(withMarkers(c.command, "/a b"), SString("launch.tag"), command);
    EXPECT_EQ(str(command.text), c.expected);
    EXPECT_EQ(entries(command.environment), c.environment);
  }
  // One parameter per distinct path, numbered in the order of their first places.
  ShellCommand command;
  shellCommand(SString("a ") + pathMarker(SString("/y"), SString("@JVM_HOME@")) + " " +
                   pathMarker(SString(""), SString("%TEMP_DIR%()")) + " " +
                   pathMarker(SString("/y"), SString("%LAUNCHER_DIR%()")),
               SString("launch.tag"), command);
  EXPECT_EQ(str(command.text), "a \"${TW_PATH_1}\" \"${TW_PATH_2}\" \"${TW_PATH_1}\"");
  EXPECT_EQ(entries(command.environment),
            (std::vector<std::string>{"TW_PATH_1=/y", "TW_PATH_2="}));
}

TEST(PathParametersTest, WhereNoPathCanStandTheLaunchFails) {
  struct Case {
    const char* name;
    const char* command;
    const char* path;
  };
  const Case cases[] = {
      {"arithmetic", "echo $(( P + 1 ))", "/a"},
      {"a parameter's name", "echo ${P}", "/a"},
      {"behind a parameter's name", "echo \"$uP\"", "/a"},
      {"behind the name in ${...}", "echo ${uP:-x}", "/a"},
      {"an arithmetic command", "(( P ))", "/a"},
      {"a here-document's delimiter", "cat <<P\nx\n", "E"},
      {"a line feed in a quoted here-document", "cat <<'E'\nP\nE\n", "/a\nE"},
      {"a line that becomes the delimiter", "cat <<'E'\nP\nE\n", "E"},
      {"a quoted here-document inside backquotes", "x=`cat <<'E'\nP\nE\n`", "/a$b"},
      {"nesting too deep to read", nullptr, "/a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string command =
        c.command ? c.command : std::string(300, '(') + "echo P" + std::string(300, ')');
    ShellCommand shell;
    try {
      shellCommand(withMarkers(command, c.path), SString("launch.tag"), shell);
      ADD_FAILURE() << "no exception: " << str(shell.text);
    } catch (const LauncherException& e) {
      EXPECT_EQ(str(e.message),
                "The launch script launch.tag places @JVM_FILE@ where its path cannot be passed "
                "safely.");
    }
  }
  // The same quoted here-document takes a path that fits.
  ShellCommand fits;
  shellCommand(withMarkers("x=`cat <<'E'\nP\nE\n`", "/a b"), SString("launch.tag"), fits);
  EXPECT_EQ(str(fits.text), "x=`cat <<'E'\n/a b\nE\n`");
}

TEST(PathParametersTest, AZeroByteThatIsNoMarkerIsRefused) {
  ShellCommand command;
  EXPECT_THROW(shellCommand(SString("echo a", 6) + SString("\0b", 2), SString("launch.tag"),
                            command),
               LauncherException);
}

TEST(PathParametersTest, TheCommandGrowsWithItsTemplateOnly) {
  // Levels that an earlier form doubled the path's backslashes for, each: backquotes inside
  // double quotes inside backquotes, and command substitutions.
  struct Case {
    const char* name;
    std::string open;
    std::string close;
  };
  const Case cases[] = {{"backquotes and double quotes", "`\"", "\"`"},
                        {"command substitutions", "$(echo ", ")"},
                        {"double quotes in command substitutions", "\"$(echo ", ")\""}};
  const std::string path = "/x/a\\b`c$d\"e";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string command;
    for (int level = 0; level < 20; ++level) command += c.open;
    command += "P";
    for (int level = 0; level < 20; ++level) command += c.close;
    ShellCommand shell;
    shellCommand(withMarkers(command, path), SString("launch.tag"), shell);
    // The reference, at most 18 bytes, in place of one character.
    EXPECT_LE(shell.text.length(), command.size() + 17) << str(shell.text);
    EXPECT_EQ(entries(shell.environment), std::vector<std::string>{"TW_PATH_1=" + path});
  }
}

}  // namespace
