#include "ui/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <array>

#include "ui/centred_placement.h"
#include "ui/interaction_hooks.h"
#include "ui/shown_text.h"
#include "ui/window.h"

namespace vellico::ui {
namespace {

struct ButtonLabel {
  int code;
  const char* label;
};

// In the order the buttons stand in the box.
constexpr std::array<ButtonLabel, 8> kButtons = {{{kButtonOk, "OK"},
                                                  {kButtonYes, "&Yes"},
                                                  {kButtonNo, "&No"},
                                                  {kButtonAbort, "&Abort"},
                                                  {kButtonRetry, "&Retry"},
                                                  {kButtonIgnore, "&Ignore"},
                                                  {kButtonCancel, "Cancel"},
                                                  {kButtonHelp, "&Help"}}};

QMessageBox::Icon qtIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Question:
      return QMessageBox::Question;
    case MessageIcon::Exclamation:
      return QMessageBox::Warning;
    case MessageIcon::Stop:
      return QMessageBox::Critical;
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

// The window a box belongs to: the innermost open window of the program,
// else whichever window is active; null when none of them can be seen.
QWidget* ownerOfBox() {
  const auto seen = [](QWidget* window) {
    return window != nullptr && window->isVisible() && !window->isMinimized();
  };
  if (Window* innermost = Window::innermostOpen(); innermost && seen(innermost->handle())) {
    return innermost->handle();
  }
  QWidget* active = QApplication::activeWindow();
  return seen(active) ? active : nullptr;
}

// Centres itself over its owner, or on the screen without one, before it is
// mapped: window managers place a box without an owner at their own choice
// (openbox at the screen's left edge), and one with an owner not always over
// it.
class CentredMessageBox : public QMessageBox {
 public:
  explicit CentredMessageBox(QWidget* owner) : QMessageBox(owner), owner_(owner) {}

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);  // the box takes its size here
    move(centredFrame(size(), owner_).marginsRemoved(guessedFrameMargins(owner_)).topLeft());
  }

 private:
  QPointer<QWidget> owner_;
};

}  // namespace

int message(std::string_view text, std::string_view caption, MessageIcon icon, int buttons,
            int default_button) {
  bool any = false;
  for (const auto& b : kButtons) any = any || (buttons & b.code) != 0;
  if (!any) buttons = kButtonOk;

  // Modal for the whole program.
  QPointer<QWidget> active = QApplication::activeWindow();
  CentredMessageBox box(ownerOfBox());
  box.setWindowModality(Qt::ApplicationModal);
  box.setWindowTitle(shownText(caption));
  box.setText(shownText(text).replace(QLatin1Char('|'), QLatin1Char('\n')));
  box.setIcon(qtIcon(icon));

  QPushButton* only = nullptr;
  QPushButton* cancel = nullptr;
  int shown = 0;
  for (const auto& b : kButtons) {
    if ((buttons & b.code) == 0) continue;
    // One role for all keeps the buttons in the order above, and stops Qt
    // from guessing an escape button of its own.
    QPushButton* pushed = box.addButton(QString::fromLatin1(b.label), QMessageBox::ActionRole);
    pushed->setProperty("vellicoButtonCode", b.code);
    if (b.code == default_button) box.setDefaultButton(pushed);
    if (b.code == kButtonCancel) cancel = pushed;
    only = pushed;
    ++shown;
  }
  if (default_button == 0) {
    // Without a default, Return must not press the first button by itself.
    for (QAbstractButton* b : box.buttons()) {
      if (auto* push = qobject_cast<QPushButton*>(b)) push->setAutoDefault(false);
    }
  }
  if (cancel != nullptr) {
    box.setEscapeButton(cancel);
  } else if (shown == 1) {
    box.setEscapeButton(only);
  }

  // The focused button shows its focus from the start, as in the program's
  // own windows (showing the box would forget it if set before).
  QTimer::singleShot(0, &box, [&box] { box.setAttribute(Qt::WA_KeyboardFocusChange); });
  notifyWaiting({Waiting::MessageBox, nullptr, &box});
  box.exec();
  // The window that was active gets the focus back when the box closes.
  if (!active.isNull() && active->isVisible()) active->activateWindow();
  QAbstractButton* clicked = box.clickedButton();
  return clicked != nullptr ? clicked->property("vellicoButtonCode").toInt() : 0;
}

}  // namespace vellico::ui
