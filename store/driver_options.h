// Program-wide settings that the store's Send options change.
#pragma once

#include <optional>
#include <string>

namespace vellico::store {

// The transaction control file named by the last "TCF=" option, or nothing
// while the default applies.
std::optional<std::string> transactionControlFileOption();
void setTransactionControlFileOption(std::string name);
void clearTransactionControlFileOption();

}  // namespace vellico::store
