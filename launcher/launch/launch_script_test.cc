// The launch script's function language, its class path and side files, and its run through
// the shell (real child processes; the real JVM launches are in launch_java_test.cc).
#include "driver/launcher_input_files.h"
#include "launch/launch_script.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "archive/archive_test_fixture.h"
#include "core/launcher_exception.h"
#include "core/string_deque.h"
#include "jvm/jvm_file.h"
#include "launch/test_support.h"
#include "platform/platform_impl.h"
#include "support/log_capture.h"
#include "support/scratch_directory.h"
#include "tagfile/tag_file.h"

using test_support::LogCapture;
using test_support::ScratchDirectory;

namespace {

// Expands and runs launch scripts for a sample JVM description inside a scratch directory, and
// compares the command text, the environment entries that carry its paths, the log and, where the
// command is run, what the child printed. The fixture points the process-wide launcher names into
// that directory. Most expansions go through expand(), which builds a script from a text; tests
// that need tags such as ARCHIVE build theirs from scriptFile(). Tests that load the launcher's
// archive or name an application archive source reset that state at their end, because it outlives
// the fixture.
std::string env(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

class LaunchScriptTest : public ::testing::Test {
 protected:
  // The running launcher lies in run/ and the original one in install/, so a result shows which of
  // the two names was used. Only the directories are made; a test that needs a launcher file
  // writes it itself.
  void SetUp() override {
    m_dir.directory("install");
    Launcher::m_launcherFileName = SString(m_dir.path("run/launcher").c_str());
    Launcher::m_origLauncherFileName = SString(m_dir.path("install/setup.bin").c_str());
    m_dir.directory("run");
    // JVM_CLASSPATH is not among these tags: the case of IF_EXISTS with a missing tag depends on
    // that, and so do the plain class paths expected for %CP%.
    const char* tags[][2] = {
        {"DESC", "Sample JVM"},    {"JVM_HOME", "/opt/jdk"},     {"SYSTEM", "-D"},
        {"SYSTEM_SEPARATOR", "="}, {"CLASSPATH", "-classpath "}, {"CLASSPATH_SEPARATOR", ":"}};
    for (const auto& tag : tags) m_tags.setTagValue(tag[0], SString(tag[1]));
  }
  void TearDown() override { PlatformImpl::cleanup(); }

  // The command for the shell; environment receives the entries of its paths.
  std::string expand(const std::string& command, std::vector<std::string>* environment = nullptr) {
    // With a text as template and the last argument false, neither an ARCHIVE entry nor archive
    // jars take part. The class path then holds only side files, the description's entries and the
    // function's arguments.
    LaunchScript script(SString(command.c_str()), true, false);
    ShellCommand shell;
    script.resolve(m_jvm, shell);
    if (environment) {
      // Cleared first, so that a vector used for several expansions holds the entries of the last
      // one only.
      environment->clear();
      for (long i = 0; i < shell.environment.count; ++i)
        environment->push_back(str(shell.environment.at(i)));
    }
    return str(shell.text);
  }
  // A launch script read from a tag file, as the archive carries it.
  TagFile& scriptFile(const std::string& lines) {
    // The fixture owns the tag file, and the next call destroys the one returned before. A script
    // already built from it keeps its own copies of the tag values.
    m_scriptTags.reset(new TagFile(SString(m_dir.write("launch.tag", lines).c_str())));
    return *m_scriptTags;
  }

  ScratchDirectory m_dir{"launch-test-"};
  WorkingDirectoryGuard m_workingDirectory;  // restored before the directory goes
  LogCapture m_log;
  TagFile m_tags;
  // Reads m_tags live: tests set tags after this member is built and the expansions see them. It
  // must therefore stay declared behind m_tags, which has to outlive it.
  JVMFile m_jvm{m_tags};
  std::unique_ptr<TagFile> m_scriptTags;
};

struct ExpansionCase {
  const char* name;
  const char* command;
  std::string expected;
  // Left out, it means that the command must put in no path at all, because the entries are
  // compared in every case.
  std::vector<std::string> environment = {};  // the paths put in
};

// Text and environment are checked together. A path that slipped into the command as plain
// characters would fail on both.
TEST_F(LaunchScriptTest, FunctionsAndMacrosExpand) {
  // Asked for at run time, since the temporary directory can differ between machines.
  const std::string temp = str(PlatformImpl::getSystemTempDirectory());
  // In the nested case IF_EXISTS runs first and puts the home in as a marker. REPLACE then sees a
  // 6, the marker and another 6, and changes only the two digits, which gives x"${TW_PATH_1}"x.
  const ExpansionCase cases[] = {
      {"REPLACE every occurrence", "%REPLACE%(\"a\",\"b\",\"banana\")", "bbnbnb"},
      {"REPLACE with nothing", "%REPLACE%(\"an\",\"\",\"banana\")", "ba"},
      {"REPLACE never searches what it inserted", "%REPLACE%(\"a\",\"aa\",\"banana\")",
       "baanaanaa"},
      {"REPLACE expands its search and replacement",
       "%REPLACE%(\"@SYSTEM_SEPARATOR@\",\"@SYSTEM@\",\"a=b\")", "a-Db"},
      {"REPLACE with an empty search text keeps the subject",
       "%REPLACE%(\"@NO_SUCH_TAG@\",\"x\",\"banana\")", "banana"},
      {"REPLACE searches no path that a function put in",
       "%IF_EXISTS%(\"JVM_HOME\",\"%REPLACE%(\"\"6\"\",\"\"x\"\",\"\"6@JVM_HOME@6\"\")\")",
       "x\"${TW_PATH_1}\"x", {"TW_PATH_1=/opt/jdk"}},
      {"SYSTEMPROP", "%SYSTEMPROP%(\"a.b\",\"x\")", "-Da.b=x"},
      {"SYSTEMPROP expands the value", "%SYSTEMPROP%(\"home\",\"@JVM_HOME@/jre\")",
       "-Dhome=\"${TW_PATH_1}\"/jre", {"TW_PATH_1=/opt/jdk"}},
      {"blanks around the argument list", "%SYSTEMPROP% ( \"a\" ,\t\"b\" ) x", "-Da=b x"},
      {"doubled quote inside an argument", "%SYSTEMPROP%(\"q\",\"say \"\"hi\"\"\")",
       "-Dq=say \"hi\""},
      {"IF_EXISTS with the tag set", "%IF_EXISTS%(\"JVM_HOME\",\"-Dh=@JVM_HOME@\")",
       "-Dh=\"${TW_PATH_1}\"", {"TW_PATH_1=/opt/jdk"}},
      {"IF_EXISTS with the tag missing", "[%IF_EXISTS%(\"JVM_CLASSPATH\",\"@JVM_CLASSPATH@\")]",
       "[]"},
      {"CP with a trailing comma", "%CP%(\"a.jar\",)", "-classpath a.jar"},
      {"CP keeps an argument's own quotes", "%CP%(\"\"\"/x y/a.jar\"\"\")",
       "-classpath \"/x y/a.jar\""},
      {"CP without any entry", "java %CP%() Main", "java  Main"},
      {"TEMP_DIR", "%TEMP_DIR%()", "\"${TW_PATH_1}\"", {"TW_PATH_1=" + temp}},
      {"LAUNCHER_FILE", "%LAUNCHER_FILE%()", "\"${TW_PATH_1}\"",
       {"TW_PATH_1=" + m_dir.path("run/launcher")}},
      {"LAUNCHER_DIR", "%LAUNCHER_DIR%()", "\"${TW_PATH_1}\"",
       {"TW_PATH_1=" + m_dir.path("install")}},
      {"environment variable", "#HOME#", env("HOME")},
      {"unset environment variable", "<#TWJ_NOT_SET_ANYWHERE#>", "<>"},
      {"doubled percent sign", "100%% sure", "100% sure"},
      {"function results go through the later passes", "%SYSTEMPROP%(\"p\",\"#HOME#\")",
       "-Dp=" + env("HOME")},
      {"functions from a later pass stay as they are", "@LATER@", "%TEMP_DIR%()"},
  };
  // The function arrives with the "@" pass, when the "%" pass is already over, so it must stay in
  // the command as text.
  m_tags.setTagValue("LATER", SString("%TEMP_DIR%()"));
  for (const ExpansionCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> environment;
    EXPECT_EQ(expand(c.command, &environment), c.expected);
    EXPECT_EQ(environment, c.environment);
  }
  // None of these expansions may log anything, neither a warning nor an error.
  EXPECT_TRUE(m_log.lines().empty());
}

// No directory is set here, so the platform's default comes through. The function takes off a
// trailing backslash only, and the slash remains.
TEST_F(LaunchScriptTest, TempDirDefaultKeepsItsSlash) {
  std::vector<std::string> environment;
  expand("%TEMP_DIR%()", &environment);
  EXPECT_EQ(environment, std::vector<std::string>{"TW_PATH_1=/var/tmp/"});
}

TEST_F(LaunchScriptTest, HomeFromDiskReachesTheShellAsAParameter) {
  // A double quote, a dollar sign, backquotes and a backslash: put into the command text directly,
  // this home would be changed or partly run by the shell.
  const std::string home = "/opt/a\"b$HOME`false`\\e";
  m_tags.setTagValue("JVM_HOME", SString(home.c_str()));
  m_dir.write("install/setup.ja", "-Dja=@JVM_HOME@\n");
  // In double quotes the reference stands as it is; elsewhere it brings its own.
  std::vector<std::string> environment;
  // Four functions and macros use the home, yet a single environment entry is expected: the same
  // path shares one parameter.
  EXPECT_EQ(expand("\"@JVM_HOME@/bin/java\" %SYSTEMPROP%(\"h\",\"@JVM_HOME@\") "
                   "%RUNTIME_JAVAARGS%() %IF_EXISTS%(\"JVM_HOME\",\"@JVM_HOME@\")",
                   &environment),
            "\"${TW_PATH_1}/bin/java\" -Dh=\"${TW_PATH_1}\" -Dja=\"${TW_PATH_1}\" \"${TW_PATH_1}\"");
  EXPECT_EQ(environment, std::vector<std::string>{"TW_PATH_1=" + home});
  // REPLACE matches the home as it is.
  EXPECT_EQ(expand("%REPLACE%(\"@JVM_HOME@\",\"H\",\"</opt/a\"\"b$HOME`false`\\e>\")"), "<H>");

  // The doubled percent sign leaves a single one for printf, which repeats its format for each
  // argument. Two lines come out, one for the quoted and one for the bare use of the home.
  LaunchScript script(SString("printf '[%%s]\\n' \"@JVM_HOME@\" @JVM_HOME@"), true, false);
  script.execute(m_jvm, nullptr, false);
  EXPECT_EQ(str(script.getStdOut()), "[" + home + "]\n[" + home + "]\n");
  // The log shows the command as the shell gets it, then the path.
  const std::vector<std::string> lines = m_log.lines();
  // An assertion that ends the test, because the next checks index the first two lines.
  ASSERT_GE(lines.size(), 2u);
  // Searching backwards from position 0 makes this a test of how the line begins; the working
  // directory that follows is left open.
  EXPECT_EQ(lines[0].rfind("Executing launch script command: printf '[%s]\\n' \"${TW_PATH_1}\" "
                           "\"${TW_PATH_1}\" in working directory ",
                           0),
            0u)
      << lines[0];
  EXPECT_EQ(lines[1], "  TW_PATH_1=" + home);
  // The launcher's own environment does not get the parameter.
  EXPECT_EQ(getenv("TW_PATH_1"), nullptr);
}

TEST_F(LaunchScriptTest, HomeInTheCommandIsNotLookedInto) {
  // Delimiters in a path found on disk are not macros of the later passes, wherever the
  // command takes the home in.
  struct Case {
    const char* name;
    const char* home;
  };
  // Each home holds something a later step would change if it read the path: a set variable, a set
  // tag, doubled delimiters that would shrink to one, or bytes the shell acts on.
  const Case cases[] = {
      {"environment macro", "/opt/x#HOME#y"},
      {"tag macro", "/opt/x@DESC@y"},
      {"doubled delimiters", "/opt/x##y@@z%%w"},
      {"a stand-in byte and shell characters", "/opt/\x01JVM_HOME\x01\"$HOME\"`x`"},
  };
  // Gives the tag a value, so that "@DESC@" inside a home would visibly turn into "desc" if it
  // were expanded.
  m_tags.setTagValue("DESC", SString("desc"));
  m_dir.write("install/setup.ja", "-Dja=@JVM_HOME@\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_tags.setTagValue("JVM_HOME", SString(c.home));
    // The home goes in six ways: inside quotes, bare behind a macro that expands to nothing, and
    // through SYSTEMPROP, IF_EXISTS, RUNTIME_JAVAARGS and REPLACE. The loop prints one line for
    // each, so a home that the shell splits would show as extra lines.
    LaunchScript script(
        SString("for a in \"@JVM_HOME@/bin\" #TWJ_NOT_SET_ANYWHERE#@JVM_HOME@ "
                "\"%SYSTEMPROP%(\"h\",\"@JVM_HOME@\")\" \"%IF_EXISTS%(\"JVM_HOME\",\"@JVM_HOME@\")\" "
                "\"%RUNTIME_JAVAARGS%()\" \"%REPLACE%(\"x\",\"@JVM_HOME@\",\"<x>\")\"; "
                "do echo \"[$a]\"; done"),
        true, false);
    script.execute(m_jvm, nullptr, false);
    const std::string home = c.home;
    EXPECT_EQ(str(script.getStdOut()), "[" + home + "/bin]\n[" + home + "]\n[-Dh=" + home +
                                           "]\n[" + home + "]\n[-Dja=" + home + "]\n[<" + home +
                                           ">]\n");
  }
}

TEST_F(LaunchScriptTest, PathsTheLauncherPutsInReachTheProgramLiterally) {
  // The launcher, its temporary directory, the description file and the class-path archives
  // all lie under a directory whose name holds shell, quote and macro characters.
  using archive_test::Member;
  // The slashes make this several nested directories. The name also carries a command in
  // backquotes that would create a file X, which the end of the test looks for.
  const std::string hostile = "a b/it's \"q\"/$HOME/`touch X`/\\z %CP% @DESC@ #PATH#;&|*?~ -n";
  const std::string base = m_dir.path(hostile);
  m_dir.directory(hostile + "/temp");
  // A real archive with one class-path jar, so that %CP% has something to extract below the
  // hostile temporary directory.
  m_dir.write(hostile + "/run/launcher",
              archive_test::buildArchive(
                  "#!/bin/sh\n", {Member{FILE_TYPE_CLASSPATH_JAR, 30, "one.jar", "jar"}}));
  Launcher::m_launcherFileName = SString((base + "/run/launcher").c_str());
  Launcher::m_origLauncherFileName = SString((base + "/install/setup.bin").c_str());
  // Has to follow the assignment of the launcher's name: the archive just written lies at that
  // path, and the call itself is given none.
  Launcher::m_inputFiles.load(false);
  PlatformImpl::setSystemTempDir(SString((base + "/temp").c_str()));
  m_tags.setTagValue("JVM_HOME", SString((base + "/jdk").c_str()));
  m_tags.setTagValue("JVM_FILE", SString((base + "/temp/twjD").c_str()));
  // Makes an expansion of "@DESC@" in the directory name show up as a changed path.
  m_tags.setTagValue("DESC", SString("expanded"));

  // Each path outside quotes, in double quotes, in single quotes and in the class path.
  LaunchScript script(
      scriptFile("COMMAND: for a in %TEMP_DIR%() \"%LAUNCHER_DIR%()\" '%LAUNCHER_FILE%()' "
                 "@JVM_HOME@ \"@JVM_FILE@\" %CP%(); do printf '[%%s]\\n' \"$a\"; done\n"),
      true);
  // Without this call the class path would get no jar, although the archive is loaded.
  script.setClasspathArchives(&Launcher::m_inputFiles);
  script.execute(m_jvm, nullptr, false);
  // The directory created last is the one that the class-path jar was extracted into.
  const std::string jars = str(PlatformImpl::m_sdqCreatedDrs.back());
  // Seven lines: five paths, then two for the class path, because the unquoted %CP% gives the
  // option and the jar as separate words.
  EXPECT_EQ(str(script.getStdOut()), "[" + base + "/temp]\n[" + base + "/install]\n[" + base +
                                         "/run/launcher]\n[" + base + "/jdk]\n[" + base +
                                         "/temp/twjD]\n[-classpath]\n[" + jars + "/one.jar]\n");
  EXPECT_EQ(str(script.getStdErr()), "");
  EXPECT_EQ(jars.rfind(base + "/temp/twj", 0), 0u) << jars;
  // No file X here or in the launcher's directory means that the backquoted part of the name was
  // never run as a command.
  EXPECT_NE(access(m_dir.path("X").c_str(), F_OK), 0);
  EXPECT_NE(access((base + "/run/X").c_str(), F_OK), 0);

  // The archive index and the temporary directory are process-wide. Left as they are, they would
  // reach later tests, among them the one that expects the default temporary directory.
  Launcher::m_inputFiles.m_fileIndex.clear();
  Launcher::m_inputFiles.m_loaded = false;
  PlatformImpl::m_tempDir = "";
}

struct ErrorCase {
  const char* name;
  const char* command;
  const char* message;
  const char* loggedText;  // the command as it stood at the failure; null: as written
};

TEST_F(LaunchScriptTest, FunctionErrorsAreLoggedAndRaised) {
  // Positions are counted from 0 and name the place where the last accepted part ended. In
  // %CP%("a" "b") the first argument ends before 8, so the missing comma is reported at 8, the
  // blank, and not at 9, the next quote.
  const ErrorCase cases[] = {
      {"unknown function", "java %FOO%(\"x\")", "Invalid function name (FOO).", nullptr},
      {"unknown function without arguments", "%FOO%", "Invalid function name (FOO).", nullptr},
      {"no argument list", "x %TEMP_DIR% y", "Expected left parenthesis. (near character 12)",
       nullptr},
      {"no argument list at the end", "%TEMP_DIR%",
       "Expected left parenthesis. (near character 10)", nullptr},
      {"bare word", "%CP%(bare)", "Expected string arg. (near character 5)", nullptr},
      {"missing comma", "%CP%(\"a\" \"b\")", "Expected right parenthesis. (near character 8)",
       nullptr},
      {"list cut after a comma", "%CP%(\"a\",", "Expected string arg. (near character 9)", nullptr},
      {"list cut after an argument", "%CP%(\"a\"", "Expected right parenthesis. (near character 8)",
       nullptr},
      {"REPLACE", "%REPLACE%(\"a\",\"b\")", "REPLACE function requires 3 arguments.", nullptr},
      {"SYSTEMPROP", "-x %SYSTEMPROP%(\"a\")", "SYSTEMPROP function requires 2 arguments.",
       nullptr},
      {"IF_EXISTS", "%IF_EXISTS%(\"a\")", "IF_EXISTS function requires 2 arguments.", nullptr},
      {"RUNTIME_SYSTEMPROP", "%RUNTIME_SYSTEMPROP%(\"a\")",
       "RUNTIME_SYSTEMPROP function takes no arguments.", nullptr},
      {"RUNTIME_JAVAARGS", "%RUNTIME_JAVAARGS%(\"a\")",
       "RUNTIME_JAVAARGS function takes no arguments.", nullptr},
      {"LAUNCHER_FILE", "%LAUNCHER_FILE%(\"a\")", "LAUNCHER_FILE function takes 0 arguments.",
       nullptr},
      {"LAUNCHER_DIR", "%LAUNCHER_DIR%(\"a\")", "LAUNCHER_DIR function takes 0 arguments.",
       nullptr},
      {"TEMP_DIR", "%TEMP_DIR%(\"a\")", "TEMP_DIR function takes 0 arguments.", nullptr},
      {"APPLICATION_ARCHIVE", "%APPLICATION_ARCHIVE%(\"a\",\"b\")",
       "APPLICATION_ARCHIVE function takes 0 arguments.", nullptr},
      {"names are case-sensitive", "%cp%()", "Invalid function name (cp).", nullptr},
      {"a later function fails", "%SYSTEMPROP%(\"a\",\"b\") %FOO%()",
       "Invalid function name (FOO).", "-Da=b %FOO%()"},
      {"positions count the home put in before",
       "%SYSTEMPROP%(\"h\",\"@JVM_HOME@:@JVM_HOME@\") %CP%(bare)",
       "Expected string arg. (near character 27)", "-Dh=/opt/jdk:/opt/jdk %CP%(bare)"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is compared as a whole below, so the lines of the case before have to go.
    m_log.clear();
    try {
      expand(c.command);
      ADD_FAILURE() << "no exception";
    } catch (const LauncherException& e) {
      EXPECT_EQ(str(e.message), std::string("Launch script error: ") + c.message);
    }
    // Exactly two lines: the heading and the command. Where an earlier function had already been
    // replaced, loggedText holds the command with its result in.
    EXPECT_EQ(m_log.lines(), (std::vector<std::string>{"Launch command:",
                                                       c.loggedText ? c.loggedText : c.command}));
  }
}

TEST_F(LaunchScriptTest, SelfReferencesEnd) {
  // The value contains its own macro, so every round adds one x and brings the macro back. Only a
  // limit on the expansion ends it.
  setenv("TWJ_SELF", "x#TWJ_SELF#", 1);
  const std::string fromEnvironment = expand("<#TWJ_SELF#>");
  // Three x show that the result of a macro is expanded again; the next check shows that the macro
  // is left in the text once the expansion stops.
  EXPECT_EQ(fromEnvironment.rfind("<xxx", 0), 0u);
  EXPECT_NE(fromEnvironment.find("#TWJ_SELF#>"), std::string::npos);
  // Removed from the process environment, where it would outlast this test.
  unsetenv("TWJ_SELF");

  // A tag whose value calls a function on the tag again: the expansion ends, here with the
  // parse error of the quotes that the nesting leaves unbalanced.
  m_tags.setTagValue("LOOP", SString("%SYSTEMPROP%(\"a\",\"@LOOP@\")"));
  EXPECT_THROW(expand("%SYSTEMPROP%(\"a\",\"@LOOP@\")"), LauncherException);
  // Drops the lines logged by the failed expansion, because the rest of the log is checked at the
  // end.
  m_log.clear();

  // An archive entry whose class path holds the archive entry again.
  LaunchScript script(scriptFile("COMMAND: %CP%(\"a\")\nARCHIVE: %CP%(\"b\")\n"), true);
  // The command's class path takes in ARCHIVE, whose own %CP% is expanded in turn. That inner one
  // leaves the archive entry out, so it holds just b and the nesting ends after one level.
  EXPECT_EQ(str(script.resolve(m_jvm)), "-classpath a:-classpath b");
  // The log may be empty; if there are lines, each must be the warning about a stopped expansion.
  for (const std::string& line : m_log.lines())
    EXPECT_EQ(line.rfind("WARNING: Macro expansion stopped near character ", 0), 0u) << line;
}

TEST_F(LaunchScriptTest, ApplicationArchiveAcceptsNoneOrOneArgument) {
  // The operation itself belongs to the launcher operations; whatever it answers or raises,
  // the argument count is accepted for zero and one argument.
  for (const char* command : {"%APPLICATION_ARCHIVE%()", "%APPLICATION_ARCHIVE%(\"app.zip\")"}) {
    SCOPED_TRACE(command);
    try {
      expand(command);
    } catch (const LauncherException& e) {
      // An error raised by the operation itself is fine. Only one with the launch script's own
      // prefix would mean that the argument count was refused.
      EXPECT_EQ(str(e.message).find("Launch script error"), std::string::npos) << str(e.message);
    }
  }
}

// The path comes from the source the launcher names, asked with the argument or with none.
std::vector<std::string> g_applicationArchiveNames;
// The signature returns a reference, so both answers are statics that stay valid after the call.
const SString& recordingApplicationArchive(const SString* name) {
  static const SString own("/tmp/app dir/app.zip");
  static const SString beside("/tmp/app dir/side.zip");
  g_applicationArchiveNames.push_back(name == nullptr ? "(none)" : str(*name));
  return name == nullptr ? own : beside;
}

TEST_F(LaunchScriptTest, ApplicationArchiveComesFromTheNamedSource) {
  g_applicationArchiveNames.clear();
  LaunchScript::setApplicationArchiveSource(recordingApplicationArchive);
  std::vector<std::string> environment;
  // Two different paths get two parameters, numbered in the order in which they stand in the
  // command.
  EXPECT_EQ(expand("%APPLICATION_ARCHIVE%() %APPLICATION_ARCHIVE%(\"side.zip\")", &environment),
            "\"${TW_PATH_1}\" \"${TW_PATH_2}\"");
  // The source is shared by the whole process, so it is taken away again; the last part of this
  // test also needs it gone.
  LaunchScript::setApplicationArchiveSource(nullptr);
  EXPECT_EQ(g_applicationArchiveNames, (std::vector<std::string>{"(none)", "side.zip"}));
  EXPECT_EQ(environment, (std::vector<std::string>{"TW_PATH_1=/tmp/app dir/app.zip",
                                                   "TW_PATH_2=/tmp/app dir/side.zip"}));
  // Without a source the function gives nothing, as the operation does without an archive.
  EXPECT_EQ(expand("[%APPLICATION_ARCHIVE%()]", &environment), "[\"${TW_PATH_1}\"]");
  // The parameter exists but is empty: the command keeps a quoted reference, and the program gets
  // an empty word.
  EXPECT_EQ(environment, std::vector<std::string>{"TW_PATH_1="});
}

TEST_F(LaunchScriptTest, UnterminatedArgumentFailsWithTheParserMessageAlone) {
  try {
    expand("%CP%(\"abc");
    ADD_FAILURE() << "no exception";
  } catch (const LauncherException& e) {
    // This error comes from the argument parser and not from throwException(), so it has no prefix
    // and nothing is logged. In %CP%("abc the 6 is the place of the a, just behind the opening
    // quote.
    EXPECT_EQ(str(e.message), "Expected double quote to end argument near 6");
  }
  EXPECT_TRUE(m_log.lines().empty());
}

TEST_F(LaunchScriptTest, ArgumentPositions) {
  LaunchScript script(SString(), true, false);
  StringDeque args;
  const SString text(" ( \"a\" , \"b\"\"c\" ) rest");
  unsigned position = 0;
  script.getArguments(text, position, args);
  // The closing parenthesis stands at 16, counted from 0, so the position ends at 17, on the blank
  // before "rest". The doubled quote inside the second argument counts as two characters on the
  // way.
  EXPECT_EQ(position, 17u);
  ASSERT_EQ(args.count, 2);
  EXPECT_EQ(str(args.at(0)), "a");
  EXPECT_EQ(str(args.at(1)), "b\"c");
}

// The order is: the cp1 file, the description's JVM_CLASSPATH, the cp file, the function's
// arguments, the ARCHIVE entry, the cp2 file. Java takes a class from the first entry that has it,
// so a change of order can change which class is loaded.
TEST_F(LaunchScriptTest, ClassPathComesFromItsSourcesInOrder) {
  // The empty line must leave no empty entry, and the blanks and the carriage return around c1b
  // must go.
  m_dir.write("install/setup.cp1", "c1a\n\n  c1b  \r\n");
  // No line end here: the last line of a side file counts without one.
  m_dir.write("install/setup.cp", "cp");
  m_dir.write("install/setup.cp2", "c2\n");
  m_tags.setTagValue("JVM_CLASSPATH", SString("jvm1:jvm2"));
  // Read from a tag file because a script made from a text has no ARCHIVE entry.
  LaunchScript script(scriptFile("COMMAND: java %CP%(\"arg1\", \"arg2\") Main\n"
                                 "ARCHIVE: %LAUNCHER_DIR%()/app.jar\n"),
                      true);
  EXPECT_EQ(str(script.resolve(m_jvm)),
            "java -classpath c1a:c1b:jvm1:jvm2:cp:arg1:arg2:\"${TW_PATH_1}\"/app.jar:c2 Main");
}

TEST_F(LaunchScriptTest, SideFilesAreNamedAfterTheOriginalLauncher) {
  struct Case {
    const char* name;
    const char* launcher;  // relative to the test directory
    const char* sideFile;
  };
  // Only the last extension of the file name itself is replaced: setup.x.bin gives setup.x.cp1.
  // The dot in inst.d belongs to a directory, so setup simply gets .cp1 added.
  const Case cases[] = {
      {"extension replaced", "install/setup.bin", "install/setup.cp1"},
      {"dot only in a directory name", "inst.d/setup", "inst.d/setup.cp1"},
      {"two extensions", "install/setup.x.bin", "install/setup.x.cp1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Launcher::m_origLauncherFileName = SString(m_dir.path(c.launcher).c_str());
    const std::string side = m_dir.write(c.sideFile, std::string("from ") + c.name + "\n");
    EXPECT_EQ(expand("%CP%()"), std::string("-classpath from ") + c.name);
    std::remove(side.c_str());
  }
  // A name without any directory keeps its extension and is found in the current directory.
  ASSERT_EQ(chdir(m_dir.path().c_str()), 0);
  Launcher::m_origLauncherFileName = SString("setup.bin");
  m_dir.write("setup.bin.cp1", "bare");
  EXPECT_EQ(expand("%CP%()"), "-classpath bare");
}

TEST_F(LaunchScriptTest, SystemPropertiesAndJavaArgumentsFromSideFiles) {
  // The line without an equals sign is dropped, and so is the empty one. A line that begins with
  // the sign stays, with an empty name, and gives -D=empty.
  m_dir.write("install/setup.sp", "a=b=c\nno equals sign\n\nhome=@JVM_HOME@\n=empty\n");
  // Leading blanks go. A line whose macro expands to nothing adds no argument and no extra blank
  // before Main.
  m_dir.write("install/setup.ja", "-Xmx64m\n\n  -Dj=@JVM_HOME@\n@NO_SUCH_TAG@\n");
  EXPECT_EQ(expand("java %RUNTIME_SYSTEMPROP%() %RUNTIME_JAVAARGS%() Main"),
            "java -Da=b=c -Dhome=\"${TW_PATH_1}\" -D=empty -Xmx64m -Dj=\"${TW_PATH_1}\" Main");
  // Missing side files are no error. Both functions then give nothing, and the three blanks that
  // stood around them in the command remain.
  std::remove(m_dir.path("install/setup.sp").c_str());
  std::remove(m_dir.path("install/setup.ja").c_str());
  EXPECT_EQ(expand("java %RUNTIME_SYSTEMPROP%() %RUNTIME_JAVAARGS%() Main"), "java   Main");
}

// The class path leaves the command altogether, so only the two blanks around %CP% stay. The
// variable is set in this process during resolve(), before anything runs, which is why env() can
// read it here.
TEST_F(LaunchScriptTest, EnvironmentModePutsTheClassPathIntoAVariable) {
  m_dir.write("install/setup.cp1", "first");
  m_tags.setTagValue("USE_CP_ENV_VAR", SString("1"));
  m_tags.setTagValue("CP_ENV_VAR", SString("TWJ_TEST_CLASSPATH"));
  LaunchScript script(scriptFile("COMMAND: java %CP%(\"\"\"/x y/a.jar\"\"\") Main\n"
                                 "ARCHIVE: \"\"\"/apps/app.jar\"\"\"\n"),
                      true);
  EXPECT_EQ(str(script.resolve(m_jvm)), "java  Main");
  // The quotes that protect "/x y/a.jar" in a shell command are gone: in the variable they would
  // become part of the file name.
  EXPECT_EQ(env("TWJ_TEST_CLASSPATH"), "first:/x y/a.jar:/apps/app.jar");
  EXPECT_EQ(m_log.lines(),
            (std::vector<std::string>{
                "Set env var TWJ_TEST_CLASSPATH to first:/x y/a.jar:/apps/app.jar", ""}));
}

TEST_F(LaunchScriptTest, EnvironmentModeTakesAHomeAsItIs) {
  // No shell reads the variable, so a home that a function puts in is not escaped there.
  m_tags.setTagValue("JVM_HOME", SString("/opt/a$b\"c@d"));
  m_tags.setTagValue("USE_CP_ENV_VAR", SString("1"));
  m_tags.setTagValue("CP_ENV_VAR", SString("TWJ_TEST_HOME_CLASSPATH"));
  // The home enters through a function as a marker. In the variable it must stand written out,
  // with no parameter reference and no quoting.
  LaunchScript script(
      scriptFile("COMMAND: java %CP%() Main\n"
                 "ARCHIVE: %IF_EXISTS%(\"JVM_HOME\",\"@JVM_HOME@/app.jar\")\n"),
      true);
  EXPECT_EQ(str(script.resolve(m_jvm)), "java  Main");
  EXPECT_EQ(env("TWJ_TEST_HOME_CLASSPATH"), "/opt/a$b\"c@d/app.jar");
  EXPECT_EQ(m_log.lines(), (std::vector<std::string>{
                               "Set env var TWJ_TEST_HOME_CLASSPATH to /opt/a$b\"c@d/app.jar", ""}));
  // Set in the test process by resolve(), so it is removed here.
  unsetenv("TWJ_TEST_HOME_CLASSPATH");
}

TEST_F(LaunchScriptTest, EnvironmentModeWithoutAVariableDropsTheClassPath) {
  // Only the exact value "1" switches the mode on; "01" and "yes" leave the class path in the
  // command. With "1" and no variable named, the class path appears nowhere.
  const char* modes[][2] = {{"1", ""}, {"01", "-classpath a.jar"}, {"yes", "-classpath a.jar"}};
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode[0]);
    m_log.clear();
    m_tags.setTagValue("USE_CP_ENV_VAR", SString(mode[0]));
    EXPECT_EQ(expand("%CP%(\"a.jar\")"), mode[1]);
  }
  m_tags.setTagValue("USE_CP_ENV_VAR", SString("1"));
  // Starts from an empty log, so that the single error line of the next expansion can be compared
  // as a whole.
  m_log.clear();
  expand("%CP%(\"a.jar\")");
  EXPECT_EQ(m_log.lines(),
            (std::vector<std::string>{"ERROR: If USE_CP_ENV_VAR is set to 1 in the jvm file, "
                                      "then the jvm file should also define CP_ENV_VAR."}));
}

TEST_F(LaunchScriptTest, PassThroughArgumentsArriveUnchanged) {
  // Each of these would be split, changed, run or lost if the shell or a macro pass read it. The
  // last three stay as they are because the extra arguments are appended to the command after its
  // expansion.
  const std::vector<std::string> arguments = {
      "two words",  "q\"uote",       "$HOME",          "${PATH}",    "`echo no`",
      "$(echo no)", "back\\slash\\", "semi;colon|&>x", "",           "*",
      "it's",       "new\nline",     "%CP%()",         "@JVM_HOME@", "#HOME#"};
  StringDeque extra;
  std::string expected;
  for (const std::string& a : arguments) {
    extra.push_back(SString(a.c_str(), a.size()));
    expected += "[" + a + "]\n";
  }
  // The format prints every argument in brackets on a line of its own, so the empty argument still
  // shows, as "[]".
  LaunchScript script(SString("printf '[%%s]\\n'"), true, false);
  script.execute(m_jvm, &extra, false);
  EXPECT_EQ(str(script.getStdOut()), expected);
  EXPECT_EQ(str(script.getStdErr()), "");
  // The line stops at "new" because the argument with a line end splits the logged command in two.
  // Before that it shows the quoting: double quotes around each argument, with a backslash before
  // a double quote, dollar sign, backquote or backslash.
  EXPECT_EQ(m_log.lines()[0],
            "Executing launch script command: printf '[%s]\\n' \"two words\" \"q\\\"uote\" "
            "\"\\$HOME\" \"\\${PATH}\" \"\\`echo no\\`\" \"\\$(echo no)\" \"back\\\\slash\\\\\" "
            "\"semi;colon|&>x\" \"\" \"*\" \"it's\" \"new");
}

TEST_F(LaunchScriptTest, RunLogsItsOutputAndSetsJavaHome) {
  // Tells two moments apart. "#JAVA_HOME#" is replaced during the expansion, before execute() sets
  // the variable, and gives /before; "$JAVA_HOME" is read by the shell afterwards and gives
  // /opt/jdk.
  setenv("JAVA_HOME", "/before", 1);
  LaunchScript script(SString("printf '%%s\\n' \"$JAVA_HOME\" \"#JAVA_HOME#\" \"$(pwd)\"; "
                              "echo err >&2"),
                      true, false);
  script.execute(m_jvm, nullptr, false);
  const std::string run = m_dir.path("run");
  // The command runs in the directory of the running launcher, run/, and not in that of the
  // original one.
  EXPECT_EQ(str(script.getStdOut()), "/opt/jdk\n/before\n" + run + "\n");
  // The variable changes in the launcher's own process too, not only in the child's.
  EXPECT_EQ(env("JAVA_HOME"), "/opt/jdk");
  EXPECT_EQ(m_log.lines(),
            (std::vector<std::string>{
                "Executing launch script command: printf '%s\\n' \"$JAVA_HOME\" \"/before\" "
                "\"$(pwd)\"; echo err >&2 in working directory " +
                    run,
                "Output from the launch script execution", "StdOut:", "/opt/jdk", "/before", run,
                "", "ErrOut:", "err", ""}));
}

TEST_F(LaunchScriptTest, ScriptSettingsChooseDirectoryAndCapture) {
  // The current directory must differ from run/, or the first part could not tell a directory that
  // is kept from one that is set.
  ASSERT_EQ(chdir(m_dir.path().c_str()), 0);
  {
    SCOPED_TRACE("no automatic working directory");
    LaunchScript script(scriptFile("COMMAND: pwd\nAUTO_SET_WORKING_DIR: 0\nDESC: Setup\n"), true);
    EXPECT_EQ(str(script.getDescription()), "Setup");
    script.execute(m_jvm, nullptr, false);
    EXPECT_EQ(str(script.getStdOut()), m_dir.path() + "\n");
    EXPECT_EQ(m_log.lines()[0],
              "Executing launch script command: pwd in current working directory " +
                  m_dir.path());
  }
  // The console is asked for once by the script's tag and once by the caller. In both cases
  // nothing is captured, and only the line with the command is logged.
  for (const char* lines : {"COMMAND: echo shown\nDISPLAY_CONSOLE: 1\n", "COMMAND: echo shown\n"}) {
    SCOPED_TRACE(lines);
    m_log.clear();
    LaunchScript script(scriptFile(lines), true);
    const bool console = script.getDisplayConsole();
    // The child writes to the test's own standard output here; catching it keeps it out of the
    // test report.
    testing::internal::CaptureStdout();
    script.execute(m_jvm, nullptr, !console);  // a console either way
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(str(script.getStdOut()), "");
    EXPECT_EQ(m_log.lines().size(), 1u);
  }
}

TEST_F(LaunchScriptTest, WithoutACommandNothingRunsAndTheArgumentsAreNoCommand) {
  // The extra arguments read "touch" and this path. If they were ever run as a command, the file
  // would exist afterwards.
  const std::string made = m_dir.path("made");
  StringDeque extra;
  extra.push_back(SString("touch"));
  extra.push_back(SString(made.c_str()));
  // Three ways to have no command: the tag is missing, it holds only blanks, or it expands to
  // nothing. The last one can be noticed only after the expansion.
  for (const char* lines : {"DESC: No command\n", "COMMAND: \"  \"\n",
                            "COMMAND: #TWJ_NOT_SET_ANYWHERE#\n"}) {
    SCOPED_TRACE(lines);
    m_log.clear();
    LaunchScript script(scriptFile(lines), true);
    try {
      script.execute(m_jvm, &extra, false);
      ADD_FAILURE() << "no exception";
    } catch (const LauncherException& e) {
      EXPECT_EQ(str(e.message),
                "The launch script " + m_dir.path("launch.tag") + " has no COMMAND.");
    }
    EXPECT_NE(access(made.c_str(), F_OK), 0);
    EXPECT_EQ(m_log.text().find("Executing"), std::string::npos);
  }
}

// The touch stands before the bad function, so a file would appear if any part of the command ran
// before the whole was expanded.
TEST_F(LaunchScriptTest, NothingRunsAfterAnExpansionError) {
  LaunchScript script(SString(("touch '" + m_dir.path("ran") + "' %FOO%()").c_str()), true, false);
  EXPECT_THROW(script.execute(m_jvm, nullptr, false), LauncherException);
  EXPECT_NE(access(m_dir.path("ran").c_str(), F_OK), 0);
}

TEST_F(LaunchScriptTest, ClassPathArchivesAreExtractedAnewForEachExpansion) {
  using archive_test::Member;
  // The jar of the other type lies between the two class-path jars and must be left out without
  // disturbing their order.
  m_dir.write("run/launcher",
              archive_test::buildArchive(
                  "#!/bin/sh\n", {Member{FILE_TYPE_CLASSPATH_JAR, 30, "one.jar", "first jar"},
                                  Member{FILE_TYPE_VERIFY_JAR, 40, "verify.jar", "not on it"},
                                  Member{FILE_TYPE_CLASSPATH_JAR, 31, "two.jar", "second jar"}}));
  Launcher::m_inputFiles.load(false);
  ASSERT_TRUE(Launcher::m_inputFiles.m_loaded);

  LaunchScript script(scriptFile("COMMAND: %CP%()\n"), true);
  script.setClasspathArchives(&Launcher::m_inputFiles);
  std::vector<std::string> directories;
  // Two expansions of one script: each must extract both jars again into a directory of its own,
  // so nothing depends on files left by the first.
  for (int run = 0; run < 2; ++run) {
    ShellCommand shell;
    script.resolve(m_jvm, shell);
    const std::string directory = str(PlatformImpl::m_sdqCreatedDrs.back());
    directories.push_back(directory);
    // The references are quoted one by one with the separator outside, so the shell joins them
    // into a single word.
    EXPECT_EQ(str(shell.text), "-classpath \"${TW_PATH_1}\":\"${TW_PATH_2}\"");
    ASSERT_EQ(shell.environment.count, 2);
    EXPECT_EQ(str(shell.environment.at(0)), "TW_PATH_1=" + directory + "/one.jar");
    EXPECT_EQ(str(shell.environment.at(1)), "TW_PATH_2=" + directory + "/two.jar");
    // Reading the second jar back shows that the member's content was extracted and not just its
    // name created.
    std::ifstream jar(directory + "/two.jar");
    std::string content;
    std::getline(jar, content);
    EXPECT_EQ(content, "second jar");
  }
  EXPECT_NE(directories[0], directories[1]);

  // A launch script made from a text (as the verification makes one) leaves them out.
  const long created = PlatformImpl::m_sdqCreatedDrs.count;
  EXPECT_EQ(expand("%CP%()"), "");
  EXPECT_EQ(PlatformImpl::m_sdqCreatedDrs.count, created);

  // The index belongs to the process, so it is emptied for the tests that follow.
  Launcher::m_inputFiles.m_fileIndex.clear();
  Launcher::m_inputFiles.m_loaded = false;
}

}  // namespace
