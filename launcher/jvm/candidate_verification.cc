#include "jvm/candidate_verification.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "core/launcher_exception.h"
#include "core/text_helpers.h"
#include "jvm/jvm_file.h"
#include "jvm/jvm_match.h"
#include "jvm/jvm_tags.h"
#include "jvm/string_pair.h"
#include "launch/launch_script.h"
#include "platform/platform_impl.h"
#include "tagfile/tag_file.h"

namespace {

const unsigned kMostParallel = 8;
// The console progress of a verification that ran. A home passed over without a probe shows
// nothing at all: no sub-status line, and no dots, which would run into what comes next.
const long kProgressVerified = 6;

// The bytes that no description file can hold in a value: a line ends at them.
bool holdable(const SString& home) {
  for (unsigned i = 0; i < home.length(); ++i) {
    const char c = home[i];
    if (c == '\n' || c == '\r' || c == '\0') return false;
  }
  return true;
}

// The home with those bytes written as escapes, so that its log line stays one line.
SString visible(const SString& home) {
  SString text;
  for (unsigned i = 0; i < home.length(); ++i) {
    const char c = home[i];
    if (c == '\n') {
      text += "\\n";
    } else if (c == '\r') {
      text += "\\r";
    } else if (c == '\0') {
      text += "\\0";
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace

struct CandidateVerification::Item {
  enum State {
    kWaiting,     // not started
    kLogLine,     // a log line, nothing to run
    kPassedOver,  // passed over without a probe; what it logged is held
    kFailed,      // could not be run: error holds why
    kRunning      // its probe was started
  };
  State state = kWaiting;
  SString text;  // the log line, or the candidate's preamble
  LogMessageType type = LOG_INFO;
  const JVMFile* jvm = nullptr;
  SString home;
  bool checkExecutable = true;

  SString heldLog;  // what was logged while it was made ready
  std::unique_ptr<LaunchScript> script;
  StringPairPtrDeque expected;
  int timeLimitSeconds = 0;
  int probe = 0;
  std::exception_ptr error;
};

unsigned CandidateVerification::defaultParallel() {
  const unsigned processors = std::thread::hardware_concurrency();
  return std::max(1u, std::min(processors, kMostParallel));
}

CandidateVerification::CandidateVerification(const SString& classPath, const SString& className,
                                             bool stopAtFirst, unsigned parallel)
    : m_classPath(classPath),
      m_className(className),
      m_stopAtFirst(stopAtFirst),
      m_parallel(parallel != 0 ? parallel : defaultParallel()) {}

CandidateVerification::~CandidateVerification() {}

void CandidateVerification::addLogLine(const SString& text, LogMessageType type) {
  std::unique_ptr<Item> item(new Item);
  item->state = Item::kLogLine;
  item->text = text;
  item->type = type;
  m_items.push_back(std::move(item));
}

void CandidateVerification::addCandidate(const JVMFile& jvm, const SString& home,
                                         const SString& preamble, bool checkExecutable) {
  std::unique_ptr<Item> item(new Item);
  item->jvm = &jvm;
  item->home = home;
  item->text = preamble;
  item->checkExecutable = checkExecutable;
  m_items.push_back(std::move(item));
}

bool CandidateVerification::advance() {
  if (m_decided) return true;
  startWhatMay();
  m_probes.poll(0);
  consumeReady();
  startWhatMay();
  return m_decided;
}

void CandidateVerification::finish() {
  for (;;) {
    startWhatMay();
    consumeReady();
    startWhatMay();
    // Nothing left to wait for: all reported, decided, or the rest never started (the
    // launcher was asked to stop).
    if (m_decided || m_nextComplete == m_nextStart) return;
    // The first one not reported runs (everything before it is reported, and it was started
    // with them): wait for it, reading the others meanwhile.
    m_probes.waitFor(m_items[m_nextComplete]->probe);
  }
}

void CandidateVerification::takeMatches(JVMMatchPtrDeque& matches) {
  for (std::unique_ptr<JVMMatch>& match : m_matches) matches.push_back(match.release());
  m_matches.clear();
}

JVMMatch* CandidateVerification::takeFirstMatch() {
  if (m_matches.empty()) return nullptr;
  JVMMatch* first = m_matches.front().release();
  m_matches.erase(m_matches.begin());
  return first;
}

void CandidateVerification::startWhatMay() {
  // Nothing cancelable starts once the launcher is asked to stop.
  while (!m_decided && !PlatformImpl::m_canceled && m_nextStart < m_items.size() &&
         m_inFlight < m_parallel) {
    start(*m_items[m_nextStart++]);
  }
}

void CandidateVerification::start(Item& item) {
  if (item.state == Item::kLogLine) return;
  // Everything logged on the way waits for the candidate's turn.
  const Launcher::HeldLogLines hold(item.heldLog);
  if (!item.text.empty()) Launcher::logMessage(item.text, LOG_INFO);
  const JVMFile& jvm = *item.jvm;
  const TagFile& tags = jvm.getTagFile();
  const SString exe = tags.getTagValue(jvm_tags::kJvmExe, 0);
  item.state = Item::kPassedOver;
  if (exe.empty() || item.home.empty()) return;
  if (!holdable(item.home)) {
    Launcher::logMessage(SString("Passing over the JVM home ") + visible(item.home) +
                             ": a JVM description file cannot hold a line feed, carriage "
                             "return or zero byte in a path.",
                         LOG_INFO);
    return;
  }
  const SString desc = tags.getTagValue(jvm_tags::kDesc, 0);
  const SString path = jvm.executablePath(item.home);
  if (item.checkExecutable && !PlatformImpl::fileExists(path)) {
    Launcher::logMessage(path + " does not exist", LOG_INFO);
    return;
  }
  if (item.checkExecutable) {
    Launcher::logMessage(SString("Verifying JVM at ") + path + "\n   for JVM: " + desc, LOG_INFO);
  }
  try {
    const SString command =
        jvm.verificationCommand(item.home, m_classPath, m_className, item.expected);
    item.script.reset(new LaunchScript(command, true, false));
    const ChildRunOptions bounds = jvm.verificationBounds();
    item.timeLimitSeconds = bounds.timeLimitSeconds;
    item.script->setRunOptions(bounds);
    LaunchRun run;
    item.script->prepare(jvm, nullptr, false, run);
    ChildRunOptions options = bounds;
    options.environment = &run.shell.environment;
    item.probe = m_probes.start(run.shell.text, run.directory, options);
    item.state = Item::kRunning;
    ++m_inFlight;
  } catch (const LauncherException&) {
    item.state = Item::kFailed;
    item.error = std::current_exception();
  }
}

void CandidateVerification::consumeReady() {
  while (!m_decided && m_nextComplete < m_nextStart) {
    Item& item = *m_items[m_nextComplete];
    if (item.state == Item::kRunning && !m_probes.ended(item.probe)) return;
    ++m_nextComplete;
    complete(item);
    m_items[m_nextComplete - 1].reset();  // its held lines and launch script are done with
  }
}

void CandidateVerification::complete(Item& item) {
  if (item.state == Item::kLogLine) {
    Launcher::logMessage(item.text, item.type);
    return;
  }
  if (item.state == Item::kPassedOver) {
    Launcher::writeLogLines(item.heldLog);
    return;
  }
  const JVMFile& jvm = *item.jvm;
  TagFile& tags = jvm.getTagFile();
  SubStatusWrapper savedSubStatus;
  PlatformImpl::setUISubStatus(UI_SUBSTATUS_VERIFYING, tags.getTagValue(jvm_tags::kDesc, 0));
  Launcher::writeLogLines(item.heldLog);
  if (item.state == Item::kFailed) std::rethrow_exception(item.error);

  --m_inFlight;
  const ProbeOutcome outcome = m_probes.take(item.probe);
  PlatformImpl::advanceUIProgress(outcome.progressSteps);
  // The description keeps the last home tried, as when the candidates ran one by one.
  tags.setTagValue(jvm_tags::kJvmHome, item.home);
  item.script->logOutput(outcome.standardOutput, 0, outcome.standardError, 0, outcome.result);
  bool matches = false;
  if (outcome.result.timedOut || outcome.result.outputExceeded) {
    const SString path = jvm.executablePath(item.home);
    Launcher::logMessage(
        outcome.result.timedOut
            ? catalogMessage(CATALOG_JVM_STOPPED_NO_ANSWER, path,
                             convertToString(static_cast<long>(item.timeLimitSeconds)))
            : catalogMessage(CATALOG_JVM_STOPPED_OUTPUT, path),
        LOG_WARNING);
  } else {
    matches = JVMFile::verifyJVMOutput(outcome.standardOutput, item.expected);
  }
  PlatformImpl::advanceUIProgress(kProgressVerified);
  if (!matches) return;
  if (item.checkExecutable) {
    Launcher::logMessage(SString("Found matching JVM at ") + item.home, LOG_INFO);
  }
  m_matches.emplace_back(new JVMMatch(item.home, tags));
  if (m_stopAtFirst) decide();
}

void CandidateVerification::decide() {
  m_decided = true;
  std::vector<int> running;
  for (size_t i = m_nextComplete; i < m_nextStart; ++i) {
    if (m_items[i]->state == Item::kRunning) running.push_back(m_items[i]->probe);
  }
  m_probes.discard(running);
  m_inFlight = 0;
}
