// The launch command as the launcher makes it, run through every shell that may be /bin/sh
// (dash, ksh93, mksh, posh, yash, busybox sh): for each place a template can put a path and
// for each hostile path, a recorder receives exactly the path where it receives a plain
// token, and nothing in the path runs. Each template is first run with the plain token, so
// that the table's expectation is checked against every shell too.
//
// A shell that is not installed is skipped with a message; under CI (CI=true) that is a
// failure, since scripts/ensure-packages.sh installs them all there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "core/launcher_exception.h"
#include "jvm/jvm_file.h"
#include "launch/launch_script.h"
#include "launch/test_support.h"
#include "support/scratch_directory.h"
#include "support/test_process.h"
#include "tagfile/tag_file.h"

namespace {

using test_support::environmentWith;
using test_support::ProcessResult;
using test_support::runProcess;
using test_support::ScratchDirectory;

struct Shell {
  const char* name;
  const char* program;  // searched in /usr/bin and /bin
  std::vector<std::string> arguments;  // before "-c"
};

const Shell kShells[] = {
    {"dash", "dash", {"dash"}},          {"ksh93", "ksh93", {"ksh93"}},
    {"mksh", "mksh", {"mksh"}},          {"posh", "posh", {"posh"}},
    {"yash", "yash", {"yash"}},          {"busybox sh", "busybox", {"busybox", "sh"}},
};

std::string installed(const char* program) {
  for (const char* directory : {"/usr/bin/", "/bin/"}) {
    const std::string path = std::string(directory) + program;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

// The paths, each holding what a shell would act on if it read the path as text. A command
// that ran would make the file PWNED in the test's directory.
const std::vector<std::string> kHostilePaths = {
    "/i/$(touch PWNED)/x",
    "/i/`touch PWNED`/x",
    "/i/a;touch PWNED;b",
    "/i/it's \"q\" 'r'",
    "/i/}/${HOME}/${u:-x}",
    "/i/trailing\\",
    "/i/$1 $@ $* $#",
    "/i/*?[ab]/~",
    "-n",
    "/i/line\nfeed",
    "/i/x\nesac\ntouch PWNED",
    "esac",
    "",
    "/i/a  b\tc",
    "/i/\xc3\xa9 \xc3\xbc",  // UTF-8
    "/i/\x80\xa0\xe9\xff",  // no UTF-8
};

// What a shell does otherwise with a path, whatever the launcher writes; for these only that
// nothing runs is asserted.
struct ShellDifference {
  const char* shell;
  const char* context;  // null: every one
  const char* path;
  const char* reason;
};
const ShellDifference kDifferences[] = {
    {"yash", nullptr, "/i/\x80\xa0\xe9\xff",
     "yash drops text that it cannot decode in the locale, in a command and in the environment"},
    {"ksh93", "${x:-P} unquoted", "",
     "ksh93 drops the empty word of an unquoted ${u:-\"\"} as written out"},
};

bool differs(const char* shell, const char* context, const std::string& path) {
  for (const ShellDifference& difference : kDifferences) {
    if (std::string(difference.shell) == shell &&
        (!difference.context || std::string(difference.context) == context) &&
        path == difference.path)
      return true;
  }
  return false;
}

// What a path does to a template that places it where no parameter can stand.
enum Outcome {
  DELIVERED,        // the recorder receives the path
  REFUSED,          // the launch fails: the path cannot stand there
  REFUSED_UNLESS_PLAIN  // a quoted here-document: refused unless the path holds only letters,
                        // digits, blanks and "/._-+,:@%=~" and its line is not the delimiter
                        // ("esac")
};

struct Context {
  const char* name;
  // The template: P is where the path goes (the macro @JVM_FILE@), rec records its arguments,
  // say prints its first one as it is.
  const char* command;
  // What the recorder prints, P standing for the path.
  const char* expected;
  Outcome outcome;
  // Shells that read this template otherwise: the plain token does not arrive as the table
  // says either (checked), and only that nothing runs is asserted for them.
  std::vector<std::string> readOtherwise;
};

const Context kContexts[] = {
    {"bare", "./rec P", "[P]", DELIVERED, {}},
    {"double quotes", "./rec \"xPy\"", "[xPy]", DELIVERED, {}},
    {"single quotes", "./rec 'xPy' 'a'P", "[xPy][aP]", DELIVERED, {}},
    {"in a word with both quotes", "./rec a\"b\"P'c'd", "[abPcd]", DELIVERED, {}},
    {"twice on a line", "./rec P \"P:P\"", "[P][P:P]", DELIVERED, {}},
    {"$( )", "x=$(./say P); ./rec \"$x\"", "[P]", DELIVERED, {}},
    {"$( ) two deep", "x=$(./say \"$(./say P)\"); ./rec \"$x\"", "[P]", DELIVERED, {}},
    {"$( ) in double quotes", "./rec \"$(./say \"P\")\"", "[P]", DELIVERED, {}},
    {"backquotes", "x=`./say P`; ./rec \"$x\"", "[P]", DELIVERED, {}},
    {"backquotes two deep", "x=`y=\\`./say \"P\"\\`; ./say \"$y\"`; ./rec \"$x\"", "[P]",
     DELIVERED, {}},
    {"backquotes in double quotes", "./rec \"`./say P`\"", "[P]", DELIVERED, {}},
    {"\\\" inside backquotes inside double quotes", "./rec \"`./say \\\"P\\\"`\"", "[P]",
     DELIVERED, {}},
    {"\"${x:-P}\"", "./rec \"${u:-P}\" \"${u:-xPy}\"", "[P][xPy]", DELIVERED, {}},
    {"${x:-P} unquoted", "./rec ${u:-P}", "[P]", DELIVERED, {}},
    {"quotes nested in ${...}", "./rec \"${u:-\"'\"}$(./say P)\"", "['P]", DELIVERED,
     {"ksh93"}},
    {"case inside $( )", "x=$(case a in a) ./say P;; esac); ./rec \"$x\"", "[P]", DELIVERED,
     {"posh"}},
    {"case inside $( ), patterns in parentheses",
     "x=$(case a in (a) ./say P;; (*) ;; esac); ./rec \"$x\"", "[P]", DELIVERED, {}},
    {"a path after a case inside $( )", "x=$(case a in (a) ./say a;; esac; ./say P); ./rec \"$x\" P",
     "[aP][P]", DELIVERED, {}},
    {"the path as a case pattern", "case \"P\" in P) ./rec yes;; *) ./rec no;; esac", "[yes]",
     DELIVERED, {}},
    {"the path among case patterns", "case \"P\" in a|P|b) ./rec yes;; *) ./rec no;; esac",
     "[yes]", DELIVERED, {}},
    {"an environment prefix", "V=P sh -c './rec \"$V\"'", "[P]", DELIVERED, {}},
    {"a brace group", "{ ./rec P; }", "[P]", DELIVERED, {}},
    {"a subshell", "(./rec P)", "[P]", DELIVERED, {}},
    {"a comment", "./rec a # it's P \"\nb=P; ./rec \"$b\"", "[a][P]", DELIVERED, {}},
    {"# after an escaped blank", "./rec a\\ #P", "[a #P]", DELIVERED, {}},
    {"# after a line continuation", "./rec a\\\n#P", "[a#P]", DELIVERED, {}},
    {"a backslash before it", "./rec \\P \"\\P\"", "[P][\\P]", DELIVERED, {}},
    {"a here-document", "./rec \"$(cat <<esac\nP\nesac\n)\"", "[P]", DELIVERED, {}},
    {"a here-document with a quote in its body", "x=$(cat <<E\nit's P\nE\n); ./rec \"$x\"",
     "[it's P]", DELIVERED, {"posh"}},
    {"a here-document with a quoted delimiter", "./rec \"$(cat <<'esac'\nP\nesac\n)\"", "[P]",
     REFUSED_UNLESS_PLAIN, {}},
    {"arithmetic", "./rec $(( P ))", "", REFUSED, {}},
};

// The text with its control and non-ASCII bytes written as \xNN, for the messages.
std::string printable(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string result;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f) {
      result += static_cast<char>(c);
    } else {
      result += "\\x";
      result += kHex[c >> 4];
      result += kHex[c & 0x0f];
    }
  }
  return result;
}

std::string replaced(const std::string& text, const std::string& path) {
  std::string result;
  for (char c : text) {
    if (c == 'P')
      result += path;
    else
      result += c;
  }
  return result;
}

bool refused(const Context& context, const std::string& path) {
  if (context.outcome == REFUSED) return true;
  if (context.outcome == REFUSED_UNLESS_PLAIN) {
    return path == "esac" ||
           path.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                  "0123456789 /._-+,:@%=~") != std::string::npos;
  }
  return false;
}

// One shell a case, so that the shells run side by side.
class ShellDifferentialTest : public ::testing::TestWithParam<Shell> {
 protected:
  void SetUp() override {
    m_dir.write("rec", "#!/bin/sh\nfor a\ndo printf '[%s]' \"$a\"\ndone\n", true);
    m_dir.write("say", "#!/bin/sh\nprintf '%s' \"$1\"\n", true);
  }

  // A shell that loops on a command is ended after a while: that fails the case.
  ProcessResult run(const std::vector<std::string>& shellArguments, const std::string& program,
                    const std::string& command, const std::vector<std::string>& environment) {
    std::vector<std::string> argv = {"timeout", "-s", "KILL", "20", program};
    argv.insert(argv.end(), shellArguments.begin() + 1, shellArguments.end());
    argv.push_back("-c");
    argv.push_back(command);
    return runProcess("/usr/bin/timeout", argv, environment, m_dir.path());
  }
  bool pwned() const { return access(m_dir.path("PWNED").c_str(), F_OK) == 0; }

  ScratchDirectory m_dir{"launch-test-"};
};

TEST_P(ShellDifferentialTest, PathsArriveAsTheyAreAndNothingRuns) {
  const Shell& shell = GetParam();
  const std::string program = installed(shell.program);
  if (program.empty()) {
    GTEST_SKIP() << shell.name << " is not installed (scripts/ensure-packages.sh installs it)";
  }
  const std::vector<std::string> baseEnvironment = environmentWith({{"u", nullptr}});
  unsigned launches = 0;
  for (const Context& context : kContexts) {
    SCOPED_TRACE(std::string(shell.name) + ", " + context.name);
    bool readOtherwise = false;
    for (const std::string& other : context.readOtherwise) readOtherwise |= other == shell.name;
    // The template itself, with a plain token where the path goes.
    const ProcessResult plain = run(shell.arguments, program,
                                    replaced(context.command, "TOKEN"), baseEnvironment);
    const std::string plainExpected = replaced(context.expected, "TOKEN");
    if (readOtherwise) {
      EXPECT_NE(plain.out, plainExpected) << "reads the template as the table says after all";
    } else if (context.outcome != REFUSED && plain.out != plainExpected) {
      ADD_FAILURE() << "the plain token gives " << plain.out << "\n" << plain.err;
      continue;
    }

    for (const std::string& path : kHostilePaths) {
      SCOPED_TRACE("path " + printable(path));
      TagFile tags;
      tags.setTagValue("JVM_FILE", SString(path.data(), static_cast<unsigned>(path.size())));
      JVMFile jvm(tags);
      LaunchScript script(SString(replaced(context.command, "@JVM_FILE@").c_str()), true,
                          false);
      ShellCommand command;
      try {
        script.resolve(jvm, command);
      } catch (const LauncherException& e) {
        EXPECT_TRUE(refused(context, path)) << str(e.message);
        EXPECT_EQ(str(e.message), "The launch script  places @JVM_FILE@ where its path "
                                  "cannot be passed safely.");
        continue;
      }
      EXPECT_FALSE(refused(context, path)) << "accepted: " << str(command.text);
      std::vector<std::string> environment = baseEnvironment;
      for (long i = 0; i < command.environment.count; ++i)
        environment.push_back(str(command.environment.at(i)));
      const ProcessResult result = run(shell.arguments, program, str(command.text), environment);
      ++launches;
      if (!readOtherwise && !differs(shell.name, context.name, path)) {
        EXPECT_EQ(result.out, replaced(context.expected, path))
            << "command: " << printable(str(command.text)) << "\n" << result.err;
      }
      EXPECT_FALSE(pwned()) << "a command in the path ran: "
                            << printable(str(command.text));
      unlink(m_dir.path("PWNED").c_str());
    }
  }
  std::cout << "[   INFO   ] " << launches << " launch commands in " << shell.name << " ("
            << sizeof kContexts / sizeof kContexts[0] << " places, " << kHostilePaths.size()
            << " paths)" << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Shells, ShellDifferentialTest, ::testing::ValuesIn(kShells),
                         [](const ::testing::TestParamInfo<Shell>& info) {
                           std::string name = info.param.name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
