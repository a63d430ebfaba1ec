/*
 * Tests a tree control that shows a flat list as nested folders, the shape being worked out from
 * the entries' level numbers. A fixture keeps the list as a program would and runs the window's
 * event loop: steps queued on a ScriptedUser act on the control, the loop receives an event, the
 * fixture changes the list, and the view follows the list. The tests then compare the events seen
 * with the state of list, model and view. Positions count from 1. The last two tests bind a model
 * to a list directly, without a window.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QIcon>
#include <QTreeView>
#include <algorithm>
#include <string>

#include "tests/ui/ui_test_support.h"
#include "ui/memory_list.h"
#include "ui/scripted_user.h"
#include "ui/shown_text.h"
#include "ui/tree_list_model.h"
#include "ui/window.h"

namespace vellico::ui {
namespace {

using testing::describe;
using testing::isFocusEvent;
using testing::Seen;

enum Id { kTree = 1, kClose };

// One line of the tree, as the program keeps it.
struct Line {
  std::string display;
  std::int32_t normal_fg = -1;
  std::int16_t icon = 0;
  // The size gives the depth, the sign the state: -1 is a collapsed folder whose children are not
  // in the list, 1 a top-level entry that is expanded or has no children, 2 a line inside a
  // folder. The hint line has 0.
  std::int32_t level = 1;
};

ListRow rowOf(const Line& line) {
  ListRow row;
  row.text = line.display;
  row.normalFg = line.normal_fg;
  row.icon = line.icon;
  row.level = line.level;
  return row;
}

// Holds the list together with the window showing it, and plays the program's part in answering
// events. The starting positions are 1 hint, 2 Alpha, 3 Beta, 4 Gamma, 5 g1 and 6 g2; the tests
// use these numbers, so a line added in the constructor would shift them.
class TreeWindow {
 public:
  TreeWindow() {
    lines.add({"  hint", -1, 0, 0});
    lines.add({"Alpha", -1, 1, -1});  // collapsed, has bookmarks
    lines.add({"Beta", -1, 1, 1});    // a folder without bookmarks
    lines.add({"Gamma", -1, 1, 1});   // expanded
    lines.add({"g1", 255, 2, 2});
    lines.add({"g2", 255, 2, 2});
    WindowDescription description;
    description.title = "Tree";
    description.width = 157;
    description.height = 201;
    description.controls = {
        tree(kTree, bindList(lines, rowOf), 3, 28, 150, 150).column(800).showing(200),
        button(kClose, "Close", 3, 182, 40, 14)};
    // Made after the lines are in place, so the model has its shape at once and a test can examine
    // it without opening the window.
    window = std::make_unique<Window>(description);
  }

  QTreeView* view() const { return static_cast<QTreeView*>(window->widget(kTree)); }
  TreeListModel* model() const { return static_cast<TreeListModel*>(view()->model()); }
  // Looks the index up afresh at each call, so a test can name an entry by its position after
  // lines were inserted or removed above it.
  QModelIndex at(std::size_t p) const { return model()->indexOf(p); }

  // Expands as the program does: the entry becomes level +n and its
  // children go right below it.
  void expand(std::size_t p) {
    Line line;
    lines.get(p, line);
    // A positive level means the entry is already open or has nothing to open; without this return
    // a second expansion would insert the children twice.
    if (line.level > 0) return;
    line.level = -line.level;
    lines.put(p, line);
    // For Alpha at 2 this puts "Alpha1" at 3 and "Alpha2" at 4, which moves Beta to 5 and Gamma to
    // 6. The children's level is fixed at 2, so this suits top-level folders.
    lines.insert(p + 1, {line.display + "1", 255, 2, 2});
    lines.insert(p + 2, {line.display + "2", 255, 2, 2});
  }
  void collapse(std::size_t p) {
    Line line;
    lines.get(p, line);
    // Taking the absolute value first keeps an already negative level negative, so collapsing
    // twice does not reopen the entry.
    line.level = -std::abs(line.level);
    lines.put(p, line);
    // Removes the lines below p as long as they are deeper than p; each removal brings the next
    // one up to p + 1. With Gamma at 6, its two level 2 lines go and the loop stops at the end of
    // the list. The count is tested first so that at() is not asked for a position past the end.
    while (p + 1 <= lines.count() && std::abs(lines.at(p + 1).level) > std::abs(line.level)) {
      lines.remove(p + 1);
    }
  }

  // Runs the loop until the window has closed and returns the events in order. An event is
  // recorded first, then the list is changed, then on_event is called, so the callback sees the
  // list as it is after an expansion or collapse.
  std::vector<Seen> run(const std::function<void(Window&)>& on_event = {}) {
    std::vector<Seen> seen;
    window->open();
    while (window->accept()) {
      // Focus events are left out, so the expected sequences need not list them.
      if (!isFocusEvent(window->event())) {
        seen.push_back({window->event(), window->field(), window->entry()});
      }
      if (window->field() == kTree && window->event() == Event::Expanded) expand(window->entry());
      if (window->field() == kTree && window->event() == Event::Contracted) {
        collapse(window->entry());
      }
      if (on_event) on_event(*window);
      // Closing is posted rather than done here, so the loop still receives CloseWindow, the last
      // entry of the expected sequences. An accepted tree entry does not end the loop.
      if (window->accepted() == kClose) window->postClose();
    }
    window->close();
    return seen;
  }

  // Declared before window, so the window is destroyed first and the list its tree is bound to
  // outlives it.
  MemoryList<Line> lines;
  std::unique_ptr<Window> window;
};

TEST(Tree, LevelsGiveTheShapeAndTheExpandBoxes) {
  TreeWindow t;
  TreeListModel* model = t.model();
  // Top level: the hint line and the three folders.
  EXPECT_EQ(model->rowCount(), 4);
  EXPECT_FALSE(model->hasChildren(t.at(1)));
  EXPECT_TRUE(model->hasChildren(t.at(2)));  // negative level: a box, no lines yet
  EXPECT_EQ(model->rowCount(t.at(2)), 0);
  // Beta's level is positive but no deeper line follows it, so it gets no box.
  EXPECT_FALSE(model->hasChildren(t.at(3)));
  EXPECT_EQ(model->rowCount(t.at(4)), 2);
  EXPECT_EQ(model->parent(t.at(5)), t.at(4));
  EXPECT_FALSE(t.view()->isExpanded(t.at(2)));
  EXPECT_TRUE(t.view()->isExpanded(t.at(4)));
}

TEST(Tree, ExpandAndCollapseBoxesReportTheEntryAndTheListDrivesTheView) {
  TreeWindow t;
  ScriptedUser user;
  std::vector<int> shown_rows;
  user.clickExpandBox(kTree, 2)
      .act([&](Window&) {
        shown_rows.push_back(t.model()->rowCount(t.at(2)));
        EXPECT_TRUE(t.view()->isExpanded(t.at(2)));
      })
      .clickExpandBox(kTree, 6)  // Gamma moved down by Alpha's two lines
      .act([&](Window&) {
        shown_rows.push_back(t.model()->rowCount(t.at(6)));
        EXPECT_FALSE(t.view()->isExpanded(t.at(6)));
        EXPECT_TRUE(t.model()->hasChildren(t.at(6)));
      })
      .click(kClose);
  std::vector<Seen> seen = t.run();
  std::vector<Seen> expected = {{Event::OpenWindow},
                                {Event::Expanded, kTree, 2},
                                {Event::Contracted, kTree, 6},
                                {Event::Accepted, kClose},
                                {Event::CloseWindow}};
  EXPECT_EQ(seen, expected) << describe(seen);
  EXPECT_EQ(shown_rows, (std::vector<int>{2, 0}));
  // Six lines at the start, two added under Alpha and two taken from under Gamma.
  EXPECT_EQ(t.lines.count(), 6u);
  EXPECT_TRUE(user.errors().empty());
}

TEST(Tree, AnExpansionTheProgramDoesNotCarryOutIsTakenBack) {
  TreeWindow t;
  ScriptedUser user;
  // Starts as true so that the test fails if the script never reaches the step that looks.
  bool expanded_after = true;
  user.clickExpandBox(kTree, 2)
      .pause()
      .act([&](Window&) { expanded_after = t.view()->isExpanded(t.at(2)); })
      .click(kClose);
  // The loop is written out because run() would carry out the expansion. It also keeps focus
  // events, which is why the check below searches for the event instead of comparing the whole
  // sequence.
  std::vector<Seen> seen;
  t.window->open();
  while (t.window->accept()) {
    // Sees the expansion but leaves the list as it was.
    seen.push_back({t.window->event(), t.window->field(), t.window->entry()});
    if (t.window->accepted() == kClose) t.window->postClose();
  }
  EXPECT_FALSE(expanded_after);
  EXPECT_TRUE(t.model()->hasChildren(t.at(2)));  // the box is still there
  EXPECT_NE(std::find(seen.begin(), seen.end(), Seen{Event::Expanded, kTree, 2}), seen.end());
}

TEST(Tree, AlertedKeysReachTheLoopInsteadOfTheControl) {
  TreeWindow t;
  t.window->alert(kTree, ctrlRight());
  t.window->alert(kTree, ctrlLeft());
  t.window->alert(kTree, kMouseLeft2);
  ScriptedUser user;
  // A selection made by the program reports nothing: the expected events hold no NewSelection for
  // entry 2, while the double click on entry 3 does bring one.
  user.act([](Window& w) { w.select(kTree, 2); })
      .key(kTree, Qt::Key_Right, Qt::ControlModifier)
      .key(kTree, Qt::Key_Left, Qt::ControlModifier)
      .doubleClickEntry(kTree, 3)
      .click(kClose);
  std::vector<KeyCode> keys;
  std::vector<Seen> seen = t.run([&](Window& w) {
    if (w.event() != Event::AlertKey) return;
    keys.push_back(w.keyCode());
    // As the main window does: Ctrl+Right posts an expansion of the
    // selected entry, Ctrl+Left a collapse.
    if (w.keyCode() == ctrlRight()) w.post(Event::Expanded, kTree, w.choice(kTree));
    if (w.keyCode() == ctrlLeft()) w.post(Event::Contracted, kTree, w.choice(kTree));
  });
  std::vector<Seen> expected = {
      {Event::OpenWindow},         {Event::AlertKey, kTree, 2},   {Event::Expanded, kTree, 2},
      {Event::AlertKey, kTree, 2}, {Event::Contracted, kTree, 2}, {Event::NewSelection, kTree, 3},
      {Event::AlertKey, kTree, 3}, {Event::Accepted, kClose},     {Event::CloseWindow}};
  EXPECT_EQ(seen, expected) << describe(seen);
  EXPECT_EQ(keys, (std::vector<KeyCode>{ctrlRight(), ctrlLeft(), kMouseLeft2}));
  EXPECT_EQ(t.lines.count(), 6u);  // expanded, then collapsed again
}

TEST(Tree, ADoubleClickThatIsNotAlertedAcceptsTheEntry) {
  TreeWindow t;
  ScriptedUser user;
  user.doubleClickEntry(kTree, 4).click(kClose);
  std::vector<Seen> seen = t.run();
  std::vector<Seen> expected = {{Event::OpenWindow},
                                {Event::NewSelection, kTree, 4},
                                {Event::Accepted, kTree, 4},
                                {Event::Accepted, kClose},
                                {Event::CloseWindow}};
  EXPECT_EQ(seen, expected) << describe(seen);
  // The control did not toggle the folder by itself.
  EXPECT_TRUE(t.view()->isExpanded(t.at(4)));
}

TEST(Tree, ARightClickSelectsTheEntryWithTheRightButtonsKeyCode) {
  TreeWindow t;
  ScriptedUser user;
  user.rightClickEntry(kTree, 3).clickEntry(kTree, 5).click(kClose);
  std::vector<KeyCode> codes;
  std::vector<Seen> seen = t.run([&](Window& w) {
    // The code is read while the event is being handled, before the next click replaces it.
    if (w.event() == Event::NewSelection) codes.push_back(lastKeyCode());
  });
  std::vector<Seen> expected = {{Event::OpenWindow},
                                {Event::NewSelection, kTree, 3},
                                {Event::NewSelection, kTree, 5},
                                {Event::Accepted, kClose},
                                {Event::CloseWindow}};
  EXPECT_EQ(seen, expected) << describe(seen);
  EXPECT_EQ(codes, (std::vector<KeyCode>{kMouseRight, kMouseLeft}));
  setKeyCode(kNoKey);
  EXPECT_EQ(lastKeyCode(), kNoKey);
}

TEST(Tree, TheSelectionSurvivesARebuildOfTheList) {
  TreeWindow t;
  ScriptedUser user;
  std::size_t after = 0;
  QModelIndex current;
  user.act([&](Window& w) {
        // The selection has to outlast a moment when the list is empty, as the lines are cleared
        // and added back within one step.
        w.select(kTree, 5);
        // A rebuild: everything removed and loaded again.
        std::vector<Line> copy;
        for (std::size_t p = 1; p <= t.lines.count(); ++p) copy.push_back(t.lines.at(p));
        t.lines.clear();
        for (const Line& line : copy) t.lines.add(line);
      })
      .pause()
      .act([&](Window& w) {
        // Checks both what the program is told and where the view's own cursor stands.
        after = w.choice(kTree);
        current = t.view()->currentIndex();
      })
      .click(kClose);
  t.run();
  EXPECT_EQ(after, 5u);
  EXPECT_EQ(TreeListModel::positionOf(current), 5u);
}

TEST(Tree, ARebuiltLongListKeepsItsSelectedEntryInSight) {
  TreeWindow t;
  for (int i = 0; i < 200; ++i) t.lines.add({"line " + std::to_string(i), -1, 0, 1});
  ScriptedUser user;
  bool in_sight = false;
  user.act([&](Window& w) {
        w.select(kTree, 150);
        std::vector<Line> copy;
        for (std::size_t p = 1; p <= t.lines.count(); ++p) copy.push_back(t.lines.at(p));
        t.lines.clear();
        for (const Line& line : copy) t.lines.add(line);
      })
      .pause()
      .act([&](Window&) {
        // The rectangle is in viewport coordinates, so the entry is in sight when it lies between
        // 0 and the viewport's height.
        QRect shown = t.view()->visualRect(t.at(150));
        in_sight = shown.top() >= 0 && shown.bottom() < t.view()->viewport()->height();
      })
      .click(kClose);
  t.run();
  EXPECT_TRUE(in_sight);
}

TEST(Tree, ColoursIconsAndTextWidth) {
  TreeWindow t;
  t.lines.put(1, {std::string(250, 'x'), -1, 0, 0});
  // No loop runs in this test, so the tree is redisplayed before the model is read.
  t.window->display(kTree);
  t.window->setIcon(kTree, 1, "missing-closed.ico");
  TreeListModel* model = t.model();
  // 255 is pure red in 0x00BBGGRR; -1 leaves the control's colour.
  EXPECT_EQ(model->data(t.at(5), Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
  EXPECT_FALSE(model->data(t.at(2), Qt::ForegroundRole).isValid());
  EXPECT_FALSE(model->data(t.at(2), TreeListModel::kSelectedBgRole).isValid());
  // A missing icon file gives a default icon; icon 0 is none.
  EXPECT_FALSE(model->data(t.at(2), Qt::DecorationRole).value<QIcon>().isNull());
  EXPECT_FALSE(model->data(t.at(1), Qt::DecorationRole).isValid());
  // The 250 characters are cut to the 200 given by showing(200).
  EXPECT_EQ(model->data(t.at(1), Qt::DisplayRole).toString().size(), 200);
  // The column is as wide as described, wider than the control.
  EXPECT_EQ(t.view()->columnWidth(0), t.window->units().x(800));
}

// The column is as wide as its texts are drawn, whatever the script: a
// character kept as a reference ("&#x42D;") is measured as itself, so a
// short Cyrillic or Japanese title needs no sideways scrolling, and a long
// title, blanks and all, still gets all the room it is drawn in.
TEST(Tree, TheColumnFitsTextsInAnyScriptAsTheyAreDrawn) {
  struct Case {
    const char* text;  // UTF-8
    bool scrolls;
  };
  const Case cases[] = {
      {"Эйфелева башня", false},
      {"東京タワー公式サイト", false},
      {"😀 Fun & games", false},
      {"Acropolis of Athens, Acropolis of Athens, Acropolis of Athens, Acropolis of", true},
      {"Ακρόπολη των Αθηνών, Ακρόπολη των Αθηνών, Ακρόπολη των Αθηνών, Ακρόπολη", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TreeWindow t;
    const QString text = QString::fromUtf8(c.text);
    // The list gets the stored form of the text, while the width below is measured on the
    // original, so a reference measured by its spelling would show as a column too wide.
    t.lines.put(3, {storedText(text), -1, 1, 1});
    t.window->display(kTree);
    // Folders and bookmarks are drawn with an icon, the hint line without.
    t.window->setIcon(kTree, 1, "missing-closed.ico");
    int column = 0, shown = 0, drawn = 0;
    ScriptedUser user;
    user.pause()
        .act([&](Window&) {
          QTreeView* view = t.view();
          column = view->columnWidth(0);
          shown = view->viewport()->width();
          // The right end the text needs at least: the entry's left edge, indentation included,
          // plus the width of the text. The icon is not counted, hence a lower bound.
          drawn = view->visualRect(t.at(3)).left() + view->fontMetrics().horizontalAdvance(text);
        })
        .click(kClose);
    t.run();
    EXPECT_GE(column, drawn);
    if (c.scrolls) {
      EXPECT_GT(column, shown);
    } else {
      // A short text leaves the column exactly as wide as the viewport, with nothing to scroll to.
      EXPECT_EQ(column, shown);
    }
  }
}

TEST(Tree, SelectedColoursComeFromTheirOwnFields) {
  MemoryList<int> numbers;
  numbers.add(1);
  TreeListModel model(bindList(numbers,
                               [](int) {
                                 ListRow row;
                                 row.text = "x";
                                 // Colours are 0x00BBGGRR, so FF in the third byte from the right
                                 // is blue and becomes QColor(0, 0, 255).
                                 row.selectedFg = 0x00FF0000;  // blue
                                 row.selectedBg = 0x0000FF00;  // green
                                 return row;
                               }),
                      false, 0, nullptr);
  QModelIndex index = model.indexOf(1);
  EXPECT_EQ(model.data(index, TreeListModel::kSelectedFgRole).value<QColor>(), QColor(0, 0, 255));
  EXPECT_EQ(model.data(index, TreeListModel::kSelectedBgRole).value<QColor>(), QColor(0, 255, 0));
}

// The binding takes two functions, one for a row without its text and one returning a view of the
// text inside the list's own line. Shape and text therefore age differently: the text is current
// at each read, the shape is as of the last reload.
TEST(Tree, AListKeepingItsTextsIsReadWhenShown) {
  struct Line {
    std::string text;
    std::int32_t level;
  };
  MemoryList<Line> lines;
  for (const Line& line : {Line{"Top", 0}, Line{"Folder", 1}, Line{"Bookmark", 2}}) {
    lines.add(line);
  }
  TreeListModel model(bindListKeepingTexts(
                          lines,
                          [](const Line& line) {
                            ListRow row;
                            row.level = line.level;
                            row.icon = line.level;
                            return row;
                          },
                          [](const Line& line) -> std::string_view { return line.text; }),
                      true, 0, nullptr);
  // An assertion that stops the test, since the checks below ask for entry 3.
  ASSERT_EQ(model.entryCount(), 3u);
  EXPECT_EQ(model.data(model.indexOf(3), Qt::DisplayRole).toString(), "Bookmark");
  EXPECT_EQ(model.parent(model.indexOf(3)), model.indexOf(2));
  EXPECT_EQ(model.level(1), 0);
  // The text comes from the list each time; what the list no longer holds
  // shows empty until the model reloads.
  lines.put(3, Line{"Renamed", 2});
  EXPECT_EQ(model.text(3), "Renamed");
  lines.remove(3);
  EXPECT_EQ(model.text(3), "");
  EXPECT_EQ(model.data(model.indexOf(2), Qt::DisplayRole).toString(), "Folder");
  model.reload();
  EXPECT_EQ(model.entryCount(), 2u);
  // With "Bookmark" gone, the folder has lost its one child.
  EXPECT_EQ(model.rowCount(model.indexOf(2)), 0);
}

}  // namespace
}  // namespace vellico::ui
