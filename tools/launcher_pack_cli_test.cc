// The launcher-pack executable as installer authors run it: commands, help, exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "archive/archive_test_fixture.h"
#include "support/scratch_directory.h"
#include "test_jar.h"

extern char** environ;

namespace {

using archive_test::Bytes;
using archive_test::exists;
using archive_test::permissions;
using archive_test::readFile;
using archive_test::writeFile;
using test_support::ScratchDirectory;

// status is the exit code, or -1 when the program could not be started or was ended by a signal.
// No exit code is -1, so such a run fails every comparison with 0, 1 or 2.
struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

// Each test gets its own scratch directory for inputs, outputs and the captured streams. Every run
// overwrites the files "stdout" and "stderr" there, so a test must not use these names for its own
// files and reads the results from ToolRun.
class LauncherPackCliTest : public ::testing::Test {
 protected:
  // Runs launcher-pack with the arguments and waits for it.
  ToolRun run(const std::vector<std::string>& arguments) {
    std::string outPath = dir.path("stdout");
    std::string errPath = dir.path("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sends the child's descriptors 1 and 2 to files. Unlike pipes, files do not fill up, so the
    // child cannot block on long output while this process sits in waitpid.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<std::string> all = {LAUNCHER_PACK};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // posix_spawn wants char pointers that are not const and a null at the end. They point into
    // the strings of all, which must therefore stay unchanged until the child has been started;
    // the first one, the program's path, becomes argv[0].
    for (std::string& a : all) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t pid = 0;
    ToolRun result{-1, "", ""};
    if (posix_spawn(&pid, LAUNCHER_PACK, &actions, nullptr, argv.data(), environ) == 0) {
      int status = 0;
      if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
  }

  // Returns the full path, ready for a command line. The same name gives the same path again,
  // which the loops below use to replace a file between cases.
  std::string input(const std::string& name, const std::string& content) {
    writeFile(dir.path(name), content);
    return dir.path(name);
  }

  ScratchDirectory dir{"archive-test-"};
};

// Help is a success: status 0, text on stdout with the usage line at position 0, and nothing on
// stderr. "help create" and "create --help" lead to the same text, as main rewrites the one into
// the other.
TEST_F(LauncherPackCliTest, EveryCommandExplainsItself) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* usage;
  } cases[] = {
      {"main", {"--help"}, "Usage: launcher-pack COMMAND"},
      {"main short", {"-h"}, "Usage: launcher-pack COMMAND"},
      {"help", {"help"}, "Usage: launcher-pack COMMAND"},
      {"create", {"create", "--help"}, "Usage: launcher-pack create -o OUTPUT [LAUNCHER]"},
      {"help create", {"help", "create"}, "Usage: launcher-pack create"},
      {"list", {"list", "-h"}, "Usage: launcher-pack list [--raw] ARCHIVE"},
      {"check", {"check", "--help"}, "Usage: launcher-pack check [--strict] ARCHIVE"},
  };
  for (const Case& c : cases) {
    ToolRun r = run(c.arguments);
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(r.out.find(c.usage), 0u) << c.name << ": " << r.out;
    EXPECT_EQ(r.err, "") << c.name;
  }
  ToolRun create = run({"create", "--help"});
  // These are the names a user types in TYPE:ID:PATH. The checksum list is not among them, since
  // createArchive refuses a member of that type.
  for (const char* type : {"instructions", "jvm", "launch-script", "classpath-jar", "jvm-installer",
                           "verify-jar", "application-archive", "embedded-launcher"}) {
    EXPECT_NE(create.out.find(type), std::string::npos) << type;
  }
}

TEST_F(LauncherPackCliTest, WrongCommandLinesExitWithTwo) {
  std::string launcher = input("launcher", "L");
  // In the "bad file" case "jar:1:x" follows the launcher. As the first argument it would be taken
  // for a launcher path, and no message about its type would appear.
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {"no command", {}, "no command given"},
      {"unknown command", {"pack"}, "unknown command \"pack\""},
      {"no output", {"create", launcher}, "no output file given"},
      // The missing option is what is reported, whatever else the command line holds.
      {"no output, with files", {"create", launcher, "instructions:1:" + launcher},
       "no output file given"},
      {"no output, only files", {"create", "jvm:1:x", "jar:1:x"}, "no output file given"},
      {"-o without a value", {"create", launcher, "-o"}, "-o needs a file name"},
      {"unknown option", {"create", "--verbose"}, "unknown option --verbose"},
      {"bad file",
       {"create", "-o", dir.path("out"), launcher, "jar:1:x"},
       "unknown file type \"jar\""},
      {"list without archive", {"list"}, "expected exactly one archive"},
      {"check with two", {"check", "a", "b"}, "expected exactly one archive"},
  };
  for (const Case& c : cases) {
    ToolRun r = run(c.arguments);
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find("--help"), std::string::npos) << c.name;
  }
  EXPECT_FALSE(exists(dir.path("out")));
}

TEST_F(LauncherPackCliTest, CreatesListsAndChecksAnInstaller) {
  // These sizes return in the listing: the launcher has 10 + 14 = 24 bytes and the script 14 + 16
  // + 3 = 33, so the script starts at offset 24 and the jar at 24 + 33 = 57.
  std::string launcher = input("launcher", "#!/bin/sh\necho launcher\n");
  std::string script = input("install.tag", "INSTRUCTIONS:\n  INITIALIZE_UI\n/:\n");
  std::string jar = input("app.jar", std::string(1000, 'j'));
  std::string output = dir.path("installer");
  ToolRun created = run({"create", "-o", output, "--no-checksums", launcher,
                         "instructions:1:" + script, "3:2:" + jar});
  EXPECT_EQ(created.status, 0) << created.err;
  // create warns as check does.
  const std::string notAZip =
      "entry 2 (\"app.jar\"): not a readable zip archive (Not a zip archive): Java cannot load "
      "classes from it";
  EXPECT_EQ(created.out, "");
  // A thousand times the letter j is no zip, which brings a warning but does not stop create.
  // Messages count entries from 1, so the jar is entry 2, while the rows of list count from 0.
  EXPECT_EQ(created.err, "launcher-pack: warning: " + notAZip + "\n");
  // Needs a umask that leaves the execute bits, such as 022: the mode is then 0777 & ~022 = 0755,
  // and 0755 & 0111 = 0111.
  EXPECT_EQ(permissions(output) & 0111, 0111u);

  ToolRun listed = run({"list", "--raw", output});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out,
            "file type: 0\n  file id: 1\n  length: 33\n  offset: 24\n  file name: install.tag\n"
            "file type: 3\n  file id: 2\n  length: 1000\n  offset: 57\n  file name: app.jar\n");

  ToolRun checked = run({"check", output});
  EXPECT_EQ(checked.status, 0) << checked.err;
  EXPECT_EQ(checked.out, output + ": ok, 2 embedded files, no checksums, 1 warning\n");
  EXPECT_EQ(checked.err, "launcher-pack: " + output + ": warning: " + notAZip + "\n");
}

// By default: a checksum list, rows in the list, and the launcher beside the tool.
TEST_F(LauncherPackCliTest, ListsRowsWithTheirChecksumState) {
  std::string script = input("install.tag", "INSTRUCTIONS:\n  INITIALIZE_UI\n/:\n");
  std::string jar = input("app.jar", std::string(1000, 'j'));
  // No member is a JVM description, so create adds no verify.jar and the rows are the two files
  // and, by default, the checksum list in last place. Its 48 bytes are what checksumListSize gives
  // for two files.
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string rows;
  } cases[] = {
      {"with checksums",
       {},
       "0    instructions                  1         33  yes        install.tag\n"
       "1    classpath-jar                 2       1000  yes        app.jar\n"
       "2    checksums                    -1         48  (the list) checksums\n"
       "checksums: yes (CRC-32C; \"launcher-pack check\" verifies them)\n"},
      {"without",
       {"--no-checksums"},
       "0    instructions                  1         33  -          install.tag\n"
       "1    classpath-jar                 2       1000  -          app.jar\n"
       "checksums: none (the launcher cannot tell a damaged copy)\n"},
  };
  for (const Case& c : cases) {
    std::string output = dir.path(std::string("installer ") + c.name);
    std::vector<std::string> arguments = {"create", "-o", output};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back("instructions:1:" + script);
    arguments.push_back("3:2:" + jar);
    ToolRun created = run(arguments);
    // The comparisons below mean nothing without an archive, hence ASSERT. create still warns on
    // stderr that app.jar is no zip, and the status stays 0.
    ASSERT_EQ(created.status, 0) << c.name << ": " << created.err;
    // No launcher given: the one beside launcher-pack, byte for byte.
    EXPECT_EQ(readFile(output).substr(0, readFile(LAUNCHER_BINARY).size()),
              readFile(LAUNCHER_BINARY))
        << c.name;
    ToolRun listed = run({"list", output});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out,
              "#    type                         id       size  checksum   name\n" + c.rows)
        << c.name;
  }
}

TEST_F(LauncherPackCliTest, InputsNearTheFormatsLimitGetItsOwnMessage) {
  // Sparse members: only their sizes count, no byte is written. The first fits 31 bits, the
  // archive it would make does not; the others are too large for a 32-bit file offset, which
  // the tools of the 32-bit build examine too.
  const std::string launcher = input("launcher", "L");
  // In order: 2147482647, which leaves 1000 bytes below the limit; 2 to the power of 31, one above
  // the largest signed 32-bit number; and 2 to the power of 32 plus 5, which would pass for a
  // 5-byte file if its size were cut to 32 bits. The member is a JVM description, so the
  // verify.jar that create adds when it finds one also counts towards those 1000 bytes.
  const long long sizes[] = {2147483647LL - 1000, 2147483648LL, 4294967296LL + 5};
  std::vector<std::string> messages;
  for (long long size : sizes) {
    SCOPED_TRACE(size);
    const std::string member = dir.path("big");
    ASSERT_EQ(truncate(input("big", "").c_str(), size), 0) << std::strerror(errno);
    ToolRun created = run({"create", "-o", dir.path("out"), launcher, "jvm:1:" + member});
    EXPECT_EQ(created.status, 1);
    // A program whose file offsets have 32 bits gets EOVERFLOW from stat for such a file; that
    // text must not stand in for the tool's own message about the limit.
    EXPECT_EQ(created.err.find(std::strerror(EOVERFLOW)), std::string::npos) << created.err;
    EXPECT_FALSE(exists(dir.path("out")));
    // The same message for each, but for the numbers in it.
    std::string shape;
    // Turns each run of digits into one #, so "2147483700 bytes" and "4294967400 bytes" both
    // become "# bytes" and only the wording is compared.
    for (char c : created.err) {
      if (c < '0' || c > '9') {
        shape += c;
      } else if (shape.empty() || shape.back() != '#') {
        shape += '#';
      }
    }
    messages.push_back(shape);
  }
  EXPECT_EQ(messages[1], messages[0]);
  EXPECT_EQ(messages[2], messages[0]);
}

TEST_F(LauncherPackCliTest, FaultsExitWithOneAndNameTheFault) {
  // Built by hand, because create cannot make it: parsePackMember stores only the last part of a
  // path, so "../x.jar" would go in as "x.jar". The single byte "L" takes the launcher's place,
  // which puts the index at offset 1, the number given to trailer.
  std::string bad =
      input("bad", "L" + Bytes().be32(1).entry(3, 1, 1, 0, "../x.jar").trailer(1).str());
  ToolRun checked = run({"check", bad});
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.out, "");
  EXPECT_EQ(checked.err, "launcher-pack: " + bad +
                             ": entry 1 (\"../x.jar\"): the file name \"../x.jar\" is not a plain "
                             "file name\n");

  std::string plain = input("plain", "no archive here");
  ToolRun listed = run({"list", plain});
  EXPECT_EQ(listed.status, 1);
  EXPECT_NE(listed.err.find("no launcher archive"), std::string::npos) << listed.err;

  // The path does not parse as TYPE:ID:PATH, so it is taken for the launcher. That it does not
  // exist comes out only in createArchive, hence status 1 rather than 2.
  ToolRun missing = run({"create", "-o", dir.path("out"), dir.path("launcher-missing")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            "launcher-pack: " + dir.path("launcher-missing") + ": No such file or directory\n");
  EXPECT_FALSE(exists(dir.path("out")));
}

}  // namespace

namespace {

TEST_F(LauncherPackCliTest, WarningsLeaveTheStatusUnlessStrict) {
  // The script parses, but its GOTO names a label that is not there. That is a warning and no
  // error, so create writes the archive.
  std::string script = input("install.tag", "INSTRUCTIONS:\n  GOTO NOWHERE\n/:\n");
  std::string output = dir.path("installer");
  ToolRun created = run({"create", "-o", output, "instructions:1:" + script});
  ASSERT_EQ(created.status, 0) << created.err;

  ToolRun checked = run({"check", output});
  EXPECT_EQ(checked.status, 0);
  // Two files for one script: the checksum list, added by default, is counted as well.
  EXPECT_EQ(checked.out, output + ": ok, 2 embedded files, checksums verified, 1 warning\n");
  EXPECT_EQ(checked.err, "launcher-pack: " + output +
                             ": warning: entry 1 (\"install.tag\"), instruction line 1: Label "
                             "not found (NOWHERE)\n");
  ToolRun strict = run({"check", "--strict", output});
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(strict.err, checked.err);

  // create --strict writes nothing where check --strict fails.
  std::remove(output.c_str());
  // The archive from above was removed first, so the last check shows that this run wrote nothing.
  // The warning comes before the line that refuses the output, because runCreate prints all
  // warnings ahead of the error text.
  ToolRun strictCreate = run({"create", "--strict", "-o", output, "instructions:1:" + script});
  EXPECT_EQ(strictCreate.status, 1);
  EXPECT_EQ(strictCreate.err, "launcher-pack: warning: entry 1 (\"install.tag\"), instruction "
                              "line 1: Label not found (NOWHERE)\nlauncher-pack: " +
                                  output + ": not written: 1 warning with --strict\n");
  EXPECT_FALSE(exists(output));
}

// What check refuses, create does not write: the same message, about the output.
TEST_F(LauncherPackCliTest, CreateRefusesATagFileThatDoesNotParse) {
  // The closing "/:" line is left out, which is a syntax error and thus a fault, not a warning:
  // create fails even without --strict.
  std::string script = input("install.tag", "INSTRUCTIONS:\n  INITIALIZE_UI\n");
  std::string output = dir.path("installer");
  ToolRun created = run({"create", "-o", output, "instructions:1:" + script});
  EXPECT_EQ(created.status, 1);
  EXPECT_EQ(created.out, "");
  EXPECT_EQ(created.err, "launcher-pack: " + output +
                             ": entry 1 (\"install.tag\"): Syntax error in install.tag at line 1 "
                             "==> Missing /: tag completer.\n");
  EXPECT_FALSE(exists(output));
  // Besides the input there may be only the two files that run captures into, so a leftover of the
  // temporary output would be found under whatever name it has.
  for (const std::string& name : archive_test::listDirectory(dir.path())) {
    EXPECT_TRUE(name == "install.tag" || name == "stdout" || name == "stderr") << name;
  }
}

// The main class at the end of COMMAND is looked for in the class-path jars.
TEST_F(LauncherPackCliTest, StrictCheckFailsForAMainClassInNoJar) {
  std::string script = input("install.tag", "INSTRUCTIONS:\n  INITIALIZE_UI\n/:\n");
  std::string jar = input("app.jar", test_jar::jarWithClasses({"com.example.app.Main"}));
  // Each case completes the class name at the end, giving com.example.app.Main, which is in the
  // jar, or com.example.app.Mian, which is not.
  const std::string command = "COMMAND: exec \"@JVM_HOME@/@JVM_EXE@\" %CP%() com.example.app.";
  struct Case {
    const char* name;
    std::string mainClass;
    int strictStatus;
  } cases[] = {{"the class is in the jar", "Main", 0}, {"a misspelt class", "Mian", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string launch = input("launch.tag", "DESC: App\n" + command + c.mainClass + "\n");
    std::string output = dir.path("installer");
    ToolRun created = run({"create", "-o", output, "instructions:1:" + script,
                           "launch-script:2:" + launch, "classpath-jar:3:" + jar});
    ASSERT_EQ(created.status, 0) << created.err;
    ToolRun strict = run({"check", "--strict", output});
    EXPECT_EQ(strict.status, c.strictStatus) << strict.err;
    // create and check must agree: both silent in the first case, and in the second the same
    // warning, with the archive's name in front only in the output of check.
    if (c.strictStatus == 0) {
      EXPECT_EQ(strict.err, "");
      EXPECT_EQ(created.err, "");
    } else {
      const std::string warning =
          "entry 2 (\"launch.tag\"): the main class com.example.app.Mian of COMMAND is in no "
          "class-path jar (app.jar): the program fails with ClassNotFoundException unless a side "
          "file or ARCHIVE adds the class\n";
      EXPECT_EQ(strict.err, "launcher-pack: " + output + ": warning: " + warning);
      EXPECT_EQ(created.err, "launcher-pack: warning: " + warning);
    }
  }
}

}  // namespace
