// The store's report of an inconsistency in its own structures or of a use
// against its rules: a "Runtime error" box naming the check by number, then
// the end of the process with exit code 2. A check that fails while the
// bytes of a data file are decoded, or a read that comes back short, is
// reported instead as damage of that file: "damaged data file: PATH".
//
// The end is immediate (_exit): no destructor or exit handler runs, so no
// closer commits the half-done operation. From the report on, every commit
// is refused, also one the hook itself might start (a box's event loop).
//
// The store must not depend on a window system, so the box is drawn by a
// hook the application installs. Without one the report goes to stderr.
// Tests install a hook that throws, to observe the number instead of ending;
// a hook that throws takes the error over, and commits work again.
#pragma once

#include <functional>
#include <string>

namespace vellico::store {

inline constexpr const char* kInternalErrorCaption = "Runtime error";

// The numbered checks: each report names its check by this fixed number.
namespace InternalCheck {
inline constexpr int kCursorInsertInReaderMode = 221;
inline constexpr int kHeaderFailedOnCursorInsert = 222;
inline constexpr int kHeaderFailedOnCursorFetch = 246;
inline constexpr int kCursorNodeNotInParent = 290;
inline constexpr int kCursorChangeInReaderMode = 327;
inline constexpr int kKeyAlreadyInPage = 696;
inline constexpr int kRemovedNodeNotInPage = 770;
inline constexpr int kRecordTooLong = 814;  // 15094 bytes or more
// A packed record's data asked for as one span, or its coded data short.
inline constexpr int kPackedDataMisread = 815;
inline constexpr int kHeaderFailedOnRootFetch = 1003;
inline constexpr int kHeaderFailedBeforeTruncate = 1147;
inline constexpr int kRecordNumberInReaderMode = 1168;
inline constexpr int kHeaderFailedOnRecordNumber = 1169;
inline constexpr int kRecordNumbersExhausted = 1178;  // the counter's top byte reached 0xFE
// An insert in reader mode, or at a level the tree does not have.
inline constexpr int kInsertRefused = 1199;
inline constexpr int kRemoveInReaderMode = 1208;
inline constexpr int kSingleRecordOverfullPage = 1369;  // one record in over 15094 bytes
inline constexpr int kSlotSizeMismatch = 1482;          // a page's slot is not its class's size
// A page's records do not decode to its expanded length, or its level is
// not one below its parent's.
inline constexpr int kDamagedPageRecords = 1607;
inline constexpr int kPageOverSizeBound = 1664;
inline constexpr int kSlotTooLarge = 1683;       // over 15104 bytes
inline constexpr int kPushUpBeyondClass = 1786;  // more units than the class size
inline constexpr int kMovingEmptyPage = 1896;
inline constexpr int kMovedPageNotReferenced = 1899;
// A short read, or a commit log that ends short.
inline constexpr int kShortRead = 2174;
inline constexpr int kReadNotMultipleOf64 = 2271;
inline constexpr int kReadFailed = 2276;
inline constexpr int kWriteNotMultipleOf64 = 2285;
// Lock requests that name both a lock number and a reader slot.
inline constexpr int kLockNamesBoth = 2327;
inline constexpr int kUnlockNamesBoth = 2351;
inline constexpr int kUnlockFailed = 2360;
// What a read finds that no commit can have written: a page whose keys lie
// outside the range its parent entry gives it (so it is reached from two
// entries, or from the wrong one); a key entry that does not match its record.
inline constexpr int kPageOutsideItsEntry = 3001;
inline constexpr int kEntryDoesNotMatchRecord = 3002;
}  // namespace InternalCheck

// The caption of the report of a damaged or unreadable data file; its
// number is still the check that found it (2174 for a short read, 2276 for
// a failed one).
inline constexpr const char* kDamagedDataFileCaption = "Damaged data file";
// The caption of the report of a data file another process holds past the
// store's lock wait (it may have been stopped).
inline constexpr const char* kHeldDataFileCaption = "Data files held";

// Receives the check's number, the caption and the text of the report. If
// the hook returns, the process ends with exit code 2.
using InternalErrorHook =
    std::function<void(int line, const std::string& caption, const std::string& text)>;

// Installs `hook` (an empty one restores the stderr report); returns the previous one.
InternalErrorHook setInternalErrorHook(InternalErrorHook hook);

// "Internal error : store line " + line.
std::string internalErrorText(int line);

// Reports the failed check `line` and ends the process; within a
// DecodingFile scope, reports the damage of that file instead.
[[noreturn]] void internalError(int line);

// "damaged data file: " + path.
std::string damagedDataFileText(const std::string& path);
// Reports `path` as damaged, found by the check `line`, and ends the process.
[[noreturn]] void damagedDataFile(const std::string& path, int line);
// "another Vellico process holds the data files: " + path.
std::string heldDataFileText(const std::string& path);
// Reports that another process holds `path` past the lock wait, found at
// the check `line`, and ends the process.
[[noreturn]] void heldDataFile(const std::string& path, int line);
// Reports that reading `path` failed with the file layer's `error`, and
// ends the process.
[[noreturn]] void unreadableDataFile(const std::string& path, int error);

// Yes from a report until the process ends (or its hook throws): no commit
// may run then.
bool endingAfterReport();

// While one lives, the store is decoding bytes read from `path`: a failed
// check is that file's damage. Scopes nest; the innermost names the file.
class DecodingFile {
 public:
  explicit DecodingFile(const std::string& path);
  ~DecodingFile();
  DecodingFile(const DecodingFile&) = delete;
  DecodingFile& operator=(const DecodingFile&) = delete;

 private:
  const std::string* outer_;
};

}  // namespace vellico::store
