// The peer without store commands, for builds that do not have the store yet.
#include "tests/store_integrity/peer_commands.h"

namespace vellico::testing {
void addStoreCommands(std::map<std::string, PeerCommand>&) {}
}  // namespace vellico::testing
