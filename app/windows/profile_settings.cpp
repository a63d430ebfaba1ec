/*
 * Passes settings through to one fixed section of the desktop profile, converting keys and values
 * between the program's Windows-1252 bytes and QString on the way.
 */
#include "app/windows/profile_settings.h"

#include <QString>

#include "platform/desktop/ansi_text.h"
#include "platform/desktop/profile.h"

namespace vellico::app {
namespace {

QString section() {
  return QString::fromLatin1(kProfileSection);
}

}  // namespace

std::string readSetting(std::string_view key) {
  const std::optional<QString> value =
      platform::desktopProfile().value(section(), platform::ansiToQString(key));
  // A missing key and a stored empty text both come back empty, so a caller cannot tell them
  // apart.
  return value ? platform::qStringToAnsi(*value) : std::string();
}

bool writeSetting(std::string_view key, std::string_view value) {
  return platform::desktopProfile().setValue(section(), platform::ansiToQString(key),
                                             platform::ansiToQString(value));
}

bool removeSetting(std::string_view key) {
  return platform::desktopProfile().removeKey(section(), platform::ansiToQString(key));
}

}  // namespace vellico::app
