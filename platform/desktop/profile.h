// The per-user profile: named values in sections, kept in an INI file
// (ini_text.h) at $XDG_CONFIG_HOME/vellico/profile.ini, by default
// ~/.config/vellico/profile.ini, in UTF-8. Names ignore letter case.
//
// A write never leaves a half-written profile: the new text goes to a
// temporary file in the same folder, is flushed to the disk and then renamed
// over the old one, so after a crash at any point the profile holds either
// the old or the new value. A profile that exists but cannot be read is not
// replaced.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

namespace vellico::platform {

class Profile {
 public:
  virtual ~Profile() = default;
  // The value of `key` in `section`; nullopt when there is none.
  virtual std::optional<QString> value(const QString& section, const QString& key) = 0;
  // Each returns false, changing nothing, when a name cannot be stored or the
  // profile cannot be read or written.
  virtual bool setValue(const QString& section, const QString& key, const QString& value) = 0;
  virtual bool removeKey(const QString& section, const QString& key) = 0;
  virtual bool removeSection(const QString& section) = 0;
  // The names, in the file's order.
  virtual QStringList sections() = 0;
  virtual QStringList keys(const QString& section) = 0;
};

// The profile file of this user (profilePath()).
class IniProfile : public Profile {
 public:
  std::optional<QString> value(const QString& section, const QString& key) override;
  bool setValue(const QString& section, const QString& key, const QString& value) override;
  bool removeKey(const QString& section, const QString& key) override;
  bool removeSection(const QString& section) override;
  QStringList sections() override;
  QStringList keys(const QString& section) override;
};

// The profile the program keeps its settings in: the INI file unless a
// test put another in its place.
Profile& desktopProfile();
// Puts `profile` in the file's place (nullptr: the file again); returns the
// one it replaces, or nullptr for the file.
Profile* replaceDesktopProfile(Profile* profile);

// The profile's path for this user.
std::string profilePath();

namespace testing {
// The points of a write at which a test may stop it.
enum class ProfileWriteStage { kTemporaryWritten, kTemporaryFlushed };
// Called at each stage; a non-zero result (an errno) fails the write there.
// A test may also end the process inside it to play a crash.
using ProfileWriteHook = int (*)(ProfileWriteStage stage);
void setProfileWriteHook(ProfileWriteHook hook);
}  // namespace testing

}  // namespace vellico::platform
