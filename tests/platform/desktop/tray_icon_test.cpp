#include "platform/desktop/tray_icon.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace vellico::platform {
namespace {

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

// The signals are queued; this delivers them.
void deliverPosted() {
  QCoreApplication::sendPostedEvents();
}

std::string buttonName(Qt::MouseButton button) {
  return button == Qt::LeftButton ? "left" : button == Qt::RightButton ? "right" : "middle";
}

class TrayIconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    connect("pressed", &TrayIcon::pressed);
    connect("double", &TrayIcon::doubleClicked);
    connect("clicked", &TrayIcon::clicked);
  }
  void TearDown() override {
    tray.hide();
    QtTrayIcon::assumeTrayAvailable(false);
  }
  void connect(const std::string& what, void (TrayIcon::*signal)(Qt::MouseButton)) {
    QObject::connect(&tray, signal, &tray, [this, what](Qt::MouseButton button) {
      received.push_back(what + " " + buttonName(button));
      deliveredInsideAnIconEvent = deliveredInsideAnIconEvent || FakeIconWindow::inEvent;
      // What a restore on a left click does: take the icon away inside it.
      if (hideOnLeftClick && what == "clicked" && button == Qt::LeftButton) tray.hide();
    });
  }
  bool show() { return tray.show(QIcon(), "Single Left Click to restore"); }

  QtTrayIcon tray;
  std::vector<std::string> received;
  bool hideOnLeftClick = false;
  bool deliveredInsideAnIconEvent = false;
};

TEST_F(TrayIconTest, ShowFailsCleanlyWithoutATray) {
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());  // offscreen has none
  EXPECT_FALSE(show());
  EXPECT_FALSE(tray.isShown());
  EXPECT_EQ(tray.systemIcon(), nullptr);
  tray.hide();  // harmless
}

TEST_F(TrayIconTest, TheHostsActivationsArriveAsQueuedClicks) {
  QtTrayIcon::assumeTrayAvailable(true);
  ASSERT_TRUE(show());
  EXPECT_FALSE(show()) << "shown already";
  QSystemTrayIcon* icon = tray.systemIcon();
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->toolTip(), "Single Left Click to restore");
  EXPECT_FALSE(icon->icon().isNull()) << "a picture stands in for a missing one";

  emit icon->activated(QSystemTrayIcon::Context);
  emit icon->activated(QSystemTrayIcon::DoubleClick);
  emit icon->activated(QSystemTrayIcon::Trigger);
  emit icon->activated(QSystemTrayIcon::MiddleClick);
  emit icon->activated(QSystemTrayIcon::Unknown);
  EXPECT_TRUE(received.empty()) << "queued, not sent from inside the activation";
  deliverPosted();
  EXPECT_EQ(received, (std::vector<std::string>{"clicked right", "double left", "clicked left",
                                                "clicked middle"}));
}

TEST_F(TrayIconTest, AReceiverCanTakeTheIconAwayInsideItsOwnClick) {
  QtTrayIcon::assumeTrayAvailable(true);
  ASSERT_TRUE(show());
  hideOnLeftClick = true;
  emit tray.systemIcon()->activated(QSystemTrayIcon::Trigger);
  deliverPosted();
  EXPECT_FALSE(tray.isShown());
  // Shown again afterwards, as after a failed restore.
  EXPECT_TRUE(show());
}

// The icon window's press gives pressed() only; the release over the icon
// clicked(); a release away from it nothing. No signal is handled while the
// icon window's own event is being delivered, so a receiver can take the
// icon (and with it that window) away.
TEST_F(TrayIconTest, AnIconWindowActsOnTheReleaseAndAfterItsEvent) {
  QtTrayIcon::assumeTrayAvailable(true);
  ASSERT_TRUE(show());
  QPointer<FakeIconWindow> window = new FakeIconWindow(tray.systemIcon());
  const QPoint inside(5, 5);
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> expected;
  };
  const std::vector<Step> steps = {
      {"right press",
       [&] { QTest::mousePress(window, Qt::RightButton, {}, inside); },
       {"pressed right"}},
      {"right release",
       [&] { QTest::mouseRelease(window, Qt::RightButton, {}, inside); },
       {"clicked right"}},
      {"left press",
       [&] { QTest::mousePress(window, Qt::LeftButton, {}, inside); },
       {"pressed left"}},
      {"left release away",
       [&] { QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(40, 5)); },
       {}},
      {"left double click",
       [&] {
         QMouseEvent press(QEvent::MouseButtonDblClick, QPointF(inside), QPointF(inside),
                           Qt::LeftButton, Qt::LeftButton, {});
         QCoreApplication::sendEvent(window, &press);
       },
       {"double left"}},
      {"middle press and release",
       [&] { QTest::mouseClick(window, Qt::MiddleButton, {}, inside); },
       {"pressed middle", "clicked middle"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    received.clear();
    step.act();
    deliverPosted();
    EXPECT_EQ(received, step.expected);
  }
  // A restore from inside the left release takes the icon and its window.
  hideOnLeftClick = true;
  QTest::mousePress(window, Qt::LeftButton, {}, inside);
  QTest::mouseRelease(window, Qt::LeftButton, {}, inside);
  deliverPosted();
  EXPECT_FALSE(tray.isShown());
  EXPECT_FALSE(deliveredInsideAnIconEvent);
  for (int round = 0; round < 2; ++round) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_TRUE(window.isNull());
}

TEST_F(TrayIconTest, NothingIsSignalledOnceTheIconIsTakenAway) {
  QtTrayIcon::assumeTrayAvailable(true);
  ASSERT_TRUE(show());
  emit tray.systemIcon()->activated(QSystemTrayIcon::Trigger);
  tray.hide();
  deliverPosted();
  EXPECT_TRUE(received.empty());
}

}  // namespace
}  // namespace vellico::platform
