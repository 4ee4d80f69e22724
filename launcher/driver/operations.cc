// The launcher operations are not part of this build yet: each one fails with a
// LauncherException that names it, so that scripts and input-file actions report the gap
// instead of doing nothing.
#include "driver/launcher.h"

namespace {

[[noreturn]] void notAvailable(const char* operation) {
  SString text("The launcher operation ");
  text += operation;
  text += " is not available in this build.";
  throw LauncherException(text);
}

}  // namespace

void Launcher::findJVM(bool, bool) { notAvailable("findJVM"); }

void Launcher::initializeUI() { notAvailable("initializeUI"); }

void Launcher::installJVM(InstallJVMOption) { notAvailable("installJVM"); }

void Launcher::installJVM(bool, bool, const SString&, const SString&) {
  notAvailable("installJVM");
}

void Launcher::launch(const SString&, short) { notAvailable("launch"); }

void Launcher::ilaunch(long, short) { notAvailable("ilaunch"); }

void Launcher::executeEmbeddedLauncher(long) { notAvailable("executeEmbeddedLauncher"); }

void Launcher::verifyJVM(bool, bool, long) { notAvailable("verifyJVM"); }

void Launcher::verifyJVM(bool, bool, TagFile&, const SString&) { notAvailable("verifyJVM"); }

void Launcher::verifyJVM(bool, bool, const SString&, const SString&) {
  notAvailable("verifyJVM");
}

void Launcher::search(bool, bool) { notAvailable("search"); }

void Launcher::searchAll(bool, bool) { notAvailable("searchAll"); }

const SString& Launcher::getApplicationArchive() { notAvailable("getApplicationArchive"); }

const SString& Launcher::getApplicationArchive(const SString&) {
  notAvailable("getApplicationArchive");
}
