// A user of the help viewer for tests, acting on what the windows show
// rather than on a fixed count of waits: the progress window's ticks come
// when they come. It records the progress bar's values with the percentage
// text shown at each, presses Cancel once the bar has moved when asked to,
// answers message boxes, and closes the viewer once it has been looked at.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/windows/help_viewer.h"
#include "platform/desktop/ansi_text.h"
#include "tests/data/access/box_reader.h"
#include "ui/interaction_hooks.h"
#include "ui/window.h"

namespace vellico::app::testing {

using data::testing::SeenBox;

class HelpUser {
 public:
  HelpUser() {
    ui::setWaitingHook([this](const ui::WaitingPoint& point) { onWaiting(point); });
    // A guard against a hanging test, not a measure of speed.
    guard_.setSingleShot(true);
    guard_.setInterval(20000);
    QObject::connect(&guard_, &QTimer::timeout, [this] {
      timedOut_ = true;
      if (ui::Window* w = ui::Window::waiting()) w->postClose();
      guard_.start();
    });
    guard_.start();
  }
  ~HelpUser() { ui::setWaitingHook({}); }
  HelpUser(const HelpUser&) = delete;
  HelpUser& operator=(const HelpUser&) = delete;

  // Presses Cancel once, at the first wait after the bar has moved.
  HelpUser& cancelOnceMoved() {
    cancel_ = true;
    return *this;
  }
  // Gives the viewer the focus again once before leaving it.
  HelpUser& refocusViewer() {
    refocus_ = true;
    return *this;
  }
  // Leaves the viewer by its close box instead of "&Close".
  HelpUser& closeByCloseBox() {
    closeBox_ = true;
    return *this;
  }
  // Looks at the viewer (once it shows its lines) before leaving it.
  HelpUser& lookAtViewer(std::function<void(ui::Window&)> look) {
    look_ = std::move(look);
    return *this;
  }
  HelpUser& answer(int code) {
    answers_.push_back(code);
    return *this;
  }

  std::vector<std::string> titles;        // of every window that waited, first time each
  std::vector<int> values;                // the progress bar's values as they changed
  std::vector<std::string> percentTexts;  // the percentage text at each value
  std::vector<SeenBox> boxes;
  std::vector<std::vector<std::string>> shownLines;  // the viewer's list, per viewer shown
  std::vector<bool> listEnabled;
  bool viewerHasIcon = false;
  bool progressHasCloseBox = false;
  bool timedOut() const { return timedOut_; }

 private:
  void onWaiting(const ui::WaitingPoint& point) {
    if (point.kind == ui::Waiting::MessageBox) {
      answerBox(static_cast<QMessageBox*>(point.widget));
      return;
    }
    if (point.kind != ui::Waiting::Window) return;
    ui::Window* window = point.window;
    const std::string title = window->title();
    if (lastWindow_.isNull() || lastWindow_ != window->handle()) {
      titles.push_back(title);
      lastWindow_ = window->handle();
    }
    if (title == "Reading File") {
      onProgress(*window);
    } else if (title == "Vellico" && (viewer_.isNull() || viewer_ != window->handle())) {
      viewer_ = window->handle();
      onViewer(*window);
    } else if (title == "Vellico" && refocused_) {
      refocused_ = false;
      onViewer(*window);
    }
  }

  void onProgress(ui::Window& window) {
    auto* bar = static_cast<QProgressBar*>(window.widget(ProgressControl::kThermometer));
    auto* text = static_cast<QLabel*>(window.widget(ProgressControl::kPctText));
    if (watchedBar_.isNull() || watchedBar_ != bar) {
      watchedBar_ = bar;
      progressHasCloseBox = window.handle()->windowFlags().testFlag(Qt::WindowCloseButtonHint);
      percentTexts.push_back(platform::qStringToAnsi(text->text()));
      values.push_back(bar->value());
      QObject::connect(bar, &QProgressBar::valueChanged, bar, [this, text](int value) {
        values.push_back(value);
        percentTexts.push_back(platform::qStringToAnsi(text->text()));
      });
    }
    if (cancel_ && bar->value() > 0) {
      cancel_ = false;
      press(window, ProgressControl::kCancel);
    }
  }

  void onViewer(ui::Window& window) {
    auto* view = static_cast<QAbstractItemView*>(window.widget(HelpControl::kAsciiBox));
    std::vector<std::string> lines;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
      lines.push_back(platform::qStringToAnsi(view->model()->index(row, 0).data().toString()));
    }
    shownLines.push_back(std::move(lines));
    listEnabled.push_back(window.isEnabled(HelpControl::kAsciiBox));
    viewerHasIcon = !window.handle()->windowIcon().isNull();
    if (look_) std::exchange(look_, {})(window);
    if (refocus_) {
      refocus_ = false;
      refocused_ = true;
      window.post(ui::Event::GainFocus);
    } else if (closeBox_) {
      QPointer<QWidget> handle = window.handle();
      QTimer::singleShot(0, handle, [handle] {
        if (!handle.isNull()) handle->close();
      });
    } else {
      press(window, HelpControl::kClose);
    }
  }

  static void press(ui::Window& window, int control) {
    QPointer<QAbstractButton> button = static_cast<QAbstractButton*>(window.widget(control));
    QTimer::singleShot(0, button, [button] {
      if (!button.isNull()) button->click();
    });
  }

  void answerBox(QMessageBox* box) {
    SeenBox seen;
    seen.caption = platform::qStringToAnsi(box->windowTitle());
    seen.text = platform::qStringToAnsi(box->text());
    seen.icon = box->icon();
    for (const QAbstractButton* b : box->buttons()) {
      seen.buttons.push_back(b->property("vellicoButtonCode").toInt());
    }
    if (box->defaultButton() != nullptr) {
      seen.defaultButton = box->defaultButton()->property("vellicoButtonCode").toInt();
    }
    boxes.push_back(seen);
    int code = seen.buttons.front();
    if (!answers_.empty()) {
      code = answers_.front();
      answers_.pop_front();
    }
    QPointer<QMessageBox> guarded(box);
    QTimer::singleShot(0, box, [guarded, code] {
      if (guarded.isNull()) return;
      for (QAbstractButton* b : guarded->buttons()) {
        if (b->property("vellicoButtonCode").toInt() == code) {
          b->click();
          return;
        }
      }
      guarded->buttons().front()->click();
    });
  }

  std::function<void(ui::Window&)> look_;
  bool cancel_ = false;
  bool refocus_ = false;
  bool refocused_ = false;
  bool closeBox_ = false;
  std::deque<int> answers_;
  // Guarded, so a later window at the same address counts as new.
  QPointer<QWidget> lastWindow_;
  QPointer<QWidget> viewer_;
  QPointer<QProgressBar> watchedBar_;
  QTimer guard_;
  bool timedOut_ = false;
};

}  // namespace vellico::app::testing
