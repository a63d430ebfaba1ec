/*
 * Copies and moves a single file through a `FileSystem` layer, with failures returned as
 * `FileError`. Both operations first settle the final target path and compare it with the source.
 * A move tries a rename and falls back on the copy only for `kNotSameDevice`.
 */
#include "platform/file_copy.h"

#include <sys/stat.h>

#include <memory>
#include <vector>

namespace vellico::platform {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// `to`, or `to`/<own name of `from`> when `to` is an existing directory.
std::string targetPath(const std::string& from, const std::string& to) {
  struct stat info {};
  if (::stat(to.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return to;
  const auto slash = from.find_last_of('/');
  const std::string own = slash == std::string::npos ? from : from.substr(slash + 1);
  // `to` is not empty here, since stat() fails on an empty path. "/a/x.txt" into "/b" or "/b/"
  // gives "/b/x.txt".
  return to.back() == '/' ? to + own : to + "/" + own;
}

FileError copyContents(File& source, File& target) {
  std::vector<char> buffer(kChunk);
  std::uint64_t offset = 0;
  for (;;) {
    const IoResult got = source.read(offset, buffer.data(), buffer.size());
    if (got.error != FileError::kNone) return got.error;
    if (got.bytes == 0) return FileError::kNone;
    const IoResult put = target.write(offset, buffer.data(), got.bytes);
    if (put.error != FileError::kNone) return put.error;
    if (put.bytes != got.bytes) return FileError::kAccessDenied;  // short write
    // Advancing by the bytes read keeps short reads correct. With full reads, 150000 bytes go as
    // 65536, 65536 and 18928; the next read gives 0 and ends the loop.
    offset += got.bytes;
  }
}

}  // namespace

FileError copyFile(FileSystem& layer, const std::string& from, const std::string& to,
                   bool replace) {
  const std::string target = targetPath(from, to);
  if (target == from) return FileError::kAccessDenied;  // would truncate the source
  FileError error = FileError::kNone;
  // Nobody may write the source while it is copied.
  std::unique_ptr<File> source = layer.open(from, OpenMode::kRead | OpenMode::kDenyWrite, &error);
  if (source == nullptr) return error;
  if (!replace && layer.exists(target)) return FileError::kFileExists;

  const std::string temporary = target + ".~copy";
  std::unique_ptr<File> copy =
      layer.open(temporary, OpenMode::kReadWrite | OpenMode::kDenyAll | OpenMode::kCreate, &error);
  if (copy == nullptr) return error;
  // A leftover temporary longer than the source would otherwise keep its old tail.
  error = copy->truncate(0);
  if (error == FileError::kNone) error = copyContents(*source, *copy);
  if (error == FileError::kNone) error = copy->flush();
  copy.reset();
  if (error == FileError::kNone) error = layer.rename(temporary, target);
  // The removal's own result is dropped, so the caller gets the first error.
  if (error != FileError::kNone) layer.remove(temporary);
  return error;
}

FileError moveFile(FileSystem& layer, const std::string& from, const std::string& to) {
  const std::string target = targetPath(from, to);
  if (target == from) return FileError::kNone;
  if (!layer.exists(from)) return layer.rename(from, target);  // reports the missing source
  if (layer.exists(target)) return FileError::kFileExists;
  const FileError error = layer.rename(from, target);
  if (error != FileError::kNotSameDevice) return error;
  if (const FileError copied = copyFile(layer, from, target, false); copied != FileError::kNone) {
    return copied;
  }
  // Reached only after a complete copy; if the removal fails, its error is returned and both files
  // remain.
  return layer.remove(from);
}

}  // namespace vellico::platform
