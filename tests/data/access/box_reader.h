// Reads every message box the program shows, icon included, and answers it
// with the next queued button code (OK, or the box's first button, when
// none is queued). A test of the warnings' looks needs the icon, which the
// scripted user does not report.
#pragma once

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <string>
#include <vector>

#include "platform/desktop/ansi_text.h"
#include "ui/interaction_hooks.h"

namespace vellico::data::testing {

struct SeenBox {
  std::string caption;
  std::string text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  std::vector<int> buttons;  // codes, in the order shown
  int defaultButton = 0;
};

class BoxReader {
 public:
  BoxReader() {
    ui::setWaitingHook([this](const ui::WaitingPoint& point) { onWaiting(point); });
  }
  ~BoxReader() { ui::setWaitingHook({}); }
  BoxReader(const BoxReader&) = delete;
  BoxReader& operator=(const BoxReader&) = delete;

  BoxReader& answer(int code) {
    answers_.push_back(code);
    return *this;
  }
  const std::vector<SeenBox>& boxes() const { return boxes_; }
  // Answers that named a button the box did not have.
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  static int codeOf(const QAbstractButton* button) {
    return button->property("vellicoButtonCode").toInt();
  }

  void onWaiting(const ui::WaitingPoint& point) {
    if (point.kind != ui::Waiting::MessageBox) return;
    auto* box = static_cast<QMessageBox*>(point.widget);
    SeenBox seen;
    seen.caption = platform::qStringToAnsi(box->windowTitle());
    seen.text = platform::qStringToAnsi(box->text());
    seen.icon = box->icon();
    for (const QAbstractButton* button : box->buttons()) seen.buttons.push_back(codeOf(button));
    if (box->defaultButton() != nullptr) seen.defaultButton = codeOf(box->defaultButton());
    int code = seen.buttons.empty() ? 0 : seen.buttons.front();
    if (!answers_.empty()) {
      code = answers_.front();
      answers_.pop_front();
    }
    boxes_.push_back(seen);
    QPointer<QMessageBox> guarded(box);
    // After exec() has started.
    QTimer::singleShot(0, box, [this, guarded, code] {
      if (guarded.isNull()) return;
      for (QAbstractButton* button : guarded->buttons()) {
        if (codeOf(button) == code) {
          button->click();
          return;
        }
      }
      errors_.push_back("no button " + std::to_string(code));
      guarded->buttons().front()->click();
    });
  }

  std::deque<int> answers_;
  std::vector<SeenBox> boxes_;
  std::vector<std::string> errors_;
};

}  // namespace vellico::data::testing
