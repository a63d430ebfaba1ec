#include "runtime/message_texts.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vellico::runtime {

namespace {

// Sorted by code. Operating-system numbers above these (and 300 + n from
// posting 0) have no text and are posted as "Unknown Error Posted : n".
constexpr std::array<std::pair<int, std::string_view>, 27> kTexts{{
    {2, "File Not Found"},
    {3, "Path Not Found"},
    {4, "Too Many Open Files"},
    {5, "Access Denied"},
    {8, "Insufficient Memory"},
    {32, "File Is Already Locked"},
    {33, "Record Not Available"},
    {35, "Record Not Found"},
    {36, "Invalid Data File"},
    {37, "File Not Open"},
    {40, "Creates Duplicate Key"},
    {43, "Record Is Already Held"},
    {45, "Invalid Filename"},
    {46, "Key File Must Be Rebuilt"},
    {47, "Invalid Record Declaration"},
    {48, "Unable To Log Transaction"},
    {52, "File Already Open"},
    {54, "No Create Attribute"},
    {56, "LOGOUT Already Active"},
    {63, "Exclusive Access Required"},
    {65, "Unable To ROLLBACK Transaction"},
    {75, "Invalid Field Type Descriptor"},
    {76, "Invalid Index String"},
    {79, "Unsupported Data Type In File"},
    {80, "Unsupported File Driver Function"},
    {81, "Unknown Error Posted"},
    {89, "Record Changed By Another Station"},
}};

static_assert(std::is_sorted(kTexts.begin(), kTexts.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; }));

}  // namespace

std::optional<std::string_view> messageText(int code) {
  const auto it = std::lower_bound(kTexts.begin(), kTexts.end(), code,
                                   [](const auto& entry, int c) { return entry.first < c; });
  if (it == kTexts.end() || it->first != code) return std::nullopt;
  return it->second;
}

}  // namespace vellico::runtime
