/*
 * Drives the Qt clipboard from the outside and checks what the program's own clipboard object
 * reports: its text, its change signals and what it withholds. Some tests watch a QtClipboard of
 * their own, others go through desktopClipboard(), which can be replaced. The system clipboard is
 * shared by the tests, so each sets the content it needs first.
 */
#include "platform/desktop/clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>

namespace vellico::platform {
namespace {

QClipboard* clipboard() {
  return QGuiApplication::clipboard();
}

// A null hint leaves the format out altogether, which differs from a hint that is present. The
// clipboard takes ownership of the data, so it is not deleted here.
void offerMime(const QString& text, const QByteArray& hint) {
  auto* data = new QMimeData;
  data->setText(text);
  if (!hint.isNull()) data->setData("x-kde-passwordManagerHint", hint);
  clipboard()->setMimeData(data, QClipboard::Clipboard);
}

TEST(ClipboardTest, ReadsFollowChangesAndEachChangeIsSignalled) {
  QtClipboard watched;
  QSignalSpy changes(&watched, &Clipboard::changed);
  clipboard()->setText("http://example.org/first", QClipboard::Clipboard);
  EXPECT_EQ(watched.text(), "http://example.org/first");
  // The second read must give the same text and must not count as a change.
  EXPECT_EQ(watched.text(), "http://example.org/first");
  EXPECT_EQ(changes.count(), 1);

  clipboard()->setText("www.example.org/second", QClipboard::Clipboard);
  EXPECT_EQ(watched.text(), "www.example.org/second");
  EXPECT_EQ(changes.count(), 2);

  clipboard()->clear(QClipboard::Clipboard);
  EXPECT_EQ(watched.text(), "");
  clipboard()->setText("http://example.org/third", QClipboard::Clipboard);
  EXPECT_EQ(watched.text(), "http://example.org/third");
  // Four changes: first, second, the clearing and third. Clearing signals like any other change.
  EXPECT_EQ(changes.count(), 4);
}

// Only the value "secret" withholds the text, with or without a line end; "public" or no hint lets
// it through.
TEST(ClipboardTest, SecretMarkedTextIsNeverOffered) {
  struct Case {
    QByteArray hint;
    QString expected;
  };
  const Case cases[] = {
      {"secret", ""},
      {"secret\n", ""},
      {"public", "http://pass.example/hunter2"},
      {QByteArray(), "http://pass.example/hunter2"},
  };
  for (const Case& c : cases) {
    offerMime("http://pass.example/hunter2", c.hint);
    EXPECT_EQ(desktopClipboard().text(), c.expected) << c.hint.toStdString();
  }
}

TEST(ClipboardTest, NonTextContentReadsAsEmpty) {
  // Text is put there first, so that a stale copy of it would show once the image has replaced it.
  clipboard()->setText("http://before.example", QClipboard::Clipboard);
  ASSERT_EQ(desktopClipboard().text(), "http://before.example");
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::red);
  clipboard()->setImage(image, QClipboard::Clipboard);
  EXPECT_EQ(desktopClipboard().text(), "");
}

TEST(ClipboardTest, TextComesAsUnicodeKeepingEveryCharacter) {
  const QString copied = QString::fromUtf8("http://caf\u00e9.example/\u20ac/\u4e2d\U0001F600");
  clipboard()->setText(copied, QClipboard::Clipboard);
  EXPECT_EQ(desktopClipboard().text(), copied);
}

TEST(ClipboardTest, OtherSelectionsDoNotCount) {
  QtClipboard watched;
  clipboard()->setText("http://clipboard.example", QClipboard::Clipboard);
  ASSERT_EQ(watched.text(), "http://clipboard.example");
  // The spy starts after the first text has been set, so its count covers only the other
  // selection.
  QSignalSpy changes(&watched, &Clipboard::changed);
  // Not every platform has a primary selection; without one, the checks below still hold.
  if (clipboard()->supportsSelection()) {
    clipboard()->setText("http://selection.example", QClipboard::Selection);
  }
  EXPECT_EQ(watched.text(), "http://clipboard.example");
  EXPECT_EQ(changes.count(), 0);
}

// A test puts its own clipboard in the Qt one's place, and takes it away.
class StillClipboard : public Clipboard {
 public:
  QString text() override { return "http://fake.example"; }
};

// Replacing returns the previous replacement, null while the Qt clipboard is in use. The fake is a
// local object, so it has to be taken away before the test ends.
TEST(ClipboardTest, AReplacementStandsInUntilItIsTakenAway) {
  clipboard()->setText("http://real.example", QClipboard::Clipboard);
  StillClipboard fake;
  EXPECT_EQ(replaceDesktopClipboard(&fake), nullptr);
  EXPECT_EQ(desktopClipboard().text(), "http://fake.example");
  EXPECT_EQ(replaceDesktopClipboard(nullptr), &fake);
  EXPECT_EQ(desktopClipboard().text(), "http://real.example");
}

}  // namespace
}  // namespace vellico::platform
