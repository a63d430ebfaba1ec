#include "platform/desktop/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <utility>

namespace vellico::platform {
namespace {

const QString kSecretHintType = QStringLiteral("x-kde-passwordManagerHint");

QString currentText() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  if (data == nullptr || !data->hasText()) return {};
  // Asking for the list of types first spares a request for a type the
  // owner does not offer.
  if (data->formats().contains(kSecretHintType) &&
      data->data(kSecretHintType).trimmed() == "secret") {
    return {};
  }
  return data->text();
}

Clipboard* replacement = nullptr;
// Lives as long as the application it reads (tests make several).
QPointer<QtClipboard> qtClipboard;

}  // namespace

QtClipboard::QtClipboard() : Clipboard() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  setParent(clipboard);
  connect(clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
    if (mode != QClipboard::Clipboard) return;
    valid_ = false;
    emit changed();
  });
}

QString QtClipboard::text() {
  if (!valid_) {
    text_ = currentText();
    valid_ = true;
  }
  return text_;
}

Clipboard& desktopClipboard() {
  if (replacement != nullptr) return *replacement;
  if (!qtClipboard) qtClipboard = new QtClipboard;
  return *qtClipboard;
}

Clipboard* replaceDesktopClipboard(Clipboard* clipboard) {
  return std::exchange(replacement, clipboard);
}

}  // namespace vellico::platform
