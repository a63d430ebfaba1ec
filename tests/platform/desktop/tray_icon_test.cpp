#include "platform/desktop/tray_icon.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWidget>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/desktop/window_handle.h"
#include "platform/desktop/window_procedure.h"

namespace vellico::platform {
namespace {

struct Message {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Message&) const = default;
};
std::vector<Message> received;
WNDPROC previousProcedure = nullptr;
BOOL deleteFromProcedureResult = -1;
NOTIFYICONDATA* deleteFromProcedure = nullptr;
bool deliveredInsideAnIconEvent = false;

// Stands in for Qt's X11 tray icon window: like it, it reports a click as
// the button goes down, and it goes when the icon is removed.
class FakeIconWindow : public QWidget {
 public:
  explicit FakeIconWindow(QSystemTrayIcon* icon) : icon_(icon) {
    setObjectName("QSystemTrayIconSys");
    resize(22, 22);
    connect(icon, &QObject::destroyed, this, &QObject::deleteLater);
  }
  static inline bool inEvent = false;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    inEvent = true;
    if (event->button() == Qt::LeftButton) emit icon_->activated(QSystemTrayIcon::Trigger);
    if (event->button() == Qt::RightButton) emit icon_->activated(QSystemTrayIcon::Context);
    inEvent = false;
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    inEvent = true;
    if (event->button() == Qt::LeftButton) emit icon_->activated(QSystemTrayIcon::DoubleClick);
    inEvent = false;
  }
  void mouseReleaseEvent(QMouseEvent*) override {}

 private:
  QSystemTrayIcon* icon_;
};

// Messages are posted; this delivers them.
void deliverPosted() {
  QCoreApplication::sendPostedEvents();
}

LRESULT recordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == 1088) {
    received.push_back({message, wParam, lParam});
    deliveredInsideAnIconEvent = deliveredInsideAnIconEvent || FakeIconWindow::inEvent;
    // What a restore on left click does: remove the icon from inside its click.
    if (deleteFromProcedure != nullptr && lParam == kWmLButtonUp) {
      deleteFromProcedureResult = Shell_NotifyIconA(NIM_DELETE, deleteFromProcedure);
    }
    return 0;
  }
  return CallWindowProcA(previousProcedure, window, message, wParam, lParam);
}

class TrayIconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    received.clear();
    deleteFromProcedure = nullptr;
    deleteFromProcedureResult = -1;
    deliveredInsideAnIconEvent = false;
    data.cbSize = 88;
    data.hWnd = handle;
    data.uID = 100;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = 1088;
    data.hIcon = 0;
    std::strcpy(data.szTip, "Single Left Click to restore");
    previousProcedure = SetWindowLongA(handle, GWL_WNDPROC, &recordingProcedure);
  }
  void TearDown() override {
    Shell_NotifyIconA(NIM_DELETE, &data);
    testing::assumeTrayAvailable(false);
    SetWindowLongA(handle, GWL_WNDPROC, previousProcedure);
  }
  QWidget widget;
  HWND handle = windowHandle(&widget);
  NOTIFYICONDATA data = {};
};

TEST_F(TrayIconTest, AddFailsCleanlyWithoutATray) {
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());  // offscreen has none
  EXPECT_EQ(Shell_NotifyIconA(NIM_ADD, &data), kFalse);
  EXPECT_EQ(testing::trayIconOf(handle, 100), nullptr);
  EXPECT_EQ(Shell_NotifyIconA(NIM_DELETE, &data), kFalse);
}

TEST_F(TrayIconTest, ClicksReachTheWindowProcedureAsCallbackMessages) {
  testing::assumeTrayAvailable(true);
  ASSERT_EQ(Shell_NotifyIconA(NIM_ADD, &data), kTrue);
  QSystemTrayIcon* icon = testing::trayIconOf(handle, 100);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->toolTip(), "Single Left Click to restore");
  EXPECT_FALSE(icon->icon().isNull());

  emit icon->activated(QSystemTrayIcon::Context);
  emit icon->activated(QSystemTrayIcon::DoubleClick);
  emit icon->activated(QSystemTrayIcon::Trigger);
  emit icon->activated(QSystemTrayIcon::MiddleClick);
  EXPECT_TRUE(received.empty()) << "posted, not sent from inside the signal";
  deliverPosted();
  const std::vector<Message> expected = {
      {1088, 100, 517}, {1088, 100, 515}, {1088, 100, 514}, {1088, 100, 520}};
  EXPECT_EQ(received, expected);
}

TEST_F(TrayIconTest, TheProcedureCanRemoveTheIconInsideItsOwnClick) {
  testing::assumeTrayAvailable(true);
  ASSERT_EQ(Shell_NotifyIconA(NIM_ADD, &data), kTrue);
  deleteFromProcedure = &data;
  emit testing::trayIconOf(handle, 100)->activated(QSystemTrayIcon::Trigger);
  deliverPosted();
  EXPECT_EQ(deleteFromProcedureResult, kTrue);
  EXPECT_EQ(testing::trayIconOf(handle, 100), nullptr);
  // Added again afterwards, as after a failed restore.
  EXPECT_EQ(Shell_NotifyIconA(NIM_ADD, &data), kTrue);
}

// The icon window's press gives the down message only; the release over
// the icon the up message; a release away from it nothing. No message is
// handled while the icon window's own event is being delivered, so the
// procedure can remove the icon (and with it that window).
TEST_F(TrayIconTest, AnIconWindowActsOnTheReleaseAndAfterItsEvent) {
  testing::assumeTrayAvailable(true);
  ASSERT_EQ(Shell_NotifyIconA(NIM_ADD, &data), kTrue);
  QPointer<FakeIconWindow> window = new FakeIconWindow(testing::trayIconOf(handle, 100));
  const QPoint inside(5, 5);
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<LPARAM> messages;
  };
  const std::vector<Step> steps = {
      {"right press", [&] { QTest::mousePress(window, Qt::RightButton, {}, inside); }, {516}},
      {"right release", [&] { QTest::mouseRelease(window, Qt::RightButton, {}, inside); }, {517}},
      {"left press", [&] { QTest::mousePress(window, Qt::LeftButton, {}, inside); }, {513}},
      {"left release away",
       [&] { QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(40, 5)); },
       {}},
      {"left double click",
       [&] {
         QMouseEvent press(QEvent::MouseButtonDblClick, QPointF(inside), QPointF(inside),
                           Qt::LeftButton, Qt::LeftButton, {});
         QCoreApplication::sendEvent(window, &press);
       },
       {515}},
      {"middle press and release",
       [&] { QTest::mouseClick(window, Qt::MiddleButton, {}, inside); },
       {519, 520}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    received.clear();
    step.act();
    deliverPosted();
    std::vector<LPARAM> messages;
    for (const Message& m : received) messages.push_back(m.lParam);
    EXPECT_EQ(messages, step.messages);
  }
  // A restore from inside the left release removes the icon and its window.
  deleteFromProcedure = &data;
  QTest::mousePress(window, Qt::LeftButton, {}, inside);
  QTest::mouseRelease(window, Qt::LeftButton, {}, inside);
  deliverPosted();
  EXPECT_EQ(deleteFromProcedureResult, kTrue);
  EXPECT_FALSE(deliveredInsideAnIconEvent);
  // The icon goes, and with it its window.
  for (int round = 0; round < 2; ++round) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_TRUE(window.isNull());
}

TEST_F(TrayIconTest, RejectsBadDescriptorsAndDoubleAdds) {
  testing::assumeTrayAvailable(true);
  NOTIFYICONDATA wrongSize = data;
  wrongSize.cbSize = 96;
  NOTIFYICONDATA unknownWindow = data;
  unknownWindow.hWnd = 9999999;
  EXPECT_EQ(Shell_NotifyIconA(NIM_ADD, &wrongSize), kFalse);
  EXPECT_EQ(Shell_NotifyIconA(NIM_ADD, &unknownWindow), kFalse);
  EXPECT_EQ(Shell_NotifyIconA(NIM_ADD, nullptr), kFalse);
  EXPECT_EQ(Shell_NotifyIconA(NIM_MODIFY, &data), kFalse);
  EXPECT_EQ(Shell_NotifyIconA(7, &data), kFalse);

  ASSERT_EQ(Shell_NotifyIconA(NIM_ADD, &data), kTrue);
  EXPECT_EQ(Shell_NotifyIconA(NIM_ADD, &data), kFalse);
  EXPECT_EQ(Shell_NotifyIconA(NIM_DELETE, &data), kTrue);
  EXPECT_EQ(Shell_NotifyIconA(NIM_DELETE, &data), kFalse);
}

TEST_F(TrayIconTest, ATipFillingAllSixtyFourBytesIsReadWithoutATerminator) {
  testing::assumeTrayAvailable(true);
  std::memset(data.szTip, 'x', sizeof data.szTip);
  ASSERT_EQ(Shell_NotifyIconA(NIM_ADD, &data), kTrue);
  EXPECT_EQ(testing::trayIconOf(handle, 100)->toolTip(), QString(64, 'x'));
}

TEST_F(TrayIconTest, ModifyChangesOnlyTheFlaggedFields) {
  testing::assumeTrayAvailable(true);
  ASSERT_EQ(Shell_NotifyIconA(NIM_ADD, &data), kTrue);
  NOTIFYICONDATA change = data;
  std::strcpy(change.szTip, "changed");
  change.uCallbackMessage = 1099;
  change.uFlags = NIF_TIP;  // the message stays 1088
  ASSERT_EQ(Shell_NotifyIconA(NIM_MODIFY, &change), kTrue);
  QSystemTrayIcon* icon = testing::trayIconOf(handle, 100);
  EXPECT_EQ(icon->toolTip(), "changed");
  emit icon->activated(QSystemTrayIcon::Trigger);
  deliverPosted();
  const std::vector<Message> expected = {{1088, 100, 514}};
  EXPECT_EQ(received, expected);
}

TEST_F(TrayIconTest, WithoutTheMessageFlagNoMessagesAreSent) {
  testing::assumeTrayAvailable(true);
  data.uFlags = NIF_TIP;
  ASSERT_EQ(Shell_NotifyIconA(NIM_ADD, &data), kTrue);
  emit testing::trayIconOf(handle, 100)->activated(QSystemTrayIcon::Trigger);
  deliverPosted();
  EXPECT_TRUE(received.empty());
}

}  // namespace
}  // namespace vellico::platform
