// The error codes that table operations leave in the error state, one name
// for each number; message_texts.cpp gives each its text. The file layer's
// operating-system numbers (platform/file_system.h) are posted as they are
// and share 2 to 5, 32 and 33 with this list.
#pragma once

namespace vellico::ErrorCode {

inline constexpr int kNone = 0;
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInsufficientMemory = 8;
inline constexpr int kFileAlreadyLocked = 32;
inline constexpr int kRecordNotAvailable = 33;  // also the end of a table or of a range
inline constexpr int kRecordNotFound = 35;
inline constexpr int kInvalidDataFile = 36;
inline constexpr int kFileNotOpen = 37;
inline constexpr int kCreatesDuplicateKey = 40;
inline constexpr int kRecordAlreadyHeld = 43;
inline constexpr int kInvalidFilename = 45;
inline constexpr int kKeyFileMustBeRebuilt = 46;
inline constexpr int kInvalidRecordDeclaration = 47;
inline constexpr int kUnableToLogTransaction = 48;
inline constexpr int kFileAlreadyOpen = 52;
inline constexpr int kNoCreateAttribute = 54;
inline constexpr int kLogoutAlreadyActive = 56;
inline constexpr int kExclusiveAccessRequired = 63;
inline constexpr int kUnableToRollback = 65;
inline constexpr int kInvalidFieldTypeDescriptor = 75;
inline constexpr int kInvalidIndexString = 76;
inline constexpr int kUnsupportedDataType = 79;
inline constexpr int kUnsupportedDriverFunction = 80;
inline constexpr int kUnknownErrorPosted = 81;
inline constexpr int kRecordChangedByAnotherStation = 89;
inline constexpr int kDriverOwnError = 90;

}  // namespace vellico::ErrorCode
