// The numbers of the program's warnings, named once. data/warning_catalogue.cpp
// gives each its caption, text and buttons; callers name the warning they
// show by these, never by a bare number.
#pragma once

#include <cstdint>

namespace vellico::data {

namespace WarningNumber {
enum : std::int32_t {
  kInvalidFile = 1,            // a table's declaration is refused: the program ends
  kInvalidKey = 2,             // "key file is invalid": rebuild it, or end
  kKeyRebuildFailed = 3,       // the rebuild failed: the program ends
  kFileCreationFailed = 4,     // a missing table could not be created: ends
  kCreatedFileOpenFailed = 5,  // the new table could not be opened: ends
  kProcedureNotDefined = 6,
  kKeyedReadFailed = 7,
  kValueMustBeLower = 8,
  kValueMustBeHigher = 9,
  kValueMustBeBetween = 10,
  kValueNotInFile = 11,
  kReferencedOnUpdate = 12,
  kReferencedOnDelete = 13,
  kInsertFailed = 14,
  kUpdateFailed = 15,  // worded by the error: another station's change, or the cause
  kChangeFailedTryAgain = 16,
  kDeleteFailed = 17,
  kDeleteFailedTryAgain = 18,
  kInsertNotAllowed = 19,
  kChangeNotAllowed = 20,
  kDeleteNotAllowed = 21,
  kFileCreationNotAllowed = 22,
  kConfirmCancel = 23,
  kDuplicateKey = 24,
  kAutoNumberFailed = 25,
  kFileLoadFailed = 26,
  kConfirmStopLoading = 27,
  kFileHoldsNoText = 28,
  kEndOfViewedFile = 29,  // "Down": the end; otherwise the beginning
  kFileAccessFailed = 30,
  kProcessFailed = 31,  // "Put": a change; otherwise a delete
  kConfirmDelete = 32,
  kSaveChanges = 33,
  kTransactionFramingFailed = 34,
  kRecordRetrievalFailed = 35,
  kViewOpenFailed = 36,
};
}  // namespace WarningNumber

inline constexpr std::int32_t kFirstWarning = WarningNumber::kInvalidFile;
inline constexpr std::int32_t kLastWarning = WarningNumber::kViewOpenFailed;

}  // namespace vellico::data
