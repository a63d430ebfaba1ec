// The runtime's message table: the fixed text of each error code.
#pragma once

#include <optional>
#include <string_view>

namespace vellico::runtime {

// The text of error `code`, or nothing when the table has none.
std::optional<std::string_view> messageText(int code);

}  // namespace vellico::runtime
