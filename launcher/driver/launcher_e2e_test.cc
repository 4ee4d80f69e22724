// Runs the built launcher as a real process and checks what it prints, logs and returns.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive_format.h"
#include "platform/platform_impl.h"
#include "support/scoped_env.h"
#include "support/scratch_directory.h"
#include "support/temporary_entries.h"
#include "support/test_process.h"
#include "support/test_text.h"

using test_support::environmentWith;
using test_support::ProcessResult;
using test_support::runProcess;

namespace {

// Starts the built launcher as a child process and compares its console output, exit status and
// log files with texts looked up in the same message catalog. The Driver fixture gives each test a
// scratch directory that serves as working directory and TMPDIR; a test writes its input files
// there, runs the launcher and reads the log back. Later tests make installers by putting an
// archive behind the launcher's bytes, with the pack tool or by hand. One test outside the fixture
// reads the binary's dynamic dependencies instead of running it.
const std::string kLauncher = LAUNCHER_BINARY;
const std::string kLauncherPack = LAUNCHER_PACK;

// The catalog text for an identifier in the language that this LANG value selects (null:
// LANG unset), as the launcher itself would look it up.
std::string messageUnder(const char* lang, MessageIdentifier id) {
  // The guard lives until the function returns, so the lookup on the next line still runs under
  // lang.
  test_support::ScopedEnv language("LANG", lang);
  // The text is copied into the returned std::string before the temporary it points into is
  // destroyed.
  return PlatformImpl::getMessageText(id).c_str();
}

// The fixture also starts the launcher with LANG=C, so these texts match what the child process
// prints.
std::string english(MessageIdentifier id) { return messageUnder("C", id); }

// What a normal run of a launcher without instructions says.
std::string noInstructions(const std::string& launcher) {
  // Pass the path as the launcher resolves it, not as it was typed: after a start as "./launcher"
  // the message names the working directory followed by "/./launcher".
  return "This installer carries no instructions: " + launcher +
         " is incomplete or damaged. Download it again.";
}

// GoogleTest constructs a new fixture object for every test, so scratch files and changes to m_env
// do not carry over from one test to the next.
class Driver : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = m_scratch.path();
    // LANG=C keeps the child's messages equal to english(). TMPDIR points into the scratch
    // directory, so a temporary entry left behind by the launcher can be found in m_dir.
    m_env = environmentWith({{"LANG", "C"}, {"TMPDIR", m_dir.c_str()}});
  }
  // Passes the full launcher path as argv[0] and uses m_dir as working directory. Tests that need
  // another argv[0], executable or directory call runProcess themselves.
  ProcessResult run(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {kLauncher};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProcess(kLauncher, argv, m_env, m_dir);
  }
  std::string file(const std::string& name, const std::string& text) {
    return m_scratch.write(name, text);
  }
  std::string path(const std::string& name) { return m_scratch.path(name); }
  static std::string read(const std::string& p) { return test_support::readFile(p); }
  test_support::ScratchDirectory m_scratch{"launcher_e2e_"};
  std::string m_dir;
  // Tests replace this before calling run() when the child needs another language, locale or PATH.
  std::vector<std::string> m_env;
};

// Options act in the order given: "-tw:silent" before "-tw:version" suppresses the version line,
// while after it the line is already out. Every case ends with status 0 and does not go on to the
// normal run.
TEST_F(Driver, OptionsThatEndTheRunEarly) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {"version", {"-tw:version"}, "2.1\n"},
      {"silent before version", {"-tw:silent", "-tw:version"}, ""},
      {"silent after version", {"-tw:version", "-tw:silent"}, "2.1\n"},
      {"log takes the next option as its value", {"-tw:log", "-tw:silent", "-tw:version"},
       "2.1\n"},
      {"tempdir and javahome without value are ignored",
       {"-tw:version", "-tw:javahome", "-tw:tempdir"}, "2.1\n"},
      {"orig without value is shown", {"-tw:version", "-tw:orig"},
       "2.1\nMissing original launcher file name.\n"},
      {"pass-through arguments and console anywhere",
       {"-Dsome.property=1", "-tw:javaconsole", "plain", "-tw:version", "-TW:VERSION"}, "2.1\n"},
      {"version twice", {"-tw:version", "-tw:version"}, "2.1\n2.1\n"},
      {"input file name missing", {"-tw:in"}, english(MSG_INPUT_FILE_NAME_MISSING) + "\n"},
  };
  for (const Case& c : cases) {
    ProcessResult r = run(c.args);
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(r.status, 0) << c.name;
  }
  // In one case "-tw:log" took "-tw:silent" as its file name. That run had nothing to log, so no
  // file of that name may exist; stat returns nonzero for a missing file.
  struct stat info;
  EXPECT_NE(stat((m_dir + "/-tw:silent").c_str(), &info), 0) << "nothing was logged";
}

TEST_F(Driver, MissingLogFileNameInTheLanguageOfLang) {
  // Covers a language with region and encoding, with region only, on its own, a name for the
  // default locale, an unknown language, and null for an unset LANG.
  const char* langs[] = {"de_DE.ISO8859-1", "pt_BR", "zh_TW.BIG5", "ja", "POSIX", "xx_YY",
                         nullptr};
  for (const char* lang : langs) {
    // The child must get the same LANG value that messageUnder uses below, or the two lookups
    // would differ.
    m_env = environmentWith({{"LANG", lang}, {"TMPDIR", m_dir.c_str()}});
    ProcessResult r = run({"-tw:version", "-tw:log"});
    std::string expected = messageUnder(lang, MSG_LOG_FILE_NAME_MISSING);
    // Streaming a null character pointer is undefined behaviour, so the unset case needs a
    // printable name.
    const char* name = lang ? lang : "(unset)";
    // If the catalog gave an empty text to both sides, the comparison below would still pass; this
    // check rules that out.
    EXPECT_FALSE(expected.empty()) << name;
    EXPECT_EQ(r.out, "2.1\n" + expected + "\n") << name;
    EXPECT_EQ(r.status, 0) << name;
  }
  // The loop would also pass if every language fell back to English, so one translation is
  // compared with the English text.
  EXPECT_NE(messageUnder("de_DE.ISO8859-1", MSG_LOG_FILE_NAME_MISSING),
            english(MSG_LOG_FILE_NAME_MISSING))
      << "the languages really differ";
}

TEST_F(Driver, MissingInputFileIsReportedTwiceAndLoggedOnce) {
  std::string log = path("run.log");
  std::string missing = m_dir + "/no-such-input.tag";
  // "-tw:log" stands before "-tw:in" so that the log file is already set when opening the input
  // file fails.
  ProcessResult r = run({"-tw:log", log, "-tw:in", missing});
  std::string cannotOpen = english(MSG_CANNOT_OPEN_INPUT_FILE);
  // The first console message joins the "cannot load" text and the reason without a separator; the
  // second is the reason alone. Only the reason reaches the log.
  EXPECT_EQ(r.out, english(MSG_CANNOT_LOAD_INPUT_FILE) + cannotOpen + "\n" + cannotOpen + "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read(log), "------------------\nERROR: " + cannotOpen + "\n");
}

TEST_F(Driver, InputFileThatCannotBeReadEndsTheRun) {
  // A directory opens as a file, but every read of it fails.
  ProcessResult r = run({"-tw:in", m_dir});
  std::string error = "Unable to read tag file.";
  // Same pattern as for a missing file: the reason once behind the catalog text, then once by
  // itself.
  EXPECT_EQ(r.out, english(MSG_CANNOT_LOAD_INPUT_FILE) + error + "\n" + error + "\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(Driver, EachProcessWritesOneSeparator) {
  std::string log = path("shared.log");
  for (int i = 0; i < 2; ++i) {
    // The empty input file name cannot be opened, which gives each run one error to log.
    // "-tw:silent" keeps that error off the console but not out of the log.
    ProcessResult r = run({"-tw:silent", "-tw:log", log, "-tw:in", ""});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
  }
  std::string line = "ERROR: " + english(MSG_CANNOT_OPEN_INPUT_FILE) + "\n";
  // The second process appends to the log of the first and puts its own separator before its line,
  // so the pair appears twice.
  EXPECT_EQ(read(log), "------------------\n" + line + "------------------\n" + line);
}

TEST_F(Driver, StartedThroughPath) {
  // Splits at the last slash: "/b/launcher" gives the directory "/b" and the name "launcher".
  std::string binDir = kLauncher.substr(0, kLauncher.rfind('/'));
  std::string name = kLauncher.substr(kLauncher.rfind('/') + 1);
  // PATH holds only the launcher's directory, so the bare name can be resolved to no other
  // executable.
  m_env = environmentWith({{"LANG", "C"}, {"TMPDIR", m_dir.c_str()}, {"PATH", binDir.c_str()}});
  // The working directory holds no launcher: the normal run opens its own executable only
  // if the bare name was resolved along PATH.
  ProcessResult r = runProcess(kLauncher, {name}, m_env, m_dir);
  // argv[0] was the bare name, yet the message must show the full path. That proves which file was
  // opened.
  EXPECT_EQ(r.out, noInstructions(kLauncher) + "\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(Driver, NormalRunOfALauncherWithoutArchive) {
  // An executable without archive is an installer whose download lost its end.
  std::string log = path("damaged.log");
  ProcessResult plain = run({"-tw:log", log});
  EXPECT_EQ(plain.out, noInstructions(kLauncher) + "\n");
  EXPECT_EQ(plain.status, 1);
  EXPECT_EQ(read(log), "------------------\nERROR: " + noInstructions(kLauncher) + "\n");
  // "-tw:log" is the last argument here and so has no value. Its message comes first, then the
  // normal run reports the missing instructions.
  ProcessResult noLog = run({"-Dx=1", "-tw:log"});
  EXPECT_EQ(noLog.out, english(MSG_LOG_FILE_NAME_MISSING) + "\n" + noInstructions(kLauncher) +
                           "\n")
      << "the run goes on without a log file";
  EXPECT_EQ(noLog.status, 1);
}

TEST_F(Driver, DeepWorkingDirectory) {
  // The launcher is started as "./launcher" from a directory deeper than 1024 bytes; it
  // must still find (and open) its own executable there.
  std::string deep = m_dir;
  // Each level adds a slash and 120 characters, so ten levels add 1210 bytes, which exceeds 1024
  // whatever the length of m_dir.
  std::string segment(120, 'd');
  for (int i = 0; i < 10; ++i) {
    deep += "/" + segment;
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
  }
  ASSERT_GT(deep.size(), 1024u);
  std::string link = deep + "/launcher";
  // The link gives the launcher a name inside the deep directory without copying the binary.
  ASSERT_EQ(symlink(kLauncher.c_str(), link.c_str()), 0);
  std::string log = path("deep.log");
  // argv[0] is relative, so the launcher has to join it to its long working directory itself to
  // find its executable.
  ProcessResult r = runProcess(kLauncher, {"./launcher", "-tw:log", log}, m_env, deep);
  EXPECT_EQ(r.status, 1);
  // The console cuts a long message; the log holds it whole, naming the file that was opened.
  EXPECT_EQ(read(log), "------------------\nERROR: " + noInstructions(deep + "/./launcher") + "\n");
}

// Each input file ends with a LOGFILE line and no "-tw:log" is given, so everything in the log was
// written after the input file had been read.
TEST_F(Driver, InputFileActions) {
  std::string invalid = english(MSG_INVALID_ACTION);
  std::string verifyMissing =
      "ERROR: TO execute the VERIFY_JVM action, you must also provide values in the input "
      "file for VERIFY_JVM_FILE and VERIFY_JVM_HOME.\n";
  // An unknown action fails with status 1, two console messages and one log line. The JVM actions
  // without their values end with status 0 and an empty console; VERIFY_JVM logs the reason,
  // INSTALL_JVM logs nothing.
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> after;  // arguments behind the input file
    std::string out;
    int status;
    std::string logTail;  // the lines logged after the switch to the input file's log
  } cases[] = {
      {"run instructions without scripts", "ACTION: RUN_INSTRUCTIONS\n", {},
       noInstructions(kLauncher) + "\n", 1, "ERROR: " + noInstructions(kLauncher) + "\n"},
      {"a later version suppresses the run", "ACTION: RUN_INSTRUCTIONS\n", {"-tw:version"},
       "2.1\n", 0, ""},
      {"unknown action is shown twice", "ACTION: DANCE\n", {}, invalid + "DANCE\n" +
       invalid + "DANCE\n", 1, "ERROR: " + invalid + "DANCE\n"},
      {"empty action", "SHOW_PROGRESS: 0\n", {}, invalid + "\n" + invalid + "\n", 1,
       "ERROR: " + invalid + "\n"},
      {"verify without its values", "ACTION: VERIFY_JVM\nVERIFY_JVM_FILE: x\n", {}, "", 0,
       verifyMissing},
      {"install without its values", "ACTION: INSTALL_JVM\nINSTALL_JVM_EXE: x\n", {}, "", 0,
       ""},
  };
  for (const Case& c : cases) {
    std::string log = path("actions.log");
    // The cases share one log name and the launcher appends, so text from the previous case would
    // remain without this. In the first pass there is no file to remove, which does no harm.
    remove(log.c_str());
    std::string input = file("actions.tag", c.input + "LOGFILE: " + log + "\n");
    std::vector<std::string> args = {"-tw:in", input};
    // Options behind the input file can still change the run: "-tw:version" there prints the
    // version and cancels the requested action.
    args.insert(args.end(), c.after.begin(), c.after.end());
    ProcessResult r = run(args);
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.status, c.status) << c.name;
    // An empty logTail also means no separator, because the separator comes only with the first
    // logged line.
    EXPECT_EQ(read(log), c.logTail.empty() ? "" : "------------------\n" + c.logTail) << c.name;
  }
}

TEST_F(Driver, TitleInTheEncodingOfTheUsersLocale) {
  // "\u00e9" in a title is one wide character; the console shows it in the encoding of the
  // locale that the environment selects, and as its byte where the locale has no form for it.
  std::string input = file("title.tag", "UI_TITLE: Caf\\u00e9 \\u20ac\nACTION: RUN_INSTRUCTIONS\n");
  // U+00E9 is C3 A9 in UTF-8 and fits into the single byte E9. U+20AC is E2 82 AC in UTF-8 and is
  // too large for one byte, so it becomes a question mark.
  struct Case {
    const char* name;
    const char* lcAll;
    std::string title;
  } cases[] = {
      {"UTF-8 locale", "C.UTF-8", "Caf\xC3\xA9 \xE2\x82\xAC"},
      {"C locale", "C", "Caf\xE9 ?"},
      {"locale that is not installed", "xx_YY.UTF-8", "Caf\xE9 ?"},
  };
  for (const Case& c : cases) {
    // LC_ALL overrides the other locale variables and so decides the character encoding, while
    // LANG=C keeps the message language English.
    m_env = environmentWith({{"LANG", "C"}, {"LC_ALL", c.lcAll}, {"TMPDIR", m_dir.c_str()}});
    ProcessResult r = run({"-tw:in", input});
    // Compares the first output line only; the message about missing instructions follows it.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.title) << c.name;
    // The bare launcher carries no script: the run then ends as a damaged installer.
    EXPECT_EQ(r.status, 1) << c.name << ": " << r.out;
  }
}

TEST_F(Driver, InputFileNameInQuotesAndItsLogFile) {
  std::string earlier = path("earlier.log");
  std::string input = file("plain.tag", "ACTION: DANCE\n");
  // The quotes are part of the argument itself. The launcher has to drop them to open the file but
  // logs the name with them.
  std::string quoted = "\"" + input + "\"";
  ProcessResult r = run({"-tw:log", earlier, "-tw:in", quoted});
  EXPECT_EQ(r.status, 1);
  // The unknown action DANCE fails later, but its error is missing here because logging had ended
  // by then.
  EXPECT_EQ(read(earlier), "------------------\nLoading input file " + quoted + "\n")
      << "the name is logged as given; the input file without LOGFILE ends the logging";
}

TEST_F(Driver, InputFileSyntaxErrorGetsContext) {
  std::string log = path("syntax.log");
  std::string input = file("broken.tag", "ACTION: SEARCH\nno colon here\n");
  ProcessResult r = run({"-tw:log", log, "-tw:in", input});
  std::string error = "Syntax error in " + input +
                      " at line 2 ==> Missing colon at the end of the tag name.";
  EXPECT_EQ(r.out, english(MSG_CANNOT_LOAD_INPUT_FILE) + error + "\n" + error + "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read(log), "------------------\nLoading input file " + input + "\nERROR: " +
                           error + "\nERROR: " + error + "\n")
      << "the tag file logs its syntax error, the driver logs the failure";
}

TEST_F(Driver, InstructionErrorsNameTheLine) {
  std::string script = file("script.tag", "INSTRUCTIONS:\n  SET N1 = 1\n  GOTO nowhere\n/:\n");
  std::string input = file("run.tag", "ACTION: RUN_INSTRUCTIONS\nINSTRUCTIONS: " + script + "\n");
  ProcessResult r = run({"-tw:in", input});
  EXPECT_EQ(r.out, "Error in instructions. Label not found (nowhere) Line number (2)\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(Driver, ExtractWritesTheInputFile) {
  ProcessResult r = run({"-tw:extract"});
  EXPECT_EQ(r.status, 0) << r.out;
  // The bare launcher has no archive, yet extraction still writes input.tag with its action into
  // the working directory.
  std::string written = read(m_dir + "/input.tag");
  EXPECT_NE(written.find("ACTION:  RUN_INSTRUCTIONS\n"), std::string::npos) << written;
}

TEST_F(Driver, ArchiveIsLoadedOncePerProcess) {
  // An installer whose embedded script fails at its first line.
  std::string script = file("embedded.tag", "INSTRUCTIONS:\n  GOTO nowhere\n/:\n");
  std::string installer = path("installer");
  // The last argument gives the packed file's type, its id 1 and its path.
  ProcessResult pack = runProcess(
      kLauncherPack, {kLauncherPack, "create", "-o", installer, kLauncher, "instructions:1:" + script},
      m_env);
  ASSERT_EQ(pack.status, 0) << pack.out << pack.err;
  const std::string failure = "Error in instructions. Label not found (nowhere) Line number (1)\n";

  ProcessResult normal = runProcess(installer, {installer}, m_env, m_dir);
  EXPECT_EQ(normal.out, failure) << "the normal run executes the embedded script";
  EXPECT_EQ(normal.status, 1);

  // A separate directory keeps the extracted files apart from the sources and becomes the working
  // directory of the last run.
  std::string extracted = m_dir + "/extracted";
  ASSERT_EQ(mkdir(extracted.c_str(), 0755), 0);
  std::string noScripts = file("no-scripts.tag", "ACTION: RUN_INSTRUCTIONS\n");
  // "-tw:extract" loads the archive without tag files and sets m_loaded. The later load for
  // RUN_INSTRUCTIONS then returns before building scripts, and no-scripts.tag names none either.
  ProcessResult both = runProcess(installer, {installer, "-tw:extract", "-tw:in", noScripts},
                                  m_env, extracted);
  EXPECT_EQ(both.status, 0) << both.out
                            << "\nafter -tw:extract the archive counts as loaded without its "
                               "tag files, so there is no script to run";

  // "input.tag" is relative and is found because this run starts in the directory where the
  // extraction wrote it.
  ProcessResult again = runProcess(installer, {installer, "-tw:in", "input.tag"}, m_env, extracted);
  EXPECT_EQ(again.out, failure) << "the extracted set runs the extracted script";
  EXPECT_EQ(again.status, 1);
}

#if defined(__SANITIZE_ADDRESS__)
#define LAUNCHER_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// __has_feature is tested in a nested condition because a preprocessor without it could not parse
// the call, even behind a defined() check on the same line.
#define LAUNCHER_TEST_SANITIZED 1
#endif
#endif

TEST(LauncherBinary, NeedsOnlyTheLanguageRuntimes) {
#ifdef LAUNCHER_TEST_SANITIZED
  GTEST_SKIP() << "a sanitized build links the sanitizer runtime";
#endif
  ProcessResult r = runProcess("/usr/bin/readelf", {"readelf", "-d", kLauncher}, {});
  // 127 is the customary status for a program that could not be started.
  if (r.status == 127) GTEST_SKIP() << "readelf is not installed";
  ASSERT_EQ(r.status, 0) << r.err;
  // The C library only: the C++ runtime is linked in, so that an installer starts where
  // libstdc++ is older or missing. The dynamic loader (ld-linux...) belongs to the C library;
  // no threads library, nothing else.
  const std::vector<std::string> allowed = {"libc.so.6", "libm.so.6"};
  std::istringstream lines(r.out);
  std::string line;
  int needed = 0;
  while (std::getline(lines, line)) {
    if (line.find("(NEEDED)") == std::string::npos) continue;
    // Takes the name between the brackets: "Shared library: [libc.so.6]" becomes "libc.so.6]" here
    // and "libc.so.6" on the next line.
    std::string library = line.substr(line.find('[') + 1);
    library = library.substr(0, library.find(']'));
    // Only the first eight characters are compared, because the rest of the loader's name depends
    // on the architecture.
    bool ok = library.compare(0, 8, "ld-linux") == 0;
    for (const std::string& a : allowed) ok = ok || a == library;
    EXPECT_TRUE(ok) << library;
    ++needed;
  }
  // Without this check, output in which no NEEDED line is recognised would pass unnoticed.
  EXPECT_GT(needed, 0) << r.out;
}

// A free function, because the protected Driver::read cannot be called from the function below.
std::string fileBytes(const std::string& p) { return test_support::readFile(p); }

// The launcher followed by an archive of an instructions file that starts the embedded
// launcher, and that embedded launcher under the given name (written here byte by byte, so
// that names launcher-pack refuses can be stored).
std::string installerWithEmbeddedLauncher(const std::string& embedded, const std::string& name) {
  namespace format = ArchiveFormat;
  std::string bytes = fileBytes(kLauncher);
  // The number is the fileId of the embedded launcher entry below; the two must stay equal.
  const std::string script = "INSTRUCTIONS:\n  EXECUTE_LAUNCHER 1\n/:\n";
  // Offsets count from the start of the whole file, so each is taken just before its content is
  // appended. As 32-bit signed values they need a file below 2 GiB.
  const auto scriptOffset = static_cast<std::int32_t>(bytes.size());
  bytes += script;
  const auto embeddedOffset = static_cast<std::int32_t>(bytes.size());
  bytes += embedded;
  const auto indexOffset = static_cast<std::int32_t>(bytes.size());
  // The count must equal the number of index entries appended after it.
  format::appendFileCount(bytes, 2);
  format::IndexEntry instructions;
  instructions.fileType = FILE_TYPE_INSTRUCTIONS;
  instructions.fileId = 0;
  instructions.length = static_cast<std::int32_t>(script.size());
  instructions.offset = scriptOffset;
  instructions.name = "instructions.tag";
  format::appendIndexEntry(bytes, instructions);
  format::IndexEntry embeddedLauncher;
  embeddedLauncher.fileType = FILE_TYPE_EMBEDDED_LAUNCHER;
  embeddedLauncher.fileId = 1;
  embeddedLauncher.length = static_cast<std::int32_t>(embedded.size());
  embeddedLauncher.offset = embeddedOffset;
  embeddedLauncher.name = name;
  format::appendIndexEntry(bytes, embeddedLauncher);
  // The trailer must come last, because the loader finds the index through the final bytes of the
  // file.
  format::appendTrailer(bytes, indexOffset);
  return bytes;
}

TEST_F(Driver, FailedExtractionOfAnEmbeddedLauncherLeavesNoTemporaryEntry) {
  // The extraction refuses the name after the directory for the embedded launcher exists;
  // the failing run still removes that directory.
  std::string installer = path("installer");
  {
    // The inner block closes the stream before the start: this writes out buffered bytes, and
    // Linux refuses to execute a file that is still open for writing.
    std::ofstream out(installer, std::ios::binary);
    out << installerWithEmbeddedLauncher(fileBytes(kLauncher), "../escape");
  }
  // A file created through a stream has no execute permission.
  ASSERT_EQ(chmod(installer.c_str(), 0755), 0);
  ProcessResult r = runProcess(installer, {installer}, m_env, m_dir);
  EXPECT_EQ(r.out, "Invalid file name in file index: \"../escape\".\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(test_support::temporaryEntries(m_dir), std::vector<std::string>());
  // Temporary directories are created in m_dir through TMPDIR, so "../escape" seen from one of
  // them would be m_dir/escape.
  EXPECT_NE(access((m_dir + "/escape").c_str(), F_OK), 0) << "nothing written outside";
}

}  // namespace
