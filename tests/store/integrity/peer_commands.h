// Commands of the peer process, by name; each parses its arguments from the
// rest of the line and returns the answer line.
#pragma once

#include <functional>
#include <map>
#include <sstream>
#include <string>

namespace vellico::testing {

using PeerCommand = std::function<std::string(std::istringstream& arguments)>;

// Adds the commands that work on the store's files.
void addStoreCommands(std::map<std::string, PeerCommand>& commands);

}  // namespace vellico::testing
