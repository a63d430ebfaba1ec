#include "data/warning_catalogue.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/error_state.h"

namespace vellico::data {
namespace {

constexpr WarningIcon Q = WarningIcon::Question;
constexpr WarningIcon X = WarningIcon::Exclamation;
constexpr AfterBox Returns = AfterBox::ReturnButton;
constexpr AfterBox Halts = AfterBox::Halt;

struct Expected {
  int id;
  const char* caption;
  const char* text;
  WarningIcon icon;
  int buttons;
  int defaultButton;
  AfterBox after;
  const char* haltText;
};

// Texts filled with T1 = "Name", T2 = "Second", T3 = "Third" and ErrorText
// "Access Denied (5)"; each text is passed with trailing blanks.
const Expected kCatalogue[] = {
    {1, "Invalid File",
     "Error: (Access Denied (5)) accessing Name.  Press OK to end this application.", X, 1, 1,
     Halts, "Invalid File!"},
    {2, "Invalid Key", "Name key file is invalid.  Do you want to rebuild the key?", Q, 6, 2,
     AfterBox::HaltOnNo, "Invalid Key!"},
    {3, "Key Rebuild Error",
     "Error: (Access Denied (5)) repairing key for Name.  Press OK to end this application.", X, 1,
     1, Halts, "Error Rebuilding Key!"},
    {4, "File Creation Error",
     "Error: (Access Denied (5)) creating Name.  Press OK to end this application.", X, 1, 1, Halts,
     "File Creation Error!"},
    {5, "File Creation Error",
     "Error: (Access Denied (5)) opening created file:Name.  Press OK to end this application.", X,
     1, 1, Halts, "File Creation Error!"},
    {6, "Procedure not defined", "The Procedure Name has not been defined.", X, 1, 1, Returns, ""},
    {7, "Record Retrieval Error",
     "Unable to read keyed record.  Error: Access Denied (5).  Insert Aborted", X, 1, 0, Returns,
     ""},
    {8, "Range Error", "The value of Name must be lower than Second.", X, 1, 1, Returns, ""},
    {9, "Range Error", "The value of Name must be higher than Second.", X, 1, 1, Returns, ""},
    {10, "Range Error", "The value of Name must be between Second and Third.", X, 1, 1, Returns,
     ""},
    {11, "Field Contents Error", "The value for Name must be found in the Second file.", X, 1, 1,
     Returns, ""},
    {12, "Referential Integrity Update Error",
     "This record is referenced from the file Name.  Linking field(s) have been restricted from "
     "change and have been reset to original values.",
     X, 1, 1, Returns, ""},
    {13, "Referential Integrity Delete Error",
     "This record is referenced from the file Name.  This record cannot be deleted while these "
     "references exist.",
     X, 1, 1, Returns, ""},
    {14, "Record Insert Error",
     "An error was experienced during the update of record.  Error: Access Denied (5).", X, 1, 1,
     Returns, ""},
    {15, "Update Operation Error",
     "An error (Access Denied (5)) was experienced when attempting to update a record from the "
     "file.  Probable Cause: Name.",
     X, 1, 1, Returns, ""},
    {16, "Record Update Error",
     "An error was experienced changing this record.  Do you want to try to save again?", X, 70, 64,
     Returns, ""},
    {17, "Delete Operation Error",
     "An error (Access Denied (5)) was experienced when attempting to delete a record from the "
     "file Name.",
     X, 1, 1, Returns, ""},
    {18, "Record Update Error",
     "An error was experienced deleting this record.  Do you want to try to save again?", X, 70, 64,
     Returns, ""},
    {19, "Invalid Request",
     "This procedure was called to insert a record, however inserts are not allowed for this "
     "procedure.  Press OK to return to the calling procedure",
     X, 1, 1, Returns, ""},
    {20, "Invalid Request",
     "This procedure was called to change a record, however changes are not allowed for this "
     "procedure.  Press OK to return to the calling procedure",
     X, 1, 1, Returns, ""},
    {21, "Invalid Request",
     "This procedure was called to delete a record, however deletions are not allowed for this "
     "procedure.  Press OK to return to the calling procedure",
     X, 1, 1, Returns, ""},
    {22, "File Creation Not Allowed",
     "The File Namewas not found, and creation of the file is not allowed.  Press OK to end this "
     "application.",
     X, 1, 1, Halts, "File Creation Error!"},
    {23, "Update Cancelled", "Are you sure you want to cancel?", Q, 6, 4, Returns, ""},
    {24, "Duplicate Key Error", "Adding this record creates a duplicate entry for the key:Name", X,
     1, 1, Returns, ""},
    {25, "Auto Increment Error",
     "Attempts to automatically number this record have failed.  Error: Access Denied (5).", X, 80,
     64, Returns, ""},
    {26, "File Load Error", "Name File Load Error.  Error: Access Denied (5).", X, 1, 1, Returns,
     ""},
    {27, "Cancel Request", "Are you certain you want to stop loading Name?", Q, 65, 64, Returns,
     ""},
    {28, "File Load Error", "Name File Load Error.  The file you've requested contains no text.", X,
     1, 1, Returns, ""},
    {29, "Beginning of File Error",
     "The beginning of the viewed file was encountered.  Do you want to start again from the end "
     "of the file?",
     Q, 6, 2, Returns, ""},
    {30, "File Access Error", "File (Name) could not be opened.  Error: Access Denied (5).", X, 1,
     1, Returns, ""},
    {31, "Process DELETE Error",
     "An error was experienced when deleting a record from the Second file.  Error: Access Denied "
     "(5)",
     X, 1, 1, Returns, ""},
    {32, "Confirm Delete",
     "You've selected to delete the highlighted record.  Press OK to confirm deletion of this "
     "record.",
     Q, 65, 64, Returns, ""},
    {33, "Update Cancelled", "Do you want to save the changes to this record?", Q, 70, 4, Returns,
     ""},
    {34, "Transaction Framing Error",
     "Error: (Access Denied (5)) attempting to frame the name transaction on Second.  Name "
     "transaction cancelled.",
     X, 1, 1, Returns, ""},
    {35, "Record Retrieval Error",
     "Error: (Access Denied (5)) attempting to access a record from the Name file.  Returning to "
     "previous window.",
     X, 1, 1, Returns, ""},
    {36, "View Open Error",
     "Error: (Access Denied (5)) attempting to open the current VIEW. Filter and Range Limits "
     "ignored.",
     X, 1, 1, Returns, ""},
};

TEST(WarningCatalogue, EveryWarningHasItsCaptionTextIconButtonsAndEnd) {
  ASSERT_EQ(std::size(kCatalogue), static_cast<std::size_t>(kLastWarning));
  for (const Expected& e : kCatalogue) {
    SCOPED_TRACE(e.id);
    const auto w = warningFor(e.id, "Name   ", "Second  ", "Third ", "Access Denied (5)  ", 5);
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(w->caption, e.caption);
    EXPECT_EQ(w->text, e.text);
    EXPECT_EQ(w->icon, e.icon);
    EXPECT_EQ(w->buttons, e.buttons);
    EXPECT_EQ(w->defaultButton, e.defaultButton);
    EXPECT_EQ(w->after, e.after);
    EXPECT_EQ(w->haltText, e.haltText);
  }
}

TEST(WarningCatalogue, TextsChooseTheirWordingByTheirArguments) {
  struct Case {
    int id;
    const char* t1;
    int errorCode;
    const char* caption;
    const char* text;
  };
  const Case cases[] = {
      {15, "vellic", 0, "Update Operation Error", "This record was changed by another station."},
      {15, "vellic", 89, "Update Operation Error", "This record was changed by another station."},
      {29, "Down  ", 5, "End of File Error",
       "The end of the viewed file was encountered.  Do you want to start again from the "
       "beginning?"},
      // The comparison counts letter case.
      {29, "down", 5, "Beginning of File Error",
       "The beginning of the viewed file was encountered.  Do you want to start again from the end "
       "of the file?"},
      {31, "Put ", 5, "Process PUT Error",
       "An error was experienced when making changes to the Second file.  Error: E (5)"},
      {34, "Delete", 48, "Transaction Framing Error",
       "Error: (E (5)) attempting to frame the delete transaction on Second.  Delete transaction "
       "cancelled."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.t1);
    const auto w = warningFor(c.id, c.t1, "Second", "", "E (5)", c.errorCode);
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(w->caption, c.caption);
    EXPECT_EQ(w->text, c.text);
  }
}

TEST(WarningCatalogue, NumbersOutsideTheCatalogueGiveNothing) {
  for (int id : {-1, 0, 37, 1000}) {
    EXPECT_FALSE(warningFor(id, "a", "b", "c", "e", 0).has_value()) << id;
  }
}

class ErrorTextTest : public ::testing::Test {
 protected:
  void TearDown() override { runtime::errorState().clear(); }
};

TEST_F(ErrorTextTest, NamesTheMessageAndCodeOfTheCurrentError) {
  struct Case {
    int code;
    const char* expected;
  };
  const Case cases[] = {
      {2, "File Not Found (2)"},
      {5, "Access Denied (5)"},
      {47, "Invalid Record Declaration (47)"},
  };
  for (const Case& c : cases) {
    runtime::errorState().post(c.code);
    EXPECT_EQ(errorText(), c.expected);
  }
  runtime::errorState().clear();
  EXPECT_EQ(errorText(), " (0)");
}

TEST_F(ErrorTextTest, ADriversOwnErrorShowsItsOwnMessageAndCode) {
  runtime::errorState().postDriverError("Page checksum wrong   ", "E17   ");
  EXPECT_EQ(errorText(), "Page checksum wrong (E17)");
}

TEST_F(ErrorTextTest, IsCutTo150Characters) {
  runtime::errorState().postDriverError(std::string(81, 'm'), std::string(81, 'c'));
  const std::string text = errorText();
  EXPECT_EQ(text.size(), kErrorTextLimit);
  EXPECT_EQ(text, std::string(81, 'm') + " (" + std::string(67, 'c'));
}

}  // namespace
}  // namespace vellico::data
