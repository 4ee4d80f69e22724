// Profile files of the simulated machine: a file the decoder accepts holds each application
// once and each key once within it, and encodes back to exactly its own bytes; changes made
// to it through the profile's operations survive an encoding and a decoding.
#include <string>

#include "fuzz_support.h"
#include "host/profile_store.h"

namespace {

std::string describe(const os2host::Profile& profile) {
  std::string out;
  for (const os2host::ProfileApplication& app : profile.applications) {
    out += fuzz::printable(app.name) + "{";
    for (const os2host::ProfileKey& key : app.keys) {
      out += fuzz::printable(key.name) + "=" + fuzz::printable(key.value) + " ";
    }
    out += "} ";
  }
  return out;
}

bool same(const os2host::Profile& a, const os2host::Profile& b) {
  if (a.applications.size() != b.applications.size()) return false;
  for (std::size_t i = 0; i < a.applications.size(); ++i) {
    const os2host::ProfileApplication& x = a.applications[i];
    const os2host::ProfileApplication& y = b.applications[i];
    if (x.name != y.name || x.keys.size() != y.keys.size()) return false;
    for (std::size_t k = 0; k < x.keys.size(); ++k) {
      if (x.keys[k].name != y.keys[k].name || x.keys[k].value != y.keys[k].value) return false;
    }
  }
  return true;
}

void checkUnique(const os2host::Profile& profile, const std::string& what) {
  for (std::size_t a = 0; a < profile.applications.size(); ++a) {
    const os2host::ProfileApplication& app = profile.applications[a];
    FUZZ_CHECK(profile.application(app.name) == &app, what + ": application " + fuzz::printable(app.name));
    for (std::size_t k = 0; k < app.keys.size(); ++k) {
      FUZZ_CHECK(profile.value(app.name, app.keys[k].name) == &app.keys[k].value,
                 what + ": key " + fuzz::printable(app.keys[k].name));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 16) return 0;
  const std::uint8_t* begin = data;
  std::size_t length = size;
  // A leading zero byte marks an input that is edited, not decoded as it stands; its file
  // is given the profile's magic in front.
  const bool edit = size > 0 && data[0] == 0;
  std::string file;
  fuzz::InputReader in(data, size);
  if (edit) {
    in.byte();
    file = "OS2HPRF1" + in.text(255);
  } else {
    file.assign(reinterpret_cast<const char*>(begin), length);
  }

  os2host::Profile profile;
  if (!os2host::decodeProfile(file, profile)) return 0;
  checkUnique(profile, "decoded " + describe(profile));
  // An empty file is the one other form of an empty profile.
  FUZZ_CHECK(os2host::encodeProfile(profile) == file || (file.empty() && profile.applications.empty()),
             "decoded " + describe(profile) + " encodes as another file than " + fuzz::printable(file));
  if (!edit) return 0;

  // Edits by the profile's operations, as the profile calls and the shell make them.
  while (!in.empty()) {
    const std::uint8_t op = in.byte();
    const std::string app = in.text(4);
    const std::string key = in.text(4);
    switch (op % 3) {
      case 0:
        profile.set(app, key, in.text(8));
        FUZZ_CHECK(profile.value(app, key) != nullptr, "set " + fuzz::printable(app));
        break;
      case 1: {
        const bool removed = profile.removeKey(app, key);
        FUZZ_CHECK(profile.value(app, key) == nullptr, "removed key " + fuzz::printable(key));
        // The last key's removal takes its application with it. (A file may hold an
        // application without keys; no edit makes one.)
        const os2host::ProfileApplication* left = profile.application(app);
        FUZZ_CHECK(!removed || left == nullptr || !left->keys.empty(),
                   "an emptied application " + fuzz::printable(app));
        break;
      }
      case 2:
        profile.removeApplication(app);
        FUZZ_CHECK(profile.application(app) == nullptr, "removed application " + fuzz::printable(app));
        break;
    }
  }
  checkUnique(profile, "edited " + describe(profile));
  const std::string encoded = os2host::encodeProfile(profile);
  os2host::Profile back;
  FUZZ_CHECK(os2host::decodeProfile(encoded, back), "edited " + describe(profile) + " does not decode");
  FUZZ_CHECK(same(back, profile), "edited " + describe(profile) + " decodes as " + describe(back));
  return 0;
}
