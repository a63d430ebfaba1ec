// Frames: a fixed frame with a maximise box cannot be dragged to another
// size, but its contents follow where it is maximised all the same; a
// minimised dialog comes back when its owner is restored or activated.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "ui/scripted_user.h"
#include "ui/window.h"

namespace vellico::ui {
namespace {

enum Id { kList = 1, kClose, kOk, kCancel };

struct Line {
  std::string text;
};

WindowDescription viewerLike(const MemoryList<Line>& lines) {
  WindowDescription description;
  description.title = "Viewer";
  description.width = 245;
  description.height = 136;
  description.frame = {.system_menu = true, .minimize = true, .maximize = true, .resizable = false};
  description.controls = {
      list(kList, bindList(lines, [](const Line& l) { return ListRow{l.text}; }), 4, 5, 236, 110)
          .following(kGrowsWide | kGrowsHigh),
      button(kClose, "&Close", 105, 120, 35, 10).following(kMovesDown | kStaysCentred),
      button(kOk, "OK", 4, 120, 35, 10),  // stays where it is
  };
  return description;
}

void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

TEST(WindowFrame, AFixedFrameWithAMaximiseBoxKeepsItsSizeAndItsContentsFollowAMaximise) {
  MemoryList<Line> lines;
  lines.add({"one"});
  Window window(viewerLike(lines));
  window.open();
  settle();
  QWidget* frame = window.handle();
  const QSize described = frame->size();
  EXPECT_EQ(frame->minimumSize(), described);
  EXPECT_EQ(frame->maximumSize(), described) << "the border cannot be dragged";
  const QRect list = window.widget(kList)->geometry();
  const QRect close = window.widget(kClose)->geometry();
  const QRect ok = window.widget(kOk)->geometry();

  frame->showMaximized();
  // A window manager may refuse to maximise a frame of fixed size (openbox
  // does); where one maximises it anyway, the contents follow.
  if (!QTest::qWaitFor([&] { return frame->size() != described; }, 2000)) {
    window.close();
    GTEST_SKIP() << "the window manager keeps the fixed frame at its size";
  }
  settle();
  const QSize grown = frame->size() - described;
  ASSERT_GT(grown.width(), 0);
  ASSERT_GT(grown.height(), 0);
  EXPECT_EQ(window.widget(kList)->geometry(), QRect(list.topLeft(), list.size() + grown));
  EXPECT_EQ(window.widget(kClose)->geometry(), close.translated(grown.width() / 2, grown.height()));
  EXPECT_EQ(window.widget(kOk)->geometry(), ok);
  // Inside the window, below the list.
  EXPECT_LE(window.widget(kClose)->geometry().bottom(), frame->height());
  EXPECT_GT(window.widget(kClose)->geometry().top(), window.widget(kList)->geometry().bottom());

  frame->showNormal();
  EXPECT_TRUE(QTest::qWaitFor([&] { return frame->size() == described; }, 2000));
  settle();
  EXPECT_EQ(frame->size(), described);
  EXPECT_EQ(frame->maximumSize(), described);
  EXPECT_EQ(window.widget(kList)->geometry(), list);
  EXPECT_EQ(window.widget(kClose)->geometry(), close);
  window.close();
}

WindowDescription plain(std::string title) {
  WindowDescription description;
  description.title = std::move(title);
  description.width = 120;
  description.height = 60;
  description.controls = {button(kOk, "OK", 5, 40, 40, 14),
                          button(kCancel, "Cancel", 70, 40, 40, 14)};
  return description;
}

// Without a task bar a minimised dialog could not be brought back, and its
// owner takes no input until the dialog closes.
TEST(WindowFrame, AMinimisedDialogComesBackWhenItsOwnerIsRestoredOrActivated) {
  struct Case {
    const char* what;
    void (*bringBack)(Window& owner);
  };
  const Case cases[] = {
      {"the program restores the owner (a click on the tray icon)",
       [](Window& owner) { owner.post(Event::Restored); }},
      {"the owner is activated", [](Window& owner) { owner.handle()->activateWindow(); }},
      {"the owner is restored by the user",
       [](Window& owner) {
         owner.minimize();
         owner.handle()->showNormal();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window owner(plain("Owner"));
    owner.open();
    settle();
    Window dialog(plain("Dialog"));
    dialog.open();
    settle();
    dialog.minimize();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isMinimized(); }, 5000));
    c.bringBack(owner);
    if (c.bringBack == cases[1].bringBack && QGuiApplication::platformName() == "xcb") {
      // X11 windows that a dialog blocks are not activated at all.
      dialog.close();
      owner.close();
      continue;
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isMinimized(); }, 5000));
    EXPECT_TRUE(dialog.isVisible());
    dialog.close();
    owner.close();
  }
}

// Escape cancels a dialog as its close box does; a window that no other
// window opened, or one without a close box, stays open.
TEST(WindowFrame, EscapeClosesADialogWithACloseBox) {
  struct Case {
    const char* what;
    bool dialog;
    bool closeBox;
    bool closes;
  };
  const Case cases[] = {
      {"a dialog", true, true, true},
      {"a dialog without a close box", true, false, false},
      {"the first window", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window owner(plain("Owner"));
    if (c.dialog) owner.open();
    WindowDescription description = plain("Dialog");
    description.frame.system_menu = c.closeBox;
    Window window(description);
    window.open();
    bool closed = false;
    ScriptedUser user;
    user.act([](Window& w) { w.select(kOk); }).key(0, Qt::Key_Escape).act([&](Window& w) {
      if (!closed) w.postClose();  // ends the loop where Escape did not
    });
    while (window.accept()) {
      if (window.event() == Event::CloseWindow && user.remaining() > 0) closed = true;
    }
    window.close();
    owner.close();
    EXPECT_EQ(closed, c.closes);
  }
}

// A dialog that its description does not place opens over the window that
// opened it, wherever that window is; one with a described place keeps it.
TEST(WindowFrame, ADialogWithoutAPlaceOpensOverItsOwner) {
  const auto near = [](QPoint a, QPoint b) { return (a - b).manhattanLength() <= 12; };
  // As the window system has them, frames left out: the frame a widget
  // reports can be from before the window manager framed it. Both windows
  // get the same frame, so their insides share a centre as their frames do.
  const auto centre = [](const Window& w) {
    return w.handle()->windowHandle()->geometry().center();
  };
  for (QPoint ownerAt : {QPoint(20, 30), QPoint(300, 250)}) {
    SCOPED_TRACE(std::to_string(ownerAt.x()) + "," + std::to_string(ownerAt.y()));
    WindowDescription big = plain("Owner");
    big.width = 160;
    big.height = 100;
    Window owner(big);
    owner.open();
    // Moved once the window manager has placed it, which would undo a move
    // still pending.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(owner.handle()));
    owner.handle()->move(ownerAt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner.handle()->pos() == ownerAt; }, 5000));

    Window dialog(plain("Dialog"));
    dialog.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.handle()));
    EXPECT_TRUE(near(centre(dialog), centre(owner)))
        << "dialog " << centre(dialog).x() << "," << centre(dialog).y() << " owner "
        << centre(owner).x() << "," << centre(owner).y();
    dialog.close();

    WindowDescription placed = plain("Placed");
    placed.x = 3;
    Window fixed(placed);
    fixed.open();
    settle();
    EXPECT_EQ(fixed.handle()->pos().x(), fixed.units().x(3));
    fixed.close();
    owner.close();
  }
}

}  // namespace
}  // namespace vellico::ui
