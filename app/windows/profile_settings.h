// The program's settings: values of the profile's section "vellic"
// (platform/desktop/profile.h), read and written as the program's
// Windows-1252 texts.
#pragma once

#include <string>
#include <string_view>

namespace vellico::app {

inline constexpr char kProfileSection[] = "vellic";

// The value of `key`; empty when there is none.
std::string readSetting(std::string_view key);
// Both false when the profile could not be written.
bool writeSetting(std::string_view key, std::string_view value);
bool removeSetting(std::string_view key);

}  // namespace vellico::app
