/*
 * Finds the fixed text of an error code by binary search in a constexpr array of code and text
 * pairs. The look-up relies on the order of that array, which is checked at compile time, so no
 * set-up call is needed. The texts are string literals, so a returned view stays valid for the
 * whole run.
 */
#include "runtime/message_texts.h"

#include <algorithm>
#include <array>
#include <utility>

#include "runtime/error_codes.h"

namespace vellico::runtime {

namespace {

// Sorted by code. Operating-system numbers above these (and 300 + n from
// posting 0) have no text and are posted as "Unknown Error Posted : n".
constexpr std::array<std::pair<int, std::string_view>, 27> kTexts{{
    {ErrorCode::kFileNotFound, "File Not Found"},
    {ErrorCode::kPathNotFound, "Path Not Found"},
    {ErrorCode::kTooManyOpenFiles, "Too Many Open Files"},
    {ErrorCode::kAccessDenied, "Access Denied"},
    {ErrorCode::kInsufficientMemory, "Insufficient Memory"},
    {ErrorCode::kFileAlreadyLocked, "File Is Already Locked"},
    {ErrorCode::kRecordNotAvailable, "Record Not Available"},
    {ErrorCode::kRecordNotFound, "Record Not Found"},
    {ErrorCode::kInvalidDataFile, "Invalid Data File"},
    {ErrorCode::kFileNotOpen, "File Not Open"},
    {ErrorCode::kCreatesDuplicateKey, "Creates Duplicate Key"},
    {ErrorCode::kRecordAlreadyHeld, "Record Is Already Held"},
    {ErrorCode::kInvalidFilename, "Invalid Filename"},
    {ErrorCode::kKeyFileMustBeRebuilt, "Key File Must Be Rebuilt"},
    {ErrorCode::kInvalidRecordDeclaration, "Invalid Record Declaration"},
    {ErrorCode::kUnableToLogTransaction, "Unable To Log Transaction"},
    {ErrorCode::kFileAlreadyOpen, "File Already Open"},
    {ErrorCode::kNoCreateAttribute, "No Create Attribute"},
    {ErrorCode::kLogoutAlreadyActive, "LOGOUT Already Active"},
    {ErrorCode::kExclusiveAccessRequired, "Exclusive Access Required"},
    {ErrorCode::kUnableToRollback, "Unable To ROLLBACK Transaction"},
    {ErrorCode::kInvalidFieldTypeDescriptor, "Invalid Field Type Descriptor"},
    {ErrorCode::kInvalidIndexString, "Invalid Index String"},
    {ErrorCode::kUnsupportedDataType, "Unsupported Data Type In File"},
    {ErrorCode::kUnsupportedDriverFunction, "Unsupported File Driver Function"},
    {ErrorCode::kUnknownErrorPosted, "Unknown Error Posted"},
    {ErrorCode::kRecordChangedByAnotherStation, "Record Changed By Another Station"},
}};

// The binary search needs ascending codes, so a misplaced row stops the build instead of making
// look-ups miss. Two rows with the same code would still pass, and the first would win.
static_assert(std::is_sorted(kTexts.begin(), kTexts.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; }));

}  // namespace

std::optional<std::string_view> messageText(int code) {
  const auto it = std::lower_bound(kTexts.begin(), kTexts.end(), code,
                                   [](const auto& entry, int c) { return entry.first < c; });
  // In a gap between codes the search stops at the next larger one, hence the equality test. Past
  // the last row it gives end(), which must be tested first because it cannot be dereferenced.
  if (it == kTexts.end() || it->first != code) return std::nullopt;
  return it->second;
}

}  // namespace vellico::runtime
