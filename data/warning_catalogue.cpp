/*
 * Composes the caption, text, buttons and follow-up action for a warning number, and formats the
 * current error state as a short text. warningFor trims its inputs, picks a case by number and
 * lets one of three builders, notice, halting or choice, fill in the result. It reads no global
 * state: the caller takes the error text and code first and passes them in, so a failed call must
 * be described before anything else changes the error state. The returned strings own their
 * characters and do not depend on the inputs.
 */
#include "data/warning_catalogue.h"

#include <cctype>
#include <string>

#include "runtime/error_codes.h"
#include "runtime/error_state.h"

namespace vellico::data {
namespace {

// Removes blanks at the end only; leading blanks, tabs and NULs stay. The result is a view into
// the caller's characters, and a text of blanks becomes empty.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  // std::tolower is undefined for negative values other than EOF, and a plain char above 0x7F may
  // be negative, hence the cast to unsigned char first.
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

// These repeat the button codes of data/standard_warning.h, which itself includes this catalogue's
// header. The values must stay equal, because callers compare the result with those codes.
constexpr int kOk = 1;
constexpr int kYes = 2;
constexpr int kNo = 4;
constexpr int kCancel = 64;
constexpr int kYesNo = kYes | kNo;
constexpr int kOkCancel = kOk | kCancel;
constexpr int kYesNoCancel = kYes | kNo | kCancel;
// 16 is the Retry button, so the sum is 80.
constexpr int kRetryCancel = 16 | kCancel;

// An OK box with the warning icon that returns the button.
Warning notice(std::string caption, std::string text) {
  // The remaining members keep the defaults of Warning: exclamation icon, OK as the only button
  // and the default one, and ReturnButton afterwards.
  return {.caption = std::move(caption), .text = std::move(text)};
}

// Keeps the default single OK button, so closing the box can only lead to the halt. `text` is for
// this first box and `haltText` for the "Halt" box that follows.
Warning halting(std::string caption, std::string text, std::string haltText) {
  return {.caption = std::move(caption),
          .text = std::move(text),
          .after = AfterBox::Halt,
          .haltText = std::move(haltText)};
}

// The result has `after` at ReturnButton, so the caller receives the answer itself; a warning that
// needs another action sets it afterwards, as number 2 does. `defaultButton` is also the answer
// when no box hook is installed.
Warning choice(std::string caption, std::string text, WarningIcon icon, int buttons,
               int defaultButton) {
  return {.caption = std::move(caption),
          .text = std::move(text),
          .icon = icon,
          .buttons = buttons,
          .defaultButton = defaultButton};
}

// Starts with its own full stop, so it follows a file name directly.
constexpr const char* kEndApplication = ".  Press OK to end this application.";
constexpr const char* kReturnToCaller = "  Press OK to return to the calling procedure";

}  // namespace

std::string errorText() {
  const runtime::ErrorState& state = runtime::errorState();
  std::string text;
  if (state.code() == ErrorCode::kDriverOwnError) {
    // With a driver's own error the general code is the same for all of them; only the driver's
    // message and code tell which error it was.
    text = join({trimmed(state.driverMessage()), " (", trimmed(state.driverCode()), ")"});
  } else {
    text = join({trimmed(state.message()), " (", std::to_string(state.code()), ")"});
  }
  // The cut falls on the end, where the code stands. A message of 148 characters with code 47
  // makes 153 characters, and the cut to 150 removes "47)".
  if (text.size() > kErrorTextLimit) text.resize(kErrorTextLimit);
  return text;
}

// Texts that a warning does not use are ignored, and missing ones leave a gap in the sentence
// rather than failing. The views made here are read only while the strings are joined, so the
// inputs need to live no longer than the call.
std::optional<Warning> warningFor(int id, std::string_view t1In, std::string_view t2In,
                                  std::string_view t3In, std::string_view errorTextIn,
                                  int errorCode) {
  // Callers may pass fixed-width fields padded with blanks. Trimming keeps the padding out of the
  // sentences and lets the comparisons with "Down" and "Put" below succeed.
  const std::string_view t1 = trimmed(t1In);
  const std::string_view t2 = trimmed(t2In);
  const std::string_view t3 = trimmed(t3In);
  const std::string_view e = trimmed(errorTextIn);
  switch (id) {
    case 1:
      // The error text brings its own parentheses: with "No access (5)" and "VELLIC" this reads
      // "Error: (No access (5)) accessing VELLIC.  Press OK to end this application."
      return halting("Invalid File", join({"Error: (", e, ") accessing ", t1, kEndApplication}),
                     "Invalid File!");
    case 2: {
      Warning w = choice("Invalid Key",
                         join({t1, " key file is invalid.  Do you want to rebuild the key?"}),
                         WarningIcon::Question, kYesNo, kYes);
      // choice leaves the answer to the caller, so the halt on No is added here. Yes is the
      // default, so without a box hook the program goes on to the rebuild.
      w.after = AfterBox::HaltOnNo;
      w.haltText = "Invalid Key!";
      return w;
    }
    case 3:
      return halting("Key Rebuild Error",
                     join({"Error: (", e, ") repairing key for ", t1, kEndApplication}),
                     "Error Rebuilding Key!");
    case 4:
      return halting("File Creation Error",
                     join({"Error: (", e, ") creating ", t1, kEndApplication}),
                     "File Creation Error!");
    case 5:
      return halting("File Creation Error",
                     join({"Error: (", e, ") opening created ", "file:", t1, kEndApplication}),
                     "File Creation Error!");
    case 6:
      return notice("Procedure not defined",
                    join({"The Procedure ", t1, " has not ", "been defined."}));
    case 7:
      // No path raises it; it reads like a failed keyed read, so it is captioned so.
      return choice("Record Retrieval Error",
                    join({"Unable to read keyed record.  Error: ", e, ".  Insert Aborted"}),
                    WarningIcon::Exclamation, kOk, 0);
    case 8:
      return notice("Range Error",
                    join({"The value of ", t1, " must", " be lower than ", t2, "."}));
    case 9:
      return notice("Range Error",
                    join({"The value of ", t1, " must be", " higher than ", t2, "."}));
    case 10:
      // The one warning that uses all three texts: the field, then the lower and the upper limit.
      return notice("Range Error",
                    join({"The value of ", t1, " must be ", "between ", t2, " and ", t3, "."}));
    case 11:
      return notice("Field Contents Error",
                    join({"The value for ", t1, " must be ", "found in the ", t2, " file."}));
    case 12:
      return notice("Referential Integrity Update Error",
                    join({"This record is referenced from the file ", t1,
                          ".  Linking field(s) have been restricted",
                          " from change and have been reset to original values."}));
    case 13:
      return notice("Referential Integrity Delete Error",
                    join({"This record is referenced from the file ", t1,
                          ".  This record cannot be deleted while", " these references exist."}));
    case 14:
      return notice(
          "Record Insert Error",
          join({"An error was experienced during the update of record.  Error: ", e, "."}));
    case 15:
      // Code 0 counts as a change by another station too: an update can be refused without an
      // error being set. The decision rests on the numeric code, since the error text is only
      // wording.
      if (errorCode == 0 || errorCode == ErrorCode::kRecordChangedByAnotherStation) {
        return notice("Update Operation Error", "This record was changed by another station.");
      }
      return notice(
          "Update Operation Error",
          join({"An error (", e, ") was experienced",
                " when attempting to update a record from the file.  Probable Cause: ", t1, "."}));
    case 16:
      // Cancel is the default, so a box closed by its default button, or not shown for want of a
      // hook, gives 64 and not a request to try again.
      return choice("Record Update Error",
                    "An error was experienced changing this record.  Do you want to try to save "
                    "again?",
                    WarningIcon::Exclamation, kYesNoCancel, kCancel);
    case 17:
      return notice("Delete Operation Error",
                    join({"An error (", e, ") was experienced",
                          " when attempting to delete a record from the file ", t1, "."}));
    case 18:
      return choice("Record Update Error",
                    "An error was experienced deleting this record.  Do you want to try to save "
                    "again?",
                    WarningIcon::Exclamation, kYesNoCancel, kCancel);
    case 19:
      return notice("Invalid Request",
                    join({"This procedure was called to insert a record, however inserts are not "
                          "allowed for this procedure.",
                          kReturnToCaller}));
    case 20:
      return notice("Invalid Request",
                    join({"This procedure was called to change a record, however changes are not "
                          "allowed for this procedure.",
                          kReturnToCaller}));
    case 21:
      return notice("Invalid Request",
                    join({"This procedure was called to delete a record, however deletions are "
                          "not allowed for this procedure.",
                          kReturnToCaller}));
    case 22:
      // Ends the program like numbers 1 and 3 to 5, but its text leaves out the error.
      return halting(
          "File Creation Not Allowed",
          join({"The File ", t1, "was not found, ",
                "and creation of the file is not allowed.  Press OK to end ", "this application."}),
          "File Creation Error!");
    case 23:
      // Yes confirms the cancelling, so the default No (4) keeps the user's work going.
      return choice("Update Cancelled", "Are you sure you want to cancel?", WarningIcon::Question,
                    kYesNo, kNo);
    case 24:
      return notice("Duplicate Key Error",
                    join({"Adding this record creates a duplicate entry for the key:", t1}));
    case 25:
      // The answers are Retry (16) and Cancel (64), not Yes and No; a caller that tests for Yes
      // would never see it.
      return choice(
          "Auto Increment Error",
          join({"Attempts to automatically number this record have failed.  Error: ", e, "."}),
          WarningIcon::Exclamation, kRetryCancel, kCancel);
    case 26:
      return notice("File Load Error", join({t1, " File Load Error.  ", "Error: ", e, "."}));
    case 27:
      // OK (1) means stop loading here; the default Cancel (64) lets the load go on.
      return choice("Cancel Request", join({"Are you certain you want to stop loading ", t1, "?"}),
                    WarningIcon::Question, kOkCancel, kCancel);
    case 28:
      return notice("File Load Error", join({t1, " File Load Error.  ",
                                             "The file you've requested contains no text."}));
    case 29:
      // `t1` is the direction, compared with exact case. Anything else, even an empty text, is
      // taken as the beginning of the file.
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
    case 30:
      return notice("File Access Error",
                    join({"File (", t1, ") could not be ", "opened.  Error: ", e, "."}));
    case 31:
      // `t1` names the operation and `t2` the file, unlike most file warnings, where the file
      // comes first. Any operation other than exactly "Put" is reported as a delete.
      if (t1 == "Put") {
        return notice("Process PUT Error",
                      join({"An error was experienced when making changes to the ", t2,
                            " file.  Error: ", e}));
      }
      return notice("Process DELETE Error",
                    join({"An error was experienced when deleting a record from the ", t2,
                          " file.  Error: ", e}));
    case 32:
      return choice("Confirm Delete",
                    "You've selected to delete the highlighted record.  Press OK to confirm "
                    "deletion of this record.",
                    WarningIcon::Question, kOkCancel, kCancel);
    case 33:
      // Shares its caption with number 23 but asks the opposite question: here Yes keeps the
      // changes, No (4, the default) drops them and Cancel is a third answer.
      return choice("Update Cancelled", "Do you want to save the changes to this record?",
                    WarningIcon::Question, kYesNoCancel, kNo);
    case 34:
      // `t1` appears twice, in lower case inside the sentence and as given at the start of the
      // next: "Insert" gives "insert transaction on" and later "Insert transaction cancelled."
      return notice("Transaction Framing Error",
                    join({"Error: (", e, ") attempting to frame the ", lowerCase(t1),
                          " transaction on ", t2, ".  ", t1, " transaction cancelled."}));
    case 35:
      return notice("Record Retrieval Error",
                    join({"Error: (", e, ") attempting to access a ", "record from the ", t1,
                          " file.  Returning to ", "previous window."}));
    case 36:
      return notice("View Open Error", join({"Error: (", e, ") attempting to open the ",
                                             "current VIEW. Filter and Range Limits ignored."}));
    default:
      // Lets standardWarning return 0, which is no button's code, without showing a box.
      return std::nullopt;
  }
}

}  // namespace vellico::data
