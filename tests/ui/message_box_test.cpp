#include "ui/message_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "ui/scripted_user.h"
#include "ui/window.h"

namespace vellico::ui {
namespace {

TEST(MessageBox, ShowsTheButtonsOfTheSetInOrderWithTheirLabels) {
  struct Case {
    int buttons;
    std::vector<int> shown;
  };
  const Case cases[] = {
      {1, {kButtonOk}},
      {6, {kButtonYes, kButtonNo}},
      {65, {kButtonOk, kButtonCancel}},
      {70, {kButtonYes, kButtonNo, kButtonCancel}},
      {80, {kButtonRetry, kButtonCancel}},
      {40, {kButtonAbort, kButtonIgnore}},
      {255, {1, 2, 4, 8, 16, 32, 64, 128}},
      {0, {kButtonOk}},  // no button at all would leave no way out
  };
  for (const Case& c : cases) {
    ScriptedUser user;
    user.answer(c.shown.front());
    EXPECT_EQ(message("text", "caption", MessageIcon::Exclamation, c.buttons, 0), c.shown.front());
    ASSERT_EQ(user.messages().size(), 1u);
    EXPECT_EQ(user.messages()[0].buttons, c.shown) << c.buttons;
    EXPECT_TRUE(user.errors().empty()) << user.errors().front();
  }
}

TEST(MessageBox, ButtonsCarryTheirLabels) {
  ScriptedUser user;
  user.answer(kButtonOk);
  message("t", "c", MessageIcon::None, 255, 0);
  EXPECT_EQ(user.messages().at(0).labels,
            (std::vector<std::string>{"OK", "&Yes", "&No", "&Abort", "&Retry", "&Ignore", "Cancel",
                                      "&Help"}));
}

TEST(MessageBox, ReturnsThePressedButtonsCode) {
  for (int code : {kButtonYes, kButtonNo, kButtonCancel}) {
    ScriptedUser user;
    user.answer(code);
    EXPECT_EQ(message("Do you want to try to save again?", "Record Update Error",
                      MessageIcon::Exclamation, 70, kButtonCancel),
              code);
  }
}

TEST(MessageBox, ReturnPressesTheDefaultButton) {
  struct Case {
    int buttons;
    int default_button;
  };
  for (const Case& c :
       {Case{65, kButtonCancel}, Case{65, kButtonOk}, Case{6, kButtonNo}, Case{40, kButtonAbort}}) {
    ScriptedUser user;
    user.pressReturn();
    EXPECT_EQ(message("t", "c", MessageIcon::Question, c.buttons, c.default_button),
              c.default_button);
    EXPECT_EQ(user.messages().at(0).default_button, c.default_button);
  }
}

TEST(MessageBox, EscapeAnswersCancelOrTheOnlyButton) {
  struct Case {
    int buttons;
    int expected;
  };
  for (const Case& c : {Case{65, kButtonCancel}, Case{70, kButtonCancel}, Case{1, kButtonOk}}) {
    ScriptedUser user;
    user.pressEscape();
    EXPECT_EQ(message("t", "c", MessageIcon::Question, c.buttons, 0), c.expected) << c.buttons;
  }
}

TEST(MessageBox, EscapeDoesNotAnswerABoxWithoutCancel) {
  // Yes and No: Escape does nothing, a button must be pressed.
  ScriptedUser user;
  user.pressEscape().answer(kButtonNo);
  EXPECT_EQ(message("t", "c", MessageIcon::Question, 6, kButtonYes), kButtonNo);
  EXPECT_TRUE(user.errors().empty()) << user.errors().front();
}

TEST(MessageBox, CaptionTextNewLinesAndIcon) {
  ScriptedUser user;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  Qt::WindowModality modality = Qt::NonModal;
  user.answer(kButtonOk);
  setWaitingHook({});
  // Look at the real box, then let the script answer it.
  setWaitingHook([&](const WaitingPoint& point) {
    auto* box = static_cast<QMessageBox*>(point.widget);
    icon = box->icon();
    modality = box->windowModality();
    QTimer::singleShot(0, box, [box] { box->buttons().front()->click(); });
  });
  message("first|second", "Halt", MessageIcon::Stop, 1, 1);
  setWaitingHook({});
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_EQ(modality, Qt::ApplicationModal);

  ScriptedUser reader;
  reader.answer(kButtonOk);
  message("first|second", "Halt", MessageIcon::Stop, 1, 1);
  EXPECT_EQ(reader.messages().at(0).caption, "Halt");
  EXPECT_EQ(reader.messages().at(0).text, "first\nsecond");
}

TEST(MessageBox, AnUnexpectedBoxIsRecordedAndAnswered) {
  ScriptedUser user;
  int answer = message("Surprise", "Oops", MessageIcon::Exclamation, 65, 1);
  EXPECT_EQ(answer, kButtonCancel);  // the last, safest button
  ASSERT_EQ(user.errors().size(), 1u);
  EXPECT_NE(user.errors()[0].find("Oops: Surprise"), std::string::npos);
}

}  // namespace
}  // namespace vellico::ui

namespace vellico::ui {
namespace {

// Mapped, and so placed by the window manager.
bool up(const QWidget* window) {
  return window->windowHandle() != nullptr && window->windowHandle()->isExposed();
}

// Where the window stands on the screen as the window system has it, frame
// left out: the frame the widget reports is the one Qt saw at its last move
// or resize, which for a box the program placed, and the window manager
// never moves, can be from before the window manager framed it. Box and
// owner get the same frame, so their insides share a centre as their frames
// do.
QRect onScreen(const QWidget* window) {
  return window->windowHandle()->geometry();
}

// Where the box showed, taken once it is up, and the box answered.
QRect boxShownBy(const std::function<void()>& show) {
  QRect shown;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !up(box)) return;
    look.stop();
    shown = onScreen(box);
    box->buttons().front()->click();
  });
  look.start(20);
  show();
  return shown;
}

// Centred over the window it belongs to, also when no window of the
// program is the active one; on the screen when none can be seen.
TEST(MessageBox, ABoxOpensCentredOverItsWindowOrTheScreen) {
  WindowDescription description;
  description.title = "Owner";
  description.width = 160;
  description.height = 120;
  description.controls = {button(1, "OK", 5, 90, 40, 14)};
  Window owner(description);
  owner.open();
  // Moved once the window manager has placed it: a move still pending when it
  // places the window would be undone, and the box centred on the old place.
  ASSERT_TRUE(QTest::qWaitFor([&] { return up(owner.handle()); }));
  owner.handle()->move(40, 60);  // far from the screen's centre
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // A window manager's frame, unknown before the box is mapped, may shift it
  // a little.
  const auto near = [](QPoint a, QPoint b) { return (a - b).manhattanLength() <= 12; };

  QRect shown = boxShownBy([] { message("over the window", "Box", MessageIcon::None, 1, 0); });
  EXPECT_TRUE(near(shown.center(), onScreen(owner.handle()).center()))
      << shown.center().x() << "," << shown.center().y();

  // Nothing active: the box still belongs to the program's open window.
  owner.handle()->clearFocus();
  QApplication::setActiveWindow(nullptr);
  shown = boxShownBy([] { message("not active", "Box", MessageIcon::None, 1, 0); });
  EXPECT_TRUE(near(shown.center(), onScreen(owner.handle()).center()))
      << shown.center().x() << "," << shown.center().y();

  // The window hidden (in the tray): the screen's centre.
  owner.hideWindow();
  shown = boxShownBy([] { message("no window", "Box", MessageIcon::None, 1, 0); });
  EXPECT_TRUE(near(shown.center(), screen.center()))
      << shown.center().x() << "," << shown.center().y();
  owner.close();
}

}  // namespace
}  // namespace vellico::ui
