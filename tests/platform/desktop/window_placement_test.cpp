/*
 * Checks keepOnTop and bringForward on live widgets, and the loading of icons from files and from
 * the program's resources. The window tests wait until Qt reports a window exposed before they
 * judge it. The icon test compares pixels as well as isNull(), so an icon with the wrong picture
 * fails too.
 */
#include "platform/desktop/window_placement.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QWidget>

#include "platform/desktop/icons.h"

namespace vellico::platform {
namespace {

TEST(WindowPlacementTest, OnTopKeepsTheWindowWhereItWasAndVisible) {
  QWidget widget;
  widget.setGeometry(100, 120, 200, 150);
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  const QRect before = widget.geometry();

  // QWidget::setWindowFlags hides a visible widget, so visibility and place are checked along with
  // the flag.
  keepOnTop(widget);
  EXPECT_TRUE(widget.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(widget.isVisible());
  EXPECT_EQ(widget.geometry(), before);

  keepOnTop(widget, false);
  EXPECT_FALSE(widget.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(widget.isVisible());

  QWidget hidden;
  keepOnTop(hidden);
  EXPECT_TRUE(hidden.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(hidden.isVisible()) << "a hidden window is not shown";
}

TEST(WindowPlacementTest, BringingForwardActivatesVisibleWindowsOnly) {
  QWidget first;
  QWidget second;
  first.show();
  second.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
  EXPECT_TRUE(bringForward(first));
  EXPECT_TRUE(QTest::qWaitForWindowActive(&first));
  // A hidden window must be refused, not shown again by the call.
  second.hide();
  EXPECT_FALSE(bringForward(second));
}

TEST(IconsTest, IconsComeFromFilesAndResources) {
  EXPECT_TRUE(programIcon("no_such_icon").isNull());
  EXPECT_TRUE(programIcon("").isNull());
  EXPECT_TRUE(iconFromFile("/nonexistent/closed.ico").isNull());
  EXPECT_TRUE(iconFromFile("").isNull());

  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::blue);
  // Saved as a real file because iconFromFile takes a path; it is removed again below.
  const QString file = QDir::tempPath() + "/vellico-icon-test.png";
  ASSERT_TRUE(image.save(file));
  const QIcon fromFile = iconFromFile(file);
  EXPECT_FALSE(fromFile.isNull());
  EXPECT_EQ(fromFile.pixmap(16).toImage().pixel(3, 3), image.pixel(3, 3));
  EXPECT_TRUE(iconFromFile(file, 5).isNull());  // only one image
  QFile::remove(file);

  // The program's resource names ignore case and need no extension.
  for (const char* name : {"vellic_ico", "VELLIC_ICO"}) {
    const QIcon resource = programIcon(name);
    EXPECT_FALSE(resource.isNull()) << name;
    // The colour at the centre of the 16 by 16 picture shows that both spellings reach the same
    // resource.
    EXPECT_EQ(resource.pixmap(16).toImage().pixel(8, 8), qRgb(0x33, 0x66, 0xcc)) << name;
  }
}

}  // namespace
}  // namespace vellico::platform
