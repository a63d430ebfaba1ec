/*
 * Builds a full path in three steps: put the current directory before a relative name, resolve the
 * parts between slashes, then normalise the last part and add the extension. The disk is consulted
 * only for the current directory, so the file need not exist. The result is written only on
 * success.
 */
#include "runtime/path_service.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "runtime/error_codes.h"
#include "runtime/os_error.h"

namespace vellico::runtime {

namespace {

char upperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

int currentDirectory(std::string* directory) {
  std::vector<char> buffer(256);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    // ERANGE only means that the buffer is too small, so it is doubled, from 256 to 512 and so on,
    // and the call repeated.
    if (errno != ERANGE) {
      // The directory was removed or cannot be read: report as the file layer would.
      const int error = errno == EACCES ? 5 : 3;
      recordOsError(error);
      return error;
    }
    buffer.resize(buffer.size() * 2);
  }
  *directory = buffer.data();
  return 0;
}

}  // namespace

int fullPath(std::string_view name, std::string_view defaultExtension, std::string* result) {
  if (name.empty() || name.size() >= kPathLimit) return ErrorCode::kInvalidFilename;
  std::string joined;
  if (name.front() != '/') {
    if (const int error = currentDirectory(&joined); error != 0) return error;
    joined += '/';
  }
  joined += name;
  if (joined.back() == '/') return ErrorCode::kInvalidFilename;  // names a directory

  std::vector<std::string_view> parts;
  const std::string_view text = joined;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view part = text.substr(start, end - start);
    const bool last = end == text.size();
    if (part == "." || part == "..") {
      if (last) return ErrorCode::kInvalidFilename;  // names a directory
      // At the root ".." has nothing to remove and is ignored, so "/../a" becomes "/A".
      if (part == ".." && !parts.empty()) parts.pop_back();
    } else if (!part.empty()) {
      parts.push_back(part);
    }
    start = end + 1;
  }

  // Never empty here: the last part is neither blank text between slashes nor "." or "..", so the
  // loop pushed it last.
  std::string file(parts.back());
  const auto lastNonBlank = file.find_last_not_of(' ');
  const auto keep = file.find_last_not_of(". ");
  // Must come before lastNonBlank is used as an index, as a name of blanks alone leaves that at
  // npos too.
  if (keep == std::string::npos) return ErrorCode::kInvalidFilename;
  const bool endsWithDot = file[lastNonBlank] == '.';
  file.resize(keep + 1);
  for (char& c : file) c = upperAscii(c);
  // With ".VDB" as default, "data" becomes "DATA.VDB" while "data." becomes "DATA".
  if (!endsWithDot && file.find('.') == std::string::npos) {
    for (char c : defaultExtension) file += upperAscii(c);
  }

  std::string full;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    full += '/';
    full += parts[i];
  }
  full += '/';
  full += file;
  // Checked again because the directory and the extension may have lengthened a name that passed
  // the first test.
  if (full.size() >= kPathLimit) return ErrorCode::kInvalidFilename;
  *result = std::move(full);
  return 0;
}

}  // namespace vellico::runtime
