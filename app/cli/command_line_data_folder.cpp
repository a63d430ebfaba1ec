#include "app/cli/command_line_data_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "app/cli/command_line_error.h"

namespace vellico::app {
namespace {

namespace fs = std::filesystem;

std::string text(const fs::path& folder) {
  return folder.string();
}

}  // namespace

fs::path defaultDataFolder() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome != nullptr && dataHome[0] == '/') return fs::path(dataHome) / "vellico";
  const char* home = std::getenv("HOME");
  return fs::path(home != nullptr ? home : "") / ".local/share/vellico";
}

fs::path dataFolderOf(const std::optional<std::string>& option) {
  if (!option) return defaultDataFolder();
  if (option->empty()) throw CommandError("--data names no folder");
  return fs::path(*option);
}

void enterDataFolder(const fs::path& folder, bool createMissing) {
  std::error_code error;
  const fs::file_status status = fs::status(folder, error);
  if (status.type() == fs::file_type::not_found) {
    if (!createMissing) throw CommandError(text(folder) + ": no such data folder");
    // Only its owner may read the bookmarks and notes, as the launcher makes
    // the program folder; the folders above it are ordinary ones.
    const fs::path above = fs::absolute(folder, error).parent_path();
    if (!error) fs::create_directories(above, error);
    if (!error && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      error = std::error_code(errno, std::generic_category());
    }
    if (error) throw CommandError(text(folder) + ": cannot create the folder: " + error.message());
  } else if (error) {
    throw CommandError(text(folder) + ": " + error.message());
  } else if (status.type() != fs::file_type::directory) {
    throw CommandError(text(folder) + ": not a folder");
  }
  if (::chdir(folder.c_str()) != 0) {
    throw CommandError(text(folder) + ": " + std::strerror(errno));
  }
}

}  // namespace vellico::app
