#include "app/windows/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace vellico::app {

QString runtimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return QString::fromLocal8Bit(runtime);
  const std::string own = "/tmp/vellico-" + std::to_string(::getuid());
  if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return {};
  // Only a folder of this user's, open to nobody else, is trusted.
  struct stat status {};
  if (::lstat(own.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
      status.st_uid != ::getuid() || (status.st_mode & 0077) != 0) {
    return {};
  }
  return QString::fromStdString(own);
}

}  // namespace vellico::app
