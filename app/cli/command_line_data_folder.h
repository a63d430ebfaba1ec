// The folder whose data files a command works on: --data, or the program
// folder that the launcher starts the program in. The repository makes it
// the current directory when it opens (repository/bookmark_repository.h).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vellico::app {

// $XDG_DATA_HOME/vellico, or ~/.local/share/vellico when XDG_DATA_HOME is
// unset, empty or relative.
std::filesystem::path defaultDataFolder();

// The folder named by `option`, or the default one.
std::filesystem::path dataFolderOf(const std::optional<std::string>& option);

}  // namespace vellico::app
