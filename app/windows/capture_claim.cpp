#include "app/windows/capture_claim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <cstdlib>

#include "app/windows/runtime_folder.h"

namespace vellico::app {
namespace {

QByteArray digestOf(const QString& text) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') display = std::getenv("WAYLAND_DISPLAY");
  QCryptographicHash digest(QCryptographicHash::Sha256);
  digest.addData(QByteArray(display != nullptr ? display : ""));
  digest.addData(QByteArrayView("\n", 1));
  digest.addData(text.toUtf8());
  return digest.result().toHex();
}

// Closes the file, and with it the lock, on every way out.
class LockedFile {
 public:
  explicit LockedFile(const QByteArray& path)
      : fd_(::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~LockedFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool claimClipboardText(const QString& text) {
  const QString folder = runtimeFolder();
  if (folder.isEmpty()) return true;
  const LockedFile claim((folder + QStringLiteral("/vellico-clipboard-claim")).toLocal8Bit());
  if (claim.fd() < 0) return true;
  const QByteArray digest = digestOf(text);
  QByteArray held(digest.size(), '\0');
  const ssize_t read = ::pread(claim.fd(), held.data(), static_cast<size_t>(held.size()), 0);
  if (read == held.size() && held == digest) return false;
  // A claim that cannot be written still lets this copy offer the text.
  if (::pwrite(claim.fd(), digest.constData(), static_cast<size_t>(digest.size()), 0) ==
      digest.size()) {
    [[maybe_unused]] const int cut = ::ftruncate(claim.fd(), digest.size());
  }
  return true;
}

}  // namespace vellico::app
