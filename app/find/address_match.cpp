#include "app/find/address_match.h"

#include <cctype>

namespace vellico::app {
namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

std::string comparableAddress(std::string_view address) {
  std::string text(trimmed(address));
  // The host ends where the path, the query or the fragment begins.
  const std::size_t scheme = text.find("://");
  const std::size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
  std::size_t hostEnd = text.find_first_of("/?#", hostStart);
  if (hostEnd == std::string::npos) hostEnd = text.size();
  for (std::size_t i = 0; i < hostEnd; ++i) {
    text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
  }
  if (text.size() > hostStart && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace vellico::app
