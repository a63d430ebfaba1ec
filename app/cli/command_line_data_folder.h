// The folder whose data files a command works on: --data, or the program
// folder that the launcher starts the program in.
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

// Makes `folder` the current directory, where the tables live. A missing
// folder is created when `createMissing`, else refused. Throws CommandError.
void enterDataFolder(const std::filesystem::path& folder, bool createMissing);

}  // namespace vellico::app
