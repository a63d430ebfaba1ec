#include "app/exchange/file_replacement.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace vellico::app {
namespace {

std::string lastErrorText() {
  return std::strerror(errno);
}

// The file that is to be replaced: `path` itself, or what a link the user
// may write through names. Empty with `error` set when refused.
std::string fileToReplace(const std::string& path, std::string& error) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0) {
    if (errno == ENOENT) return path;  // a new file
    error = lastErrorText();
    return {};
  }
  if (S_ISLNK(link.st_mode)) {
    if (link.st_uid != ::geteuid()) {
      error = "is a symbolic link owned by another user; it is not written through";
      return {};
    }
    const std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path.c_str(), nullptr),
                                                            &::free);
    struct stat target {};
    if (resolved == nullptr || ::stat(resolved.get(), &target) != 0) {
      error = "is a symbolic link to a file that does not exist; it is not written through";
      return {};
    }
    if (target.st_uid != ::geteuid()) {
      error = "is a symbolic link to a file owned by another user; it is not written through";
      return {};
    }
    if (!S_ISREG(target.st_mode)) {
      error = "is a symbolic link to something that is not a file";
      return {};
    }
    return resolved.get();
  }
  if (!S_ISREG(link.st_mode)) {
    error = S_ISDIR(link.st_mode) ? "is a folder" : "is not a regular file";
    return {};
  }
  return path;
}

bool writeAll(int fd, std::string_view bytes, const WriteProgress& progress, std::string& error) {
  constexpr std::size_t kPiece = 256 * 1024;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t length = std::min(kPiece, bytes.size() - done);
    const ssize_t written = ::write(fd, bytes.data() + done, length);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      error = lastErrorText();
      return false;
    }
    if (written == 0) {
      error = "the disk took no more bytes";
      return false;
    }
    // A short write is followed by the rest, which then says why it cannot go.
    done += static_cast<std::size_t>(written);
    if (progress) progress(done, bytes.size());
  }
  return true;
}

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

std::string replaceFileWhole(const std::string& path, std::string_view bytes,
                             const WriteProgress& progress) {
  std::string error;
  const std::string target = fileToReplace(path, error);
  if (target.empty()) return error;
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temporary = folder + (folder == "." ? "/." : ".") + name + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return lastErrorText();

  // The new file keeps the old one's permissions, or gets the usual ones.
  struct stat old {};
  const bool existed = ::stat(target.c_str(), &old) == 0;
  const mode_t mode = existed ? (old.st_mode & 07777) : (0666 & ~currentUmask());
  bool ok = ::fchmod(fd, mode) == 0;
  if (!ok) error = lastErrorText();
  if (ok && existed && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
    // Only root can give it away; the others keep the file as theirs.
    (void)!::fchown(fd, old.st_uid, old.st_gid);
  }
  ok = ok && writeAll(fd, bytes, progress, error);
  if (ok && ::fsync(fd) != 0) {
    error = lastErrorText();
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    error = lastErrorText();
    ok = false;
  }
  if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
    error = lastErrorText();
    ok = false;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    return error;
  }
  // The new name lasts a crash too.
  const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    ::fsync(directory);
    ::close(directory);
  }
  return {};
}

}  // namespace vellico::app
