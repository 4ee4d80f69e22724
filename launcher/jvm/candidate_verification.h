// CandidateVerification: candidate JVM homes verified side by side, with the outcome of
// verifying them one after the other. Candidates (a home and the description to verify it
// against) are verified in the order they are added, up to a number of probes at once; each
// one's log lines, console lines and match come in that order, so a later candidate that
// verifies first waits until every earlier one has failed. Log lines added between the
// candidates come in their place too. With stop at first match, the first candidate in order
// that verifies decides: no later one is started, and the probes of those started already are
// stopped as a probe past its time is (the whole group) and count for nothing.
//
// Each verification keeps the time limit and the output bounds of its description. A home
// that a description file cannot hold (a line feed, carriage return or zero byte in it) or
// whose executable does not exist is passed over with one log line and without a probe.
//
// Single-threaded; the descriptions are not owned, and must outlive the verification. A
// LauncherException raised while a candidate is made ready to run (its launch script, its
// child) is raised when that candidate's turn comes, as it would be one after the other.
#ifndef LAUNCHER_JVM_CANDIDATE_VERIFICATION_H
#define LAUNCHER_JVM_CANDIDATE_VERIFICATION_H

#include <memory>
#include <vector>

#include "core/pointer_deques.h"
#include "core/sstring.h"
#include "driver/launcher.h"
#include "platform/probe_set.h"

class JVMFile;
class JVMMatch;

class CandidateVerification {
 public:
  // parallel: the most probes at once; 0 gives defaultParallel().
  CandidateVerification(const SString& classPath, const SString& className, bool stopAtFirst,
                        unsigned parallel = 0);
  // Stops the probes that still run; matches not taken are deleted.
  ~CandidateVerification();
  CandidateVerification(const CandidateVerification&) = delete;
  CandidateVerification& operator=(const CandidateVerification&) = delete;

  // A line for the log, written in its place among the candidates' lines; left out when the
  // answer was decided before it.
  void addLogLine(const SString& text, LogMessageType type = LOG_INFO);
  // A candidate: the home, verified against the description. preamble, when not empty, is
  // logged first in its place ("Checking path hint ..."). checkExecutable false runs the
  // probe even without the description's executable under the home.
  void addCandidate(const JVMFile& jvm, const SString& home, const SString& preamble = SString(),
                    bool checkExecutable = true);

  // Starts what may start and reports, in order, what has ended, without waiting. True once
  // the answer is decided (stop at first match).
  bool advance();
  // Waits until every candidate added has been verified, or the answer is decided.
  void finish();

  // The matches so far, in order (with stop at first match, at most one); the caller owns
  // them from then on.
  void takeMatches(JVMMatchPtrDeque& matches);
  // The first match, or null; the caller owns it.
  JVMMatch* takeFirstMatch();

  // The number of probes at once on this machine: its processors, at most 8, at least 1.
  static unsigned defaultParallel();

  struct Item;

 private:
  void startWhatMay();
  void start(Item& item);
  void consumeReady();
  void complete(Item& item);
  void decide();

  SString m_classPath;
  SString m_className;
  bool m_stopAtFirst;
  unsigned m_parallel;
  std::vector<std::unique_ptr<Item>> m_items;
  size_t m_nextStart = 0;     // the first item not yet started
  size_t m_nextComplete = 0;  // the first item not yet reported
  unsigned m_inFlight = 0;    // started with a probe and not yet reported
  bool m_decided = false;
  std::vector<std::unique_ptr<JVMMatch>> m_matches;
  ProbeSet m_probes;  // last: its end stops what still runs before anything else goes
};

#endif  // LAUNCHER_JVM_CANDIDATE_VERIFICATION_H
