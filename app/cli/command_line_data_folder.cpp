/*
 * Picks the data folder from the --data option or, without one, from the environment, without
 * touching the disk.
 */
#include "app/cli/command_line_data_folder.h"

#include <cstdlib>

#include "app/cli/command_line_error.h"

namespace vellico::app {

namespace fs = std::filesystem;

fs::path defaultDataFolder() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // The first-character test turns away an empty value as well as a relative one.
  if (dataHome != nullptr && dataHome[0] == '/') return fs::path(dataHome) / "vellico";
  const char* home = std::getenv("HOME");
  return fs::path(home != nullptr ? home : "") / ".local/share/vellico";
}

fs::path dataFolderOf(const std::optional<std::string>& option) {
  if (!option) return defaultDataFolder();
  if (option->empty()) throw CommandError("--data names no folder");
  return fs::path(*option);
}

}  // namespace vellico::app
