// Paths put into commands as stand-ins, run through the real /bin/sh: whatever a path holds
// and wherever the command places it, the program gets exactly its bytes, and nothing in it
// runs.
#include "launch/shell_escape.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "launch/test_support.h"

namespace {

// What the shell prints for the command; the command runs in the directory given.
std::string runShell(const std::string& command, const std::string& directory) {
  const std::string full = "cd '" + directory + "' && " + command;
  FILE* pipe = popen(full.c_str(), "r");
  if (!pipe) return "popen failed";
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

std::string withPath(const std::string& command, const std::string& path) {
  std::string result = command;
  const std::string standIn = str(literalPath(SString(path.c_str(), path.size())));
  for (size_t p = result.find("P"); p != std::string::npos; p = result.find("P", p + standIn.size()))
    result.replace(p, 1, standIn);
  return result;
}

const char* const kHostilePaths[] = {
    "/x/a b/it's \"q\"/$HOME/`touch X`/\\z %CP% @DESC@ #PATH#;&|*?~ -n",
    "-n",
    "/plain/path.jar",
    "'",
    "\"",
    "\\",
    "$(touch X)",
    "/with\nline feed",
    "~/x",
    "#comment",
    "a=b",
    "/x/\00141\002/y",  // bytes that look like a stand-in
};

TEST(ShellEscapeTest, PathsReachTheProgramAsTheyAreWhereverTheyStand) {
  struct Case {
    const char* name;
    const char* command;   // P stands for the path
    const char* expected;  // P stands for the path
  };
  const Case cases[] = {
      {"outside quotes", "printf '[%s]' P", "[P]"},
      {"inside double quotes", "printf '[%s]' \"P\"", "[P]"},
      {"inside single quotes", "printf '[%s]' 'P'", "[P]"},
      {"inside a word", "printf '[%s]' pre\"x\"P'y'post", "[prexPypost]"},
      {"twice in double quotes", "printf '[%s]' \"P:P\"", "[P:P]"},
      {"command substitution", "printf '[%s]' \"$(printf %s P)\"", "[P]"},
      {"command substitution in double quotes", "printf '[%s]' \"$(printf %s \"P\")\"", "[P]"},
      {"backquotes", "printf '[%s]' \"`printf %s P`\"", "[P]"},
      {"backquotes with double quotes", "x=`printf %s \"P\"`; printf '[%s]' \"$x\"", "[P]"},
      {"after a comment's quote", "printf '[%s]' P # it's P\nprintf '[%s]' P", "[P][P]"},
      {"after a backslash", "printf '[%s]' \\P", "[\\P]"},
      {"after a backslash in double quotes", "printf '[%s]' \"\\P\"", "[\\P]"},
  };
  TempDir dir;
  for (const char* path : kHostilePaths) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", path " + path);
      std::string expected = c.expected;
      for (size_t p = expected.find("P"); p != std::string::npos;
           p = expected.find("P", p + std::string(path).size()))
        expected.replace(p, 1, path);
      const std::string command = str(shellCommand(SString(withPath(c.command, path).c_str())));
      EXPECT_EQ(runShell(command, dir.path()), expected) << command;
      EXPECT_NE(access((dir / "X").c_str(), F_OK), 0) << "a command in the path ran";
    }
  }
}

TEST(ShellEscapeTest, PlainPathsStayReadable) {
  // Outside quotes a path of plain characters needs none; texts without stand-ins are kept.
  const SString path("/var/tmp/twjAB12/lib-1.0_x+y,z:@%.jar");
  EXPECT_EQ(str(shellCommand(SString("java -classpath ") + literalPath(path) + " Main")),
            "java -classpath /var/tmp/twjAB12/lib-1.0_x+y,z:@%.jar Main");
  EXPECT_EQ(str(shellCommand(SString("java -cp ") + literalPath(SString("/a b")))),
            "java -cp \"/a b\"");
  EXPECT_EQ(str(shellCommand(SString("echo 'it''s' \"$HOME\" \x01zz\x02"))),
            "echo 'it''s' \"$HOME\" \x01zz\x02");
  EXPECT_EQ(str(literalPath(SString())), "");
}

TEST(ShellEscapeTest, PathsAsTheyAreForPlacesWithoutAShell) {
  const SString path("/a b/$x\"y");
  EXPECT_EQ(str(withPathsAsTheyAre(SString("cp=") + literalPath(path) + ":" + literalPath(path))),
            "cp=/a b/$x\"y:/a b/$x\"y");
  // A stand-in holds no macro delimiter, quote, blank, comma or parenthesis.
  const std::string standIn = str(literalPath(SString(kHostilePaths[0])));
  EXPECT_EQ(standIn.find_first_of("%@#\"' ,()\\$`"), std::string::npos) << standIn;
}

}  // namespace
