/*
 * Reads and rewrites a per-user INI file behind two calls that take ANSI text. Both load the whole
 * file and parse it afresh, so nothing is cached between calls. A read answers from the parsed
 * lines; a write checks the names, makes the folder, edits the lines and swaps in a complete new
 * file. Reading treats an unreadable file as empty, while writing stops there so that its contents
 * are not lost.
 */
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
#include <vector>

#include "platform/desktop/ansi_text.h"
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

UINT copyOut(const std::string& text, char* buffer, UINT size) {
  // REQUIRES size >= 1, or size - 1 wraps around. "hello" with size 4 leaves "hel" and returns 3.
  const std::size_t length = std::min<std::size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return static_cast<UINT>(length);
}

// Names each ended by a NUL, then one more NUL; cut at a whole name.
UINT copyList(const std::vector<std::string>& names, char* buffer, UINT size) {
  std::string list;
  for (const std::string& name : names) {
    list += utf8ToAnsi(name);
    list += '\0';
  }
  // Two NULs do not fit, so the result is an empty text.
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  // The extra byte is the list's closing NUL: "ab" and "cd" take 6 bytes and need a size of 7.
  if (list.size() + 1 <= size) {
    std::memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = '\0';
    return static_cast<UINT>(list.size());
  }
  std::memcpy(buffer, list.data(), size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

}  // namespace

std::string profilePath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // Relative values are to be ignored, so a profile never lands in the
  // current directory.
  const std::string base =
      config != nullptr && *config == '/' ? std::string(config) : homeFolder() + "/.config";
  return base + "/vellico/profile.ini";
}

UINT GetProfileStringA(const char* section, const char* key, const char* defaultValue, char* buffer,
                       UINT size) {
  if (buffer == nullptr || size == 0) return 0;
  const std::optional<std::string> text = readWhole(profilePath());
  const IniText ini = IniText::parse(text.value_or(""));
  if (section == nullptr) return copyList(ini.sectionNames(), buffer, size);
  const std::string sectionName = ansiToUtf8(section);
  if (key == nullptr) return copyList(ini.keyNames(sectionName), buffer, size);
  const std::optional<std::string> value = ini.value(sectionName, ansiToUtf8(key));
  if (value) return copyOut(utf8ToAnsi(*value), buffer, size);
  // The default is already in the ANSI code page, so it is copied without conversion.
  return copyOut(defaultValue != nullptr ? defaultValue : "", buffer, size);
}

BOOL WriteProfileStringA(const char* section, const char* key, const char* value) {
  if (section == nullptr) return kFalse;
  const std::string sectionName = ansiToUtf8(section);
  const std::string keyName = key != nullptr ? ansiToUtf8(key) : std::string();
  // Names are checked before anything on disk is touched, because the edits below store them as
  // given.
  if (!IniText::isValidSectionName(sectionName)) return kFalse;
  if (key != nullptr && !IniText::isValidKeyName(keyName)) return kFalse;

  const std::string path = profilePath();
  if (!makeFolders(folderOf(path))) return kFalse;
  const std::optional<std::string> text = readWhole(path);
  // Going on would replace the unread profile with one that holds just this change.
  if (!text) return kFalse;
  IniText ini = IniText::parse(*text);
  if (key == nullptr) {
    ini.removeSection(sectionName);
  } else if (value == nullptr) {
    ini.removeKey(sectionName, keyName);
  } else {
    ini.setValue(sectionName, keyName, ansiToUtf8(value));
  }
  return replaceAtomically(path, ini.serialize()) ? kTrue : kFalse;
}

namespace testing {
void setProfileWriteHook(ProfileWriteHook hook) {
  writeHook = hook;
}
}  // namespace testing

}  // namespace vellico::platform
