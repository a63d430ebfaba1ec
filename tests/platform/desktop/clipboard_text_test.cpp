/*
 * Checks the clipboard reading that returns field text, that is bytes of Windows-1252 with
 * references for what does not fit. Each test puts content on the Qt clipboard, reads it back
 * through readClipboardText() and compares. Secrets, images and cleared content all have to read
 * as an empty string, so a caller cannot tell them apart by the text.
 */
#include "platform/desktop/clipboard_text.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace vellico::platform {
namespace {

QClipboard* clipboard() {
  return QGuiApplication::clipboard();
}

// The hint format is added only when the hint is not null, so an unmarked text can be offered as
// well. Ownership of the data passes to the clipboard.
void offerMime(const QString& text, const QByteArray& hint) {
  auto* data = new QMimeData;
  data->setText(text);
  if (!hint.isNull()) data->setData("x-kde-passwordManagerHint", hint);
  clipboard()->setMimeData(data, QClipboard::Clipboard);
}

TEST(ClipboardTextTest, ReadsFollowChangesAndEmptying) {
  clipboard()->setText("http://example.org/first", QClipboard::Clipboard);
  EXPECT_EQ(readClipboardText(), "http://example.org/first");
  // Reading does not use the text up; a second read gives it again.
  EXPECT_EQ(readClipboardText(), "http://example.org/first");

  clipboard()->setText("www.example.org/second", QClipboard::Clipboard);
  EXPECT_EQ(readClipboardText(), "www.example.org/second");

  emptyClipboard();
  EXPECT_EQ(readClipboardText(), "");
  const QMimeData* left = clipboard()->mimeData(QClipboard::Clipboard);
  // After emptying, Qt may hand out no data object or one without text, and both count as empty.
  EXPECT_TRUE(left == nullptr || !left->hasText());

  // A change after emptying is seen again.
  clipboard()->setText("http://example.org/third", QClipboard::Clipboard);
  EXPECT_EQ(readClipboardText(), "http://example.org/third");
}

// A line end after the word does not defeat the mark, while another value such as "public" does
// not count as one.
TEST(ClipboardTextTest, SecretMarkedTextIsNeverOffered) {
  struct Case {
    QByteArray hint;
    std::string expected;
  };
  const Case cases[] = {
      {"secret", ""},
      {"secret\n", ""},
      {"public", "http://pass.example/hunter2"},
      {QByteArray(), "http://pass.example/hunter2"},
  };
  for (const Case& c : cases) {
    offerMime("http://pass.example/hunter2", c.hint);
    EXPECT_EQ(readClipboardText(), c.expected) << c.hint.toStdString();
  }
}

TEST(ClipboardTextTest, NonTextContentReadsAsEmpty) {
  clipboard()->setText("http://before.example", QClipboard::Clipboard);
  // Makes sure the text had arrived, so that the empty result below comes from the image and not
  // from a clipboard that never worked.
  ASSERT_EQ(readClipboardText(), "http://before.example");
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::red);
  clipboard()->setImage(image, QClipboard::Clipboard);
  EXPECT_EQ(readClipboardText(), "");
}

TEST(ClipboardTextTest, TextComesAsFieldTextKeepingEveryCharacter) {
  // 1252's bytes as they are, the rest as references: nothing becomes '?'.
  clipboard()->setText(QString::fromUtf8("http://caf\u00e9.example/\u20ac/\u4e2d\U0001F600"),
                       QClipboard::Clipboard);
  // U+00E9 and U+20AC exist in the code page and become the bytes E9 and 80. The last character is
  // one reference, 1F600, not two for its UTF-16 halves.
  EXPECT_EQ(readClipboardText(), "http://caf\xe9.example/\x80/&#x4E2D;&#x1F600;");
}

TEST(ClipboardTextTest, OtherSelectionsDoNotCount) {
  clipboard()->setText("http://clipboard.example", QClipboard::Clipboard);
  ASSERT_EQ(readClipboardText(), "http://clipboard.example");
  // Where the platform has a primary selection, text selected there must leave the result as it
  // was.
  if (clipboard()->supportsSelection()) {
    clipboard()->setText("http://selection.example", QClipboard::Selection);
  }
  EXPECT_EQ(readClipboardText(), "http://clipboard.example");
}

}  // namespace
}  // namespace vellico::platform
