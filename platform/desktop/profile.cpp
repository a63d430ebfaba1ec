#include "platform/desktop/profile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "platform/desktop/ini_text.h"

namespace vellico::platform {
namespace {

// Null outside tests, in which case each stage passes with 0.
testing::ProfileWriteHook writeHook = nullptr;

int runHook(testing::ProfileWriteStage stage) {
  return writeHook ? writeHook(stage) : 0;
}

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  // A relative HOME is passed over, and the user database is asked instead.
  if (home != nullptr && *home == '/') return home;
  const passwd* entry = ::getpwuid(::getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "/";
}

std::string folderOf(const std::string& path) {
  return path.substr(0, path.rfind('/'));
}

// Creates `folder` and its parents (mode 0700 for new ones).
bool makeFolders(const std::string& folder) {
  struct stat status;
  if (::stat(folder.c_str(), &status) == 0) return S_ISDIR(status.st_mode);
  // Recursion ends at an existing folder or at one directly below the root: for "/a/b" it makes
  // "/a" first, then "/b" inside it.
  if (folder.find('/') != std::string::npos && folder.rfind('/') != 0 &&
      !makeFolders(folderOf(folder))) {
    return false;
  }
  // EEXIST means that someone else made the folder between the stat and this call.
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// The whole file; an empty text when it does not exist; nullopt when it
// exists but cannot be read.
std::optional<std::string> readWhole(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? std::optional<std::string>("") : std::nullopt;
  std::string text;
  char chunk[8192];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

bool writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // write() may take only part of the text, so the loop goes on from where it stopped.
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// The file that a write replaces: a symbolic link's target, so that a
// profile kept elsewhere and linked in stays where it is.
std::string replacedFile(const std::string& path) {
  char resolved[PATH_MAX];
  // A rename onto the link itself would replace the link with a plain file. When the profile does
  // not exist yet, realpath fails and the path is used as given.
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

bool replaceAtomically(const std::string& path, const std::string& text) {
  const std::string target = replacedFile(path);
  // In the target's own folder, since rename works only within one file system.
  std::string temporary = target + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  struct stat old;
  // mkostemp creates the file readable and writable by its owner alone; an existing profile passes
  // its mode on, a new one keeps the narrow mode.
  if (::stat(target.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
  // The order matters: the data is flushed before the rename, or a crash could leave the new name
  // on an incomplete file. The first failure skips the remaining steps.
  bool ok = writeAll(fd, text) && runHook(testing::ProfileWriteStage::kTemporaryWritten) == 0 &&
            ::fsync(fd) == 0 && runHook(testing::ProfileWriteStage::kTemporaryFlushed) == 0;
  // close stands first so that it runs even after a failure, and its own error counts as well.
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  // The rename itself must reach the disk too.
  const int folder = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // By now the new text is in place, so a failure to open or flush the folder does not fail the
  // write.
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}

std::string utf8(const QString& text) {
  return text.toStdString();
}

QStringList namesOf(const std::vector<std::string>& names) {
  QStringList list;
  for (const std::string& name : names) list << QString::fromStdString(name);
  return list;
}

IniText currentText() {
  return IniText::parse(readWhole(profilePath()).value_or(""));
}

// Reads, changes and writes the profile whole; false when it cannot.
template <typename Change>
bool rewrite(Change change) {
  const std::string path = profilePath();
  if (!makeFolders(folderOf(path))) return false;
  const std::optional<std::string> text = readWhole(path);
  if (!text) return false;
  IniText ini = IniText::parse(*text);
  change(ini);
  return replaceAtomically(path, ini.serialize());
}

Profile* replacementProfile = nullptr;

}  // namespace

std::string profilePath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // Relative values are to be ignored, so a profile never lands in the
  // current directory.
  const std::string base =
      config != nullptr && *config == '/' ? std::string(config) : homeFolder() + "/.config";
  return base + "/vellico/profile.ini";
}

std::optional<QString> IniProfile::value(const QString& section, const QString& key) {
  const std::optional<std::string> found = currentText().value(utf8(section), utf8(key));
  if (!found) return std::nullopt;
  return QString::fromStdString(*found);
}

bool IniProfile::setValue(const QString& section, const QString& key, const QString& value) {
  if (!IniText::isValidSectionName(utf8(section)) || !IniText::isValidKeyName(utf8(key))) {
    return false;
  }
  return rewrite([&](IniText& ini) { ini.setValue(utf8(section), utf8(key), utf8(value)); });
}

bool IniProfile::removeKey(const QString& section, const QString& key) {
  if (!IniText::isValidSectionName(utf8(section)) || !IniText::isValidKeyName(utf8(key))) {
    return false;
  }
  return rewrite([&](IniText& ini) { ini.removeKey(utf8(section), utf8(key)); });
}

bool IniProfile::removeSection(const QString& section) {
  if (!IniText::isValidSectionName(utf8(section))) return false;
  return rewrite([&](IniText& ini) { ini.removeSection(utf8(section)); });
}

QStringList IniProfile::sections() {
  return namesOf(currentText().sectionNames());
}

QStringList IniProfile::keys(const QString& section) {
  return namesOf(currentText().keyNames(utf8(section)));
}

Profile& desktopProfile() {
  static IniProfile file;
  return replacementProfile != nullptr ? *replacementProfile : file;
}

Profile* replaceDesktopProfile(Profile* profile) {
  return std::exchange(replacementProfile, profile);
}

namespace testing {
void setProfileWriteHook(ProfileWriteHook hook) {
  writeHook = hook;
}
}  // namespace testing

}  // namespace vellico::platform
