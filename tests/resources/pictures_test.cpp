// The program's pictures and icons load with Qt, from its resources and from
// the program folder, in the sizes the windows make room for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QRect>
#include <QString>
#include <cstdlib>
#include <vector>

#include "platform/desktop/icons.h"
#include "resources/resource_names.h"
#include "ui/dialog_units.h"

namespace vellico::resources {
namespace {

const QString kFolder = QStringLiteral(VELLICO_RESOURCES_DIR);

QImage load(const QString& path) {
  QImageReader reader(path);
  QImage image = reader.read();
  EXPECT_FALSE(image.isNull()) << path.toStdString() << ": " << reader.errorString().toStdString();
  return image;
}

// Opaque pixels: a picture that is blank or all background shows nothing.
int opaquePixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) == 255;
  return count;
}

struct PictureCase {
  const char* path;
  int width;
  int height;
};

TEST(Pictures, LoadFromTheResourcesInTheirSizes) {
  const std::vector<PictureCase> cases = {
      {kTitlePicture, 144, 26},   {kProductTitle, 260, 40}, {kVersionPicture, 184, 28},
      {kTrianglePicture, 24, 18}, {kMakerLogo, 54, 22},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.path);
    const QImage image = load(QString::fromLatin1(c.path));
    EXPECT_EQ(image.size(), QSize(c.width, c.height));
    // Transparent where nothing is drawn, so the window's colour shows through.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_GT(opaquePixels(image), image.width() * image.height() / 20);
  }
}

struct IconCase {
  QString path;
  std::vector<int> sizes;
};

TEST(Icons, HoldEverySizeAsItsOwnImage) {
  const std::vector<IconCase> cases = {
      {QString::fromLatin1(kProgramIcon), {16, 24, 32, 48}},
      {kFolder + "/closed.ico", {16, 32}},
      {kFolder + "/opened.ico", {16, 32}},
      {kFolder + "/icons/vellico-48.png", {48}},
      {kFolder + "/icons/vellico-128.png", {128}},
  };
  for (const IconCase& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    QImageReader reader(c.path);
    ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
    ASSERT_EQ(reader.imageCount(), static_cast<int>(c.sizes.size()));
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      if (i > 0) {
        ASSERT_TRUE(reader.jumpToImage(static_cast<int>(i)));
      }
      const QImage image = reader.read();
      ASSERT_FALSE(image.isNull()) << i;
      EXPECT_EQ(image.size(), QSize(c.sizes[i], c.sizes[i]));
      EXPECT_TRUE(image.hasAlphaChannel());
      EXPECT_EQ(qAlpha(image.pixel(0, image.height() - 1)), 0) << "corner shows the background";
      EXPECT_GT(opaquePixels(image), image.width() * image.height() / 3);
    }
  }
  // The two tree icons must be told apart at a glance.
  EXPECT_NE(load(kFolder + "/closed.ico"), load(kFolder + "/opened.ico"));
}

TEST(Icons, TrayFindsTheProgramIconByResourceName) {
  const QIcon icon = platform::programIcon(QString::fromLatin1(kTrayIconResource));
  ASSERT_FALSE(icon.isNull());
  const QList<QSize> sizes = icon.availableSizes();
  EXPECT_TRUE(sizes.contains(QSize(16, 16)));
  EXPECT_TRUE(sizes.contains(QSize(32, 32)));
  // The tree's icons are files of the program folder, not icon resources.
  EXPECT_FALSE(QFile::exists(QStringLiteral(":/icons/closed.ico")));
}

TEST(ProgramFolderSeed, HoldsExactCopiesOfTheProgramFolderFiles) {
  for (const char* name : kProgramFolderFiles) {
    SCOPED_TRACE(name);
    QFile seed(QLatin1String(kProgramFolderSeed) + QLatin1String(name));
    QFile original(kFolder + "/" + QLatin1String(name));
    ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = seed.readAll();
    EXPECT_GT(bytes.size(), 1000);
    EXPECT_EQ(bytes, original.readAll());
  }
}

// The places the windows give the pictures, in dialog units of the interface
// font at 9 and 10 points: each picture stays inside its room.
class PicturePlaces : public ::testing::TestWithParam<int> {};

TEST_P(PicturePlaces, FitTheirPlacesInTheWindows) {
  QFont interfaceFont;
  interfaceFont.setPointSize(GetParam());
  const ui::DialogUnits units{interfaceFont};
  auto at = [&](const char* path, int x, int y) {
    return QRect(units.point(x, y), load(QString::fromLatin1(path)).size());
  };
  // Main window: 157 by 201, the tree from y 28.
  const QRect mainWindow(units.point(0, 0), units.size(157, 201));
  const QRect greyBox(units.point(4, 1), units.size(104, 25));
  const QRect title = at(kTitlePicture, 7, 8);
  const QRect triangle = at(kTrianglePicture, 127, 3);
  const QRect logo = at(kMakerLogo, 117, 15);
  const int treeTop = units.y(28);
  EXPECT_TRUE(greyBox.adjusted(1, 1, -1, -1).contains(title)) << "title inside its frame";
  EXPECT_LE(triangle.bottom(), logo.top());
  EXPECT_LT(logo.bottom(), treeTop);
  EXPECT_TRUE(mainWindow.contains(triangle));
  EXPECT_TRUE(mainWindow.contains(logo));
  EXPECT_FALSE(greyBox.intersects(logo));

  // About window: 205 by 173, "Continue" at y 154.
  const QRect about(units.point(0, 0), units.size(205, 173));
  const QRect product = at(kProductTitle, 15, 9);
  const QRect version = at(kVersionPicture, 41, 33);
  const QRect aboutTriangle = at(kTrianglePicture, 97, 82);
  const QRect aboutLogo = at(kMakerLogo, 86, 93);
  EXPECT_TRUE(about.contains(product));
  EXPECT_TRUE(about.contains(version));
  EXPECT_LT(product.bottom(), version.top());
  EXPECT_LT(version.bottom(), aboutTriangle.top());
  EXPECT_LE(aboutTriangle.bottom(), aboutLogo.top());
  EXPECT_LT(aboutLogo.bottom(), units.y(154));

  // Capture window: 253 by 109, the logo at 179,69 above the buttons at y 91.
  const QRect captureLogo = at(kMakerLogo, 179, 69);
  EXPECT_TRUE(QRect(units.point(0, 0), units.size(253, 109)).contains(captureLogo));
  EXPECT_LT(captureLogo.bottom(), units.y(91));
}

INSTANTIATE_TEST_SUITE_P(InterfaceFonts, PicturePlaces, ::testing::Values(9, 10));

}  // namespace
}  // namespace vellico::resources

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
