/*
 * Defines Launcher operations that do no work and instead turn their name and arguments into one
 * line of text. Each line goes through record, which stores it in a shared list and then hands it
 * to the reaction, if one is set. List and reaction live for the whole process, so a test has to
 * call reset to avoid seeing the calls of an earlier one.
 */
#include "script/recording_operations.h"

#include <sstream>
#include <utility>

#include "driver/launcher.h"
#include "tagfile/tag_file.h"

namespace recording_operations {
namespace {

// A static inside a function is built on first use, so the list exists however early a call is
// recorded.
std::vector<std::string>& callList() {
  static std::vector<std::string> list;
  return list;
}

Reaction& currentReaction() {
  static Reaction reaction;
  return reaction;
}

// The length is passed explicitly, so a zero byte in the text does not cut it short. Quotes inside
// the text are not escaped.
std::string quoted(const SString& text) {
  return "\"" + std::string(text.c_str(), text.length()) + "\"";
}

// The call is stored before the reaction runs, so it stays in the list even when the reaction
// throws. The exception then travels out through the Launcher operation to its caller.
void record(const std::string& call) {
  callList().push_back(call);
  if (currentReaction()) {
    currentReaction()(call);
  }
}

// Without boolalpha a stream prints a bool as 1 or 0, which gives findJVM(1, 0).
template <typename T>
std::string format(const T& value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// A call with a name alone, such as record("initializeUI"), also picks this overload, since a
// literal fits const char* better than std::string; the empty pack gives "initializeUI()". The
// finished std::string can only go to the overload above, so there is no recursion.
template <typename... Args>
void record(const char* name, const Args&... args) {
  const std::vector<std::string> parts{format(args)...};
  std::string call = std::string(name) + "(";
  for (size_t i = 0; i < parts.size(); ++i) {
    call += (i == 0 ? "" : ", ") + parts[i];
  }
  record(call + ")");
}

}  // namespace

const std::vector<std::string>& calls() { return callList(); }

void setReaction(Reaction reaction) { currentReaction() = std::move(reaction); }

void reset() {
  callList().clear();
  currentReaction() = nullptr;
}

}  // namespace recording_operations

using recording_operations::quoted;
using recording_operations::record;

void Launcher::findJVM(bool showProgress, bool showFailMsg) {
  record("findJVM", showProgress, showFailMsg);
}

void Launcher::initializeUI() { record("initializeUI"); }

void Launcher::showMessage(const SString& text) { record("showMessage", quoted(text)); }

void Launcher::installJVM(InstallJVMOption option, const SString& defaultDestination) {
  // An empty destination is left out of the line, so installJVM(2) and installJVM(2, "dir") tell
  // the two cases apart.
  if (defaultDestination.empty()) {
    record("installJVM", static_cast<int>(option));
  } else {
    record("installJVM", static_cast<int>(option), quoted(defaultDestination));
  }
}

void Launcher::installJVM(bool showProgress, bool showFailMsg, const SString& installer,
                          const SString& destination) {
  record("installJVM", showProgress, showFailMsg, quoted(installer), quoted(destination));
}

void Launcher::launch(const SString& jvmFilePath, short seconds) {
  record("launch", quoted(jvmFilePath), seconds);
}

void Launcher::ilaunch(long fileId, short seconds) { record("ilaunch", fileId, seconds); }

void Launcher::executeEmbeddedLauncher(long position) {
  record("executeEmbeddedLauncher", position);
}

void Launcher::verifyJVM(bool showProgress, bool showFailMsg, long fileId) {
  record("verifyJVM", showProgress, showFailMsg, fileId);
}

void Launcher::verifyJVM(bool showProgress, bool showFailMsg, TagFile&, const SString& home) {
  // A TagFile has no text form here, so a fixed marker takes its place and shows which overload
  // ran.
  record("verifyJVM", showProgress, showFailMsg, "<description>", quoted(home));
}

void Launcher::verifyJVM(bool showProgress, bool showFailMsg, const SString& jvmFilePath,
                         const SString& home) {
  record("verifyJVM", showProgress, showFailMsg, quoted(jvmFilePath), quoted(home));
}

void Launcher::search(bool showProgress, bool showFailMsg) {
  record("search", showProgress, showFailMsg);
}

void Launcher::searchAll(bool showProgress, bool showFailMsg) {
  record("searchAll", showProgress, showFailMsg);
}

const SString& Launcher::getApplicationArchive() {
  record("getApplicationArchive");
  // The result is returned by reference, so the empty string must outlive the call.
  static const SString none;
  return none;
}

const SString& Launcher::getApplicationArchive(const SString& name) {
  record("getApplicationArchive", quoted(name));
  static const SString none;
  return none;
}

void Launcher::setExitStatus(long status) { record("setExitStatus", status); }
