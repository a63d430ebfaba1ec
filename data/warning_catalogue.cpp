/*
 * Turns a warning number and its texts into the description of a message box: caption, text, icon,
 * buttons and what follows when it closes. Nothing is shown or ended here; that is left to whoever
 * acts on the result. errorText words the current error state, while warningFor takes the error's
 * text and code as arguments, so they must be captured before another store call replaces the
 * error.
 */
#include "data/warning_catalogue.h"

#include <cctype>
#include <string>

#include "data/warning_numbers.h"
#include "runtime/error_codes.h"
#include "runtime/error_state.h"

namespace vellico::data {
namespace {

// Fixed-width fields arrive padded with blanks, which would leave gaps inside a sentence. The
// result is a view into the caller's text and must not outlive it; a text of blanks alone becomes
// empty.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  // std::tolower is undefined for negative values other than EOF, and a char above 127 can be
  // negative, hence the cast through unsigned char.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Texts are joined exactly as the catalogue gives them; pieces like "file:"
// followed directly by T1 lack a blank on purpose.
std::string join(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (std::string_view piece : pieces) text += piece;
  return text;
}

// These equal the kButton codes of data/standard_warning.h and must change with them. Each is a
// separate bit, so a set is their sum: Yes, No and Cancel give 2 + 4 + 64 = 70.
constexpr int kOk = 1;
constexpr int kYes = 2;
constexpr int kNo = 4;
constexpr int kCancel = 64;
constexpr int kYesNo = kYes | kNo;
constexpr int kOkCancel = kOk | kCancel;
constexpr int kYesNoCancel = kYes | kNo | kCancel;
constexpr int kRetryCancel = 16 | kCancel;

// An OK box with the warning icon that returns the button.
Warning notice(std::string caption, std::string text) {
  return {.caption = std::move(caption), .text = std::move(text)};
}

Warning halting(std::string caption, std::string text, std::string haltText) {
  return {.caption = std::move(caption),
          .text = std::move(text),
          .after = AfterBox::Halt,
          .haltText = std::move(haltText)};
}

// Leaves `after` at its default; a case that wants the program to act on the answer sets it on the
// result, as kInvalidKey does.
Warning choice(std::string caption, std::string text, WarningIcon icon, int buttons,
               int defaultButton) {
  return {.caption = std::move(caption),
          .text = std::move(text),
          .icon = icon,
          .buttons = buttons,
          .defaultButton = defaultButton};
}

// Starts with a full stop because it directly follows a name; kReturnToCaller follows a finished
// sentence and so starts with blanks.
constexpr const char* kEndApplication = ".  Press OK to end this application.";
constexpr const char* kReturnToCaller = "  Press OK to return to the calling procedure";

}  // namespace

std::string errorText() {
  const runtime::ErrorState& state = runtime::errorState();
  std::string text;
  // With this code the details lie in the driver's own message and code, so these replace the
  // general ones.
  if (state.code() == ErrorCode::kDriverOwnError) {
    text = join({trimmed(state.driverMessage()), " (", trimmed(state.driverCode()), ")"});
  } else {
    // The string made by std::to_string lives until the end of this statement, long enough for
    // join to copy it. A message M with code 40 gives "M (40)".
    text = join({trimmed(state.message()), " (", std::to_string(state.code()), ")"});
  }
  // Cut after joining, so an overlong message loses its closing code first.
  if (text.size() > kErrorTextLimit) text.resize(kErrorTextLimit);
  return text;
}

// Each case uses the texts it needs and ignores the rest, so what T1 means depends on the number:
// a table, a field, a procedure or a word that picks the wording. An empty text is not noticed and
// leaves a hole in the sentence.
std::optional<Warning> warningFor(int id, std::string_view t1In, std::string_view t2In,
                                  std::string_view t3In, std::string_view errorTextIn,
                                  int errorCode) {
  // Trimmed before the switch because the texts are compared as well as joined: "Down " must still
  // equal "Down".
  const std::string_view t1 = trimmed(t1In);
  const std::string_view t2 = trimmed(t2In);
  const std::string_view t3 = trimmed(t3In);
  const std::string_view e = trimmed(errorTextIn);
  switch (id) {
    case WarningNumber::kInvalidFile:
      return halting("Invalid File", join({"Error: (", e, ") accessing ", t1, kEndApplication}),
                     "Invalid File!");
    case WarningNumber::kInvalidKey: {
      Warning w = choice("Invalid Key",
                         join({t1, " key file is invalid.  Do you want to rebuild the key?"}),
                         WarningIcon::Question, kYesNo, kYes);
      // Yes returns to the caller, which has to rebuild the key; No ends the program with
      // haltText.
      w.after = AfterBox::HaltOnNo;
      w.haltText = "Invalid Key!";
      return w;
    }
    case WarningNumber::kKeyRebuildFailed:
      return halting("Key Rebuild Error",
                     join({"Error: (", e, ") repairing key for ", t1, kEndApplication}),
                     "Error Rebuilding Key!");
    case WarningNumber::kFileCreationFailed:
      return halting("File Creation Error",
                     join({"Error: (", e, ") creating ", t1, kEndApplication}),
                     "File Creation Error!");
    case WarningNumber::kCreatedFileOpenFailed:
      return halting("File Creation Error",
                     join({"Error: (", e, ") opening created ", "file:", t1, kEndApplication}),
                     "File Creation Error!");
    case WarningNumber::kProcedureNotDefined:
      return notice("Procedure not defined",
                    join({"The Procedure ", t1, " has not ", "been defined."}));
    case WarningNumber::kKeyedReadFailed:
      // No path raises it; it reads like a failed keyed read, so it is captioned so.
      return choice("Record Retrieval Error",
                    join({"Unable to read keyed record.  Error: ", e, ".  Insert Aborted"}),
                    WarningIcon::Exclamation, kOk, 0);
    case WarningNumber::kValueMustBeLower:
      return notice("Range Error",
                    join({"The value of ", t1, " must", " be lower than ", t2, "."}));
    case WarningNumber::kValueMustBeHigher:
      return notice("Range Error",
                    join({"The value of ", t1, " must be", " higher than ", t2, "."}));
    case WarningNumber::kValueMustBeBetween:
      return notice("Range Error",
                    join({"The value of ", t1, " must be ", "between ", t2, " and ", t3, "."}));
    case WarningNumber::kValueNotInFile:
      return notice("Field Contents Error",
                    join({"The value for ", t1, " must be ", "found in the ", t2, " file."}));
    // The text claims the fields are back at their old values, so the caller must restore them;
    // nothing here does.
    case WarningNumber::kReferencedOnUpdate:
      return notice("Referential Integrity Update Error",
                    join({"This record is referenced from the file ", t1,
                          ".  Linking field(s) have been restricted",
                          " from change and have been reset to original values."}));
    case WarningNumber::kReferencedOnDelete:
      return notice("Referential Integrity Delete Error",
                    join({"This record is referenced from the file ", t1,
                          ".  This record cannot be deleted while", " these references exist."}));
    case WarningNumber::kInsertFailed:
      return notice(
          "Record Insert Error",
          join({"An error was experienced during the update of record.  Error: ", e, "."}));
    case WarningNumber::kUpdateFailed:
      // Code 0 means no error is on record, so there is none to quote; the box then blames another
      // station, as it does for the code that says so outright. Code 40, say, goes on to the
      // second text, which quotes the error.
      if (errorCode == 0 || errorCode == ErrorCode::kRecordChangedByAnotherStation) {
        return notice("Update Operation Error", "This record was changed by another station.");
      }
      // riInsert reports here too, and it passes the table's word as T1, so a refused folder reads
      // "Probable Cause: Folder."
      return notice(
          "Update Operation Error",
          join({"An error (", e, ") was experienced",
                " when attempting to update a record from the file.  Probable Cause: ", t1, "."}));
    // Cancel is the default, and without a box hook the default counts as pressed, so a caller
    // that retries on Yes cannot loop forever there.
    case WarningNumber::kChangeFailedTryAgain:
      return choice("Record Update Error",
                    "An error was experienced changing this record.  Do you want to try to save "
                    "again?",
                    WarningIcon::Exclamation, kYesNoCancel, kCancel);
    case WarningNumber::kDeleteFailed:
      return notice("Delete Operation Error",
                    join({"An error (", e, ") was experienced",
                          " when attempting to delete a record from the file ", t1, "."}));
    case WarningNumber::kDeleteFailedTryAgain:
      return choice("Record Update Error",
                    "An error was experienced deleting this record.  Do you want to try to save "
                    "again?",
                    WarningIcon::Exclamation, kYesNoCancel, kCancel);
    case WarningNumber::kInsertNotAllowed:
      return notice("Invalid Request",
                    join({"This procedure was called to insert a record, however inserts are not "
                          "allowed for this procedure.",
                          kReturnToCaller}));
    case WarningNumber::kChangeNotAllowed:
      return notice("Invalid Request",
                    join({"This procedure was called to change a record, however changes are not "
                          "allowed for this procedure.",
                          kReturnToCaller}));
    case WarningNumber::kDeleteNotAllowed:
      return notice("Invalid Request",
                    join({"This procedure was called to delete a record, however deletions are "
                          "not allowed for this procedure.",
                          kReturnToCaller}));
    case WarningNumber::kFileCreationNotAllowed:
      return halting(
          "File Creation Not Allowed",
          join({"The File ", t1, "was not found, ",
                "and creation of the file is not allowed.  Press OK to end ", "this application."}),
          "File Creation Error!");
    case WarningNumber::kConfirmCancel:
      return choice("Update Cancelled", "Are you sure you want to cancel?", WarningIcon::Question,
                    kYesNo, kNo);
    case WarningNumber::kDuplicateKey:
      return notice("Duplicate Key Error",
                    join({"Adding this record creates a duplicate entry for the key:", t1}));
    case WarningNumber::kAutoNumberFailed:
      return choice(
          "Auto Increment Error",
          join({"Attempts to automatically number this record have failed.  Error: ", e, "."}),
          WarningIcon::Exclamation, kRetryCancel, kCancel);
    case WarningNumber::kFileLoadFailed:
      return notice("File Load Error", join({t1, " File Load Error.  ", "Error: ", e, "."}));
    // The answers are easily misread: OK stops the loading, and Cancel, the default, lets it go
    // on.
    case WarningNumber::kConfirmStopLoading:
      return choice("Cancel Request", join({"Are you certain you want to stop loading ", t1, "?"}),
                    WarningIcon::Question, kOkCancel, kCancel);
    case WarningNumber::kFileHoldsNoText:
      return notice("File Load Error", join({t1, " File Load Error.  ",
                                             "The file you've requested contains no text."}));
    case WarningNumber::kEndOfViewedFile:
      // T1 is not shown here; it picks the wording. The match is exact, and anything but "Down",
      // an empty text included, gets the beginning-of-file question.
      if (t1 == "Down") {
        return choice("End of File Error",
                      "The end of the viewed file was encountered.  Do you want to start again "
                      "from the beginning?",
                      WarningIcon::Question, kYesNo, kYes);
      }
      return choice("Beginning of File Error",
                    "The beginning of the viewed file was encountered.  Do you want to start "
                    "again from the end of the file?",
                    WarningIcon::Question, kYesNo, kYes);
    // A plain notice that returns its button; checkOpen relies on that answer being other than 0
    // to end the program itself with "Disk Error".
    case WarningNumber::kFileAccessFailed:
      return notice("File Access Error",
                    join({"File (", t1, ") could not be ", "opened.  Error: ", e, "."}));
    case WarningNumber::kProcessFailed:
      if (t1 == "Put") {
        return notice("Process PUT Error",
                      join({"An error was experienced when making changes to the ", t2,
                            " file.  Error: ", e}));
      }
      return notice("Process DELETE Error",
                    join({"An error was experienced when deleting a record from the ", t2,
                          " file.  Error: ", e}));
    // Cancel is the default so that a hasty Enter deletes nothing.
    case WarningNumber::kConfirmDelete:
      return choice("Confirm Delete",
                    "You've selected to delete the highlighted record.  Press OK to confirm "
                    "deletion of this record.",
                    WarningIcon::Question, kOkCancel, kCancel);
    case WarningNumber::kSaveChanges:
      return choice("Update Cancelled", "Do you want to save the changes to this record?",
                    WarningIcon::Question, kYesNoCancel, kNo);
    // T1 appears twice, in lower case inside the sentence and as given where a new one starts.
    // "Delete" and "Folder" give: attempting to frame the delete transaction on Folder.  Delete
    // transaction cancelled.
    case WarningNumber::kTransactionFramingFailed:
      return notice("Transaction Framing Error",
                    join({"Error: (", e, ") attempting to frame the ", lowerCase(t1),
                          " transaction on ", t2, ".  ", t1, " transaction cancelled."}));
    case WarningNumber::kRecordRetrievalFailed:
      return notice("Record Retrieval Error",
                    join({"Error: (", e, ") attempting to access a ", "record from the ", t1,
                          " file.  Returning to ", "previous window."}));
    case WarningNumber::kViewOpenFailed:
      return notice("View Open Error", join({"Error: (", e, ") attempting to open the ",
                                             "current VIEW. Filter and Range Limits ignored."}));
    // `id` is a plain int, so the compiler does not point out a number without a case; it ends
    // here, and standardWarning answers such a number with 0.
    default:
      return std::nullopt;
  }
}

}  // namespace vellico::data
