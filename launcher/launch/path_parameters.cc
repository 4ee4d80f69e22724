#include "launch/path_parameters.h"

#include <vector>

#include "core/launcher_exception.h"
#include "core/text_helpers.h"
#include "launch/shell_places.h"
#include "platform/platform_impl.h"

namespace {

const char kHexDigits[] = "0123456789abcdef";

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void appendHex(SString& to, const SString& bytes) {
  for (unsigned i = 0; i < bytes.length(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    to += kHexDigits[c >> 4];
    to += kHexDigits[c & 0x0F];
  }
}

// Reads pairs of hexadecimal digits from p up to a zero byte, which it passes; false when
// anything else comes first.
bool readHex(const SString& text, unsigned& p, SString& bytes) {
  while (p < text.length() && text[p] != '\0') {
    if (p + 1 >= text.length()) return false;
    const int high = hexValue(text[p]);
    const int low = hexValue(text[p + 1]);
    if (high < 0 || low < 0) return false;
    bytes += static_cast<char>(high * 16 + low);
    p += 2;
  }
  if (p >= text.length()) return false;
  ++p;
  return true;
}

// Parameter names of the launcher's own, one per distinct value of a command.
class Parameters {
 public:
  SString reference(const SString& value) {
    unsigned n = 0;
    while (n < m_values.size() && m_values[n] != value) ++n;
    if (n == m_values.size()) m_values.push_back(value);
    return SString("${") + name(n) + "}";
  }
  void fill(StringDeque& environment) const {
    for (unsigned n = 0; n < m_values.size(); ++n)
      environment.push_back(name(n) + "=" + m_values[n]);
  }

 private:
  static SString name(unsigned n) {
    return SString("TW_PATH_") + convertToString(static_cast<long>(n) + 1);
  }
  std::vector<SString> m_values;
};

}  // namespace

SString pathMarker(const SString& path, const SString& macro) {
  SString marker(1, '\0');
  appendHex(marker, macro);
  marker += '\0';
  appendHex(marker, path);
  marker += '\0';
  return marker;
}

bool readPathMarker(const SString& text, unsigned at, PathMarker& marker) {
  if (at >= text.length() || text[at] != '\0') return false;
  unsigned p = at + 1;
  SString macro;
  SString path;
  if (!readHex(text, p, macro) || macro.empty() || !readHex(text, p, path)) return false;
  marker.path = path;
  marker.macro = macro;
  marker.length = p - at;
  return true;
}

SString withPathsAsTheyAre(const SString& text) {
  SString result;
  result.reserve(text.length());
  for (unsigned i = 0; i < text.length();) {
    const unsigned zero = text.find('\0', i);
    if (zero == SString::npos) {
      result.append(text, i, SString::npos);
      break;
    }
    result.append(text, i, zero - i);
    PathMarker marker;
    if (readPathMarker(text, zero, marker)) {
      result += marker.path;
      i = zero + marker.length;
    } else {
      result += '\0';
      i = zero + 1;
    }
  }
  return result;
}

void shellCommand(const SString& text, const SString& scriptName, ShellCommand& command) {
  const std::vector<MarkerPlace> places = findPathPlaces(text);
  command.text = SString();
  command.environment.clear();
  command.text.reserve(text.length() + 32 * static_cast<unsigned>(places.size()));
  Parameters parameters;
  unsigned next = 0;
  for (unsigned i = 0; i < text.length();) {
    const unsigned zero = text.find('\0', i);
    if (zero == SString::npos) {
      command.text.append(text, i, SString::npos);
      break;
    }
    command.text.append(text, i, zero - i);
    PathMarker marker;
    // The shell would read a command only up to a zero byte.
    if (!readPathMarker(text, zero, marker) || next >= places.size()) {
      throw LauncherException(SString("The launch script ") + scriptName +
                              " has a zero byte in its command.");
    }
    const MarkerPlace& place = places[next++];
    switch (place.place) {
      case PLACE_WORD:
      case PLACE_COMMENT:
        // A backslash before the marker would quote the quote: with a line feed behind it, it
        // is a line continuation instead, and stands for nothing, as before a plain word.
        if (place.afterBackslash && place.place == PLACE_WORD) command.text += "\n";
        command.text += SString("\"") + parameters.reference(marker.path) + "\"";
        break;
      case PLACE_DOUBLE_QUOTED:
        // In double quotes such a backslash stands for itself: the value begins with it.
        if (place.afterBackslash) {
          command.text += "\n";
          command.text += parameters.reference(SString("\\") + marker.path);
        } else {
          command.text += parameters.reference(marker.path);
        }
        break;
      case PLACE_SINGLE_QUOTED:
        command.text += SString("'\"") + parameters.reference(marker.path) + "\"'";
        break;
      case PLACE_AS_IT_IS:
        command.text += marker.path;
        break;
      case PLACE_IMPOSSIBLE:
        throw LauncherException(
            catalogMessage(CATALOG_LAUNCH_SCRIPT_UNSAFE_PATH, scriptName, marker.macro));
    }
    i = zero + marker.length;
  }
  parameters.fill(command.environment);
}
