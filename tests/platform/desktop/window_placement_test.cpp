#include "platform/desktop/window_placement.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "platform/desktop/icons.h"
#include "platform/desktop/window_handle.h"

namespace vellico::platform {
namespace {

TEST(WindowPlacementTest, TopmostKeepsTheWindowWhereItWasAndVisible) {
  QWidget widget;
  widget.setGeometry(100, 120, 200, 150);
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  const HWND handle = windowHandle(&widget);
  const QRect before = widget.geometry();

  EXPECT_EQ(SetWindowPos(handle, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE), kTrue);
  EXPECT_TRUE(widget.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(widget.isVisible());
  EXPECT_EQ(widget.geometry(), before);

  EXPECT_EQ(SetWindowPos(handle, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE), kTrue);
  EXPECT_FALSE(widget.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(widget.isVisible());

  EXPECT_EQ(SetWindowPos(handle, HWND_TOP, 30, 40, 220, 160, SWP_NOZORDER), kTrue);
  EXPECT_EQ(widget.pos(), QPoint(30, 40));
  EXPECT_EQ(widget.size(), QSize(220, 160));
  EXPECT_EQ(SetWindowPos(handle, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_HIDEWINDOW),
            kTrue);
  EXPECT_FALSE(widget.isVisible());

  EXPECT_EQ(SetWindowPos(9999999, HWND_TOPMOST, 0, 0, 0, 0, 3), kFalse);
}

TEST(WindowPlacementTest, ForegroundActivatesVisibleWindowsOnly) {
  QWidget first;
  QWidget second;
  first.show();
  second.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
  EXPECT_EQ(SetForegroundWindow(windowHandle(&first)), kTrue);
  EXPECT_TRUE(QTest::qWaitForWindowActive(&first));
  second.hide();
  EXPECT_EQ(SetForegroundWindow(windowHandle(&second)), kFalse);
  EXPECT_EQ(SetForegroundWindow(9999999), kFalse);
}

TEST(IconsTest, IconsComeFromFilesAndResourcesByHandle) {
  EXPECT_EQ(LoadIconA(0, "no_such_icon"), 0);
  EXPECT_EQ(LoadIconA(0, nullptr), 0);
  EXPECT_EQ(ExtractIconA(0, "/nonexistent/closed.ico", 0), 0);
  EXPECT_TRUE(iconOfHandle(0).isNull());
  EXPECT_TRUE(iconOfHandle(12345).isNull());

  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::blue);
  const QString file = QDir::tempPath() + "/vellico-icon-test.png";
  ASSERT_TRUE(image.save(file));
  const HICON fromFile = ExtractIconA(0, file.toLocal8Bit().constData(), 0);
  EXPECT_NE(fromFile, 0);
  EXPECT_FALSE(iconOfHandle(fromFile).isNull());
  EXPECT_EQ(ExtractIconA(0, file.toLocal8Bit().constData(), 5), 0);  // only one image
  QFile::remove(file);

  // The program's resource names ignore case and need no extension.
  for (const char* name : {"vellic_ico", "VELLIC_ICO"}) {
    const HICON resource = LoadIconA(0, name);
    EXPECT_NE(resource, 0) << name;
    EXPECT_EQ(iconOfHandle(resource).pixmap(16).toImage().pixel(8, 8), qRgb(0x33, 0x66, 0xcc))
        << name;
  }

  const HICON made = iconHandle(QIcon(QPixmap::fromImage(image)));
  EXPECT_NE(made, fromFile);
  EXPECT_EQ(iconOfHandle(made).pixmap(16).toImage().pixel(3, 3), image.pixel(3, 3));
}

}  // namespace
}  // namespace vellico::platform
