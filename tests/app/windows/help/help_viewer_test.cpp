/*
 * Runs the whole help viewer on a help.txt in a temporary current directory. A test writes the
 * file, creates a HelpUser and calls showHelpViewer, which returns once the viewer has been left.
 * During that call HelpUser acts from the waiting hook and records titles, progress values,
 * message boxes and list lines, which the test checks afterwards. The HelpUser must exist before
 * the call, with its wishes already set, because it is what closes the viewer. Request and
 * response pass through the shared globals, which SetUp presets.
 */
#include "app/windows/help_viewer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QWidget>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/windows/global_state.h"
#include "tests/app/windows/help/help_folder.h"
#include "tests/app/windows/help/help_user.h"
#include "ui/message_box.h"

namespace vellico::app::testing {
namespace {

// Splits at CR LF and returns at most `count` lines without their line ends; fewer if the text
// runs out first. Each line in `bytes` must end in CR LF, as those of numberedLines do, because
// the position moves on from the line end that was found.
std::vector<std::string> firstLines(const std::string& bytes, std::size_t count) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (lines.size() < count && at < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", at);
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

class HelpViewerTest : public HelpFolderTest {
 protected:
  void SetUp() override {
    HelpFolderTest::SetUp();
    // Both values differ from what the viewer is expected to leave behind, so a test that finds
    // kNone and kCancelled afterwards knows that the viewer set them.
    globals().globalRequest = Request::kChange;  // cleared on entry
    globals().globalResponse = Response::kNone;
  }
};

TEST_F(HelpViewerTest, AFileOf50000BytesLoadsInSlicesWithThePercentageMoving) {
  const std::string bytes = numberedLines(500, 98);
  ASSERT_EQ(bytes.size(), 50000u);
  writeHelp(bytes);
  HelpUser user;
  showHelpViewer();
  EXPECT_FALSE(user.timedOut());
  // A title is noted whenever the waiting window changes, so this also proves the order: the
  // progress window comes first and the viewer waits only after it.
  EXPECT_EQ(user.titles, (std::vector<std::string>{"Reading File", "Vellico"}));
  EXPECT_TRUE(user.viewerHasIcon);
  EXPECT_FALSE(user.progressHasCloseBox);
  // The bar moved through values of the slices, up to 100.
  ASSERT_GE(user.values.size(), 3u);
  // The first value and text are taken at the progress window's first wait, before any slice has
  // moved the bar. That text has no leading blanks, unlike the padded ones that follow.
  EXPECT_EQ(user.values.front(), 0);
  EXPECT_EQ(user.percentTexts.front(), "0% Completed");
  EXPECT_EQ(user.values.back(), 100);
  EXPECT_EQ(user.percentTexts.back(), "100% Completed");
  for (std::size_t i = 1; i < user.values.size(); ++i) {
    EXPECT_GT(user.values[i], user.values[i - 1]);
    const int v = user.values[i];
    EXPECT_TRUE(v == 40 || v == 80 || v == 100) << v;
    // Named, not a temporary: GCC 12 misreads "x" + temporary (-Wrestrict) at -O3.
    const std::string percent = std::to_string(v);
    // The text is read inside the bar's valueChanged signal, so it matches only if the viewer sets
    // the text before it moves the bar; the other way round, 80 would be recorded with " 40%
    // Completed". Below 100 one blank pads the number to three places.
    EXPECT_EQ(user.percentTexts[i], (v < 100 ? " " : "") + percent + "% Completed");
  }
  EXPECT_TRUE(user.boxes.empty());
  ASSERT_EQ(user.shownLines.size(), 1u);
  EXPECT_EQ(user.shownLines[0], firstLines(bytes, 500));
  EXPECT_TRUE(user.listEnabled[0]);
  EXPECT_EQ(globals().globalRequest, Request::kNone);
  EXPECT_EQ(globals().globalResponse, Response::kCancelled);
  EXPECT_STREQ(globals().asciiFileName.c_str(), "help.txt");
}

TEST_F(HelpViewerTest, TabsLongLinesAndALastLineWithoutEndAreShown) {
  writeHelp("Vellico\tHelp\r\n" + std::string(300, '=') + "\r\n\tindented\r\nlast");
  HelpUser user;
  showHelpViewer();
  ASSERT_EQ(user.shownLines.size(), 1u);
  // "Vellico" fills seven columns, so its tab becomes a single blank, while a tab at the start of
  // a line becomes eight.
  EXPECT_EQ(user.shownLines[0], (std::vector<std::string>{"Vellico Help", std::string(255, '='),
                                                          "        indented", "last"}));
}

TEST_F(HelpViewerTest, CancelStopsLoadingOnlyWhenConfirmed) {
  const std::string bytes = numberedLines(2000, 98);  // ten slices
  struct Case {
    int answer;
    bool partial;
  };
  // OK confirms the cancelling and leaves part of the text; Cancel refuses it, and loading must go
  // on to the last line. Each round needs its own HelpUser, since the wish to cancel is used up by
  // the first press.
  for (const Case c : {Case{ui::kButtonOk, true}, Case{ui::kButtonCancel, false}}) {
    SCOPED_TRACE(c.answer);
    writeHelp(bytes);
    HelpUser user;
    user.cancelOnceMoved().answer(c.answer);
    showHelpViewer();
    EXPECT_FALSE(user.timedOut());
    ASSERT_EQ(user.boxes.size(), 1u);
    EXPECT_EQ(user.boxes[0].caption, "Cancel Request");
    EXPECT_EQ(user.boxes[0].text, "Are you certain you want to stop loading help.txt?");
    EXPECT_EQ(user.boxes[0].icon, QMessageBox::Question);
    EXPECT_EQ(user.boxes[0].buttons, (std::vector<int>{ui::kButtonOk, ui::kButtonCancel}));
    EXPECT_EQ(user.boxes[0].defaultButton, ui::kButtonCancel);
    ASSERT_EQ(user.shownLines.size(), 1u);
    const std::vector<std::string>& shown = user.shownLines[0];
    if (c.partial) {
      // The lines read so far, in order, and no more.
      EXPECT_GE(shown.size(), 200u);
      EXPECT_LT(shown.size(), 2000u);
      EXPECT_EQ(shown, firstLines(bytes, shown.size()));
      EXPECT_LT(user.values.back(), 100);
    } else {
      EXPECT_EQ(shown, firstLines(bytes, 2000));
      EXPECT_EQ(user.values.back(), 100);
    }
  }
}

TEST_F(HelpViewerTest, AMissingOrEmptyFileIsReportedAndLeavesTheListEmptyAndDisabled) {
  struct Case {
    const char* what;
    bool write;
    std::string bytes;
    const char* text;
  };
  const Case cases[] = {
      {"missing", false, "", "help.txt File Load Error.  Error: File Not Found (2)."},
      {"empty", true, "", "help.txt File Load Error.  The file you've requested contains no text."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removing a file that is not there does no harm: it returns false without throwing, so the
    // first case passes through here too.
    std::filesystem::remove(folder_ / "help.txt");
    if (c.write) writeHelp(c.bytes);
    HelpUser user;
    showHelpViewer();
    ASSERT_EQ(user.boxes.size(), 1u);
    EXPECT_EQ(user.boxes[0].caption, "File Load Error");
    EXPECT_EQ(user.boxes[0].text, c.text);
    EXPECT_EQ(user.boxes[0].icon, QMessageBox::Warning);
    // Neither case has anything to load, so the viewer is the only window that waits.
    EXPECT_EQ(user.titles, std::vector<std::string>{"Vellico"});  // no progress window
    ASSERT_EQ(user.shownLines.size(), 1u);
    EXPECT_TRUE(user.shownLines[0].empty());
    EXPECT_FALSE(user.listEnabled[0]);
  }
}

// The file holds 12 bytes, so it is not the empty file of the test above, although no line comes
// before the end mark. The list therefore stays enabled, and no box appears.
TEST_F(HelpViewerTest, AFileStartingWithCtrlZShowsAnEmptyListWithoutAMessage) {
  writeHelp(
      "\x1a"
      "not shown\r\n");
  HelpUser user;
  showHelpViewer();
  EXPECT_TRUE(user.boxes.empty());
  ASSERT_EQ(user.shownLines.size(), 1u);
  EXPECT_TRUE(user.shownLines[0].empty());
  EXPECT_TRUE(user.listEnabled[0]);
}

TEST_F(HelpViewerTest, AFocusChangeDoesNotReadTheFileAgain) {
  writeHelp("first\r\n");
  HelpUser user;
  user.refocusViewer();
  showHelpViewer();
  EXPECT_FALSE(user.timedOut());
  // A second reading would bring the progress window back and add another "Reading File" here.
  EXPECT_EQ(user.titles, (std::vector<std::string>{"Reading File", "Vellico"}));
  // HelpUser looks at the list twice, before and after the focus event, so there are two records
  // for the one viewer.
  ASSERT_EQ(user.shownLines.size(), 2u);
  EXPECT_EQ(user.shownLines[1], std::vector<std::string>{"first"});
}

TEST_F(HelpViewerTest, TheCloseBoxLeavesTheViewerLikeClose) {
  writeHelp("first\r\n");
  HelpUser user;
  user.closeByCloseBox();
  showHelpViewer();
  EXPECT_FALSE(user.timedOut());
  EXPECT_EQ(globals().globalResponse, Response::kCancelled);
}

TEST_F(HelpViewerTest, ReopeningTheViewerReadsTheFileAgain) {
  writeHelp("first\r\n");
  HelpUser user;
  showHelpViewer();
  writeHelp("first\r\nsecond\r\n");
  showHelpViewer();
  // One HelpUser serves both calls. It holds the viewer in a guarded pointer, so the second window
  // counts as new and gets its own record.
  ASSERT_EQ(user.shownLines.size(), 2u);
  EXPECT_EQ(user.shownLines[0], std::vector<std::string>{"first"});
  EXPECT_EQ(user.shownLines[1], (std::vector<std::string>{"first", "second"}));
}

// The viewer can be made larger, and maximised: the list fills the window
// and "Close" stays below it, in the middle.
TEST_F(HelpViewerTest, TheListGrowsWithTheWindow) {
  writeHelp("first\r\n");
  QSize smallest, largest, before, window;
  QRect list, close, listBefore;
  HelpUser user;
  // The callback runs inside showHelpViewer, while the viewer is up. It only notes sizes in the
  // locals above; they are compared after the call, when the widgets may no longer be used.
  user.lookAtViewer([&](ui::Window& w) {
    QWidget* frame = w.handle();
    smallest = frame->minimumSize();
    largest = frame->maximumSize();
    before = frame->size();
    listBefore = w.widget(HelpControl::kAsciiBox)->geometry();
    frame->resize(before + QSize(400, 300));
    // Lets pending resize and layout events run, so that the geometry read next belongs to the new
    // size.
    QCoreApplication::processEvents();
    window = frame->size();
    list = w.widget(HelpControl::kAsciiBox)->geometry();
    close = w.widget(HelpControl::kClose)->geometry();
  });
  showHelpViewer();
  EXPECT_FALSE(user.timedOut());
  // Equal minimum and maximum sizes are how a Qt window is fixed, so they must differ.
  EXPECT_NE(smallest, largest) << "the viewer cannot be resized";
  EXPECT_TRUE(largest.width() > before.width() && largest.height() > before.height());
  EXPECT_EQ(window, before + QSize(400, 300));
  // The list takes all of the added width and height; the button's row gets none of it.
  EXPECT_EQ(list.width(), listBefore.width() + 400);
  EXPECT_EQ(list.height(), listBefore.height() + 300);
  EXPECT_GT(close.top(), list.bottom());
  // A difference of up to two pixels is allowed, as halving odd widths rounds the centres.
  EXPECT_LT(std::abs(close.center().x() - list.center().x()), 3);
}

}  // namespace
}  // namespace vellico::app::testing
