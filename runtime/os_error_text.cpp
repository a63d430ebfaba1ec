#include "runtime/os_error_text.h"

#include <cerrno>
#include <cstring>

namespace vellico::runtime {
namespace {

// The file layer keeps a system error it has no number for in the low bits
// under this flag.
constexpr int kUnmappedErrno = 0x20000000;

int systemErrorOf(int error) {
  if (error > kUnmappedErrno && error < kUnmappedErrno + 4096) return error - kUnmappedErrno;
  switch (error) {
    case 2:
      return ENOENT;
    case 3:
      return ENOTDIR;
    case 4:
      return EMFILE;
    case 5:
      return EACCES;
    case 6:
      return EBADF;
    case 8:
      return ENOMEM;
    case 17:
      return EXDEV;
    case 29:  // write fault
    case 30:  // read fault
    case 1117:
      return EIO;
    case 80:
      return EEXIST;
    case 87:
      return EINVAL;
    case 112:
      return ENOSPC;
    case 145:
      return ENOTEMPTY;
    case 206:
      return ENAMETOOLONG;
    case 223:
      return EFBIG;
    default:
      return 0;
  }
}

}  // namespace

std::optional<std::string> fileErrorWords(int error) {
  const int system = systemErrorOf(error);
  if (system <= 0) return std::nullopt;
  return std::string(std::strerror(system));
}

std::string fileErrorText(int error) {
  if (auto words = fileErrorWords(error)) return *words;
  return "error " + std::to_string(error);
}

}  // namespace vellico::runtime
