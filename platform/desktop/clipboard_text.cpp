#include "platform/desktop/clipboard_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "repository/field_text.h"

namespace vellico::platform {
namespace {

const QString kSecretHintType = QStringLiteral("x-kde-passwordManagerHint");

std::string currentText() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  if (data == nullptr || !data->hasText()) return {};
  // Asking for the list of types first spares a request for a type the
  // owner does not offer.
  if (data->formats().contains(kSecretHintType) &&
      data->data(kSecretHintType).trimmed() == "secret") {
    return {};
  }
  // Every character kept: what 1252 cannot hold comes as a reference.
  return encodeFieldText(data->text());
}

struct ClipboardCopy {
  std::string text;
  bool valid = false;
  QClipboard* watched = nullptr;
};

ClipboardCopy& copy() {
  static ClipboardCopy instance;
  return instance;
}

// The copy is tied to the application's clipboard object; a new
// application (tests make several) starts a new copy.
void watchClipboard() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  ClipboardCopy& c = copy();
  if (c.watched == clipboard) return;
  c.watched = clipboard;
  c.valid = false;
  QObject::connect(clipboard, &QClipboard::changed, clipboard, [](QClipboard::Mode mode) {
    if (mode == QClipboard::Clipboard) copy().valid = false;
  });
  QObject::connect(clipboard, &QObject::destroyed, [] {
    copy().watched = nullptr;
    copy().valid = false;
  });
}

}  // namespace

const std::string& clipboardTextCopy() {
  ClipboardCopy& c = copy();
  // The common case at every tick: a valid copy belongs to the live
  // clipboard object, since its destruction clears both.
  if (c.valid && c.watched != nullptr) return c.text;
  watchClipboard();
  if (!c.valid) {
    c.text = currentText();
    c.valid = true;
  }
  return c.text;
}

std::string readClipboardText() {
  return clipboardTextCopy();
}

void emptyClipboard() {
  watchClipboard();
  QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
  copy().text.clear();
  copy().valid = true;
}

}  // namespace vellico::platform
