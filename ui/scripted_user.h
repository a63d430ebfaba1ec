#pragma once

#include <QPointer>
#include <QTimer>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/interaction_hooks.h"

namespace vellico::ui {

class Window;

// A user for tests who works the real widgets of the running windows: steps
// are queued before the windows open and each is performed, with QTest mouse
// and key input on the actual control, when the program next waits for the
// user. Window steps act on the window whose loop waits; answer and popup
// steps act on the next message box or popup menu. A message box or popup
// that no step expects is recorded as an error and dismissed, and a script
// that stalls is ended by closing the waiting windows, so a wrong program
// fails its test instead of hanging it.
class ScriptedUser {
 public:
  struct SeenMessage {
    std::string caption;
    std::string text;
    std::vector<int> buttons;  // codes, in the order shown
    std::vector<std::string> labels;
    int default_button = 0;
  };

  // stall_ms: how long the script may wait for the program before it gives
  // up; a guard against hanging tests, not a measure of speed.
  explicit ScriptedUser(int stall_ms = 20000);
  ~ScriptedUser();
  ScriptedUser(const ScriptedUser&) = delete;
  ScriptedUser& operator=(const ScriptedUser&) = delete;

  // Steps on the waiting window.
  ScriptedUser& click(int control);
  ScriptedUser& type(int control, std::string_view text);            // focuses it, then types
  ScriptedUser& key(int control, int qt_key, int qt_modifiers = 0);  // control 0: the focus
  ScriptedUser& clickEntry(int control, std::size_t entry);
  ScriptedUser& rightClickEntry(int control, std::size_t entry);
  ScriptedUser& doubleClickEntry(int control, std::size_t entry);
  ScriptedUser& clickExpandBox(int control, std::size_t entry);
  ScriptedUser& chooseDropEntry(int control, std::size_t entry);
  ScriptedUser& chooseTab(int control, int page);  // page from 0
  ScriptedUser& chooseMenu(int item);
  ScriptedUser& closeWindow();
  ScriptedUser& minimizeWindow();
  // Lets the window wait once more without doing anything (a timer tick).
  ScriptedUser& pause();
  ScriptedUser& expectTitle(std::string title);
  ScriptedUser& act(std::function<void(Window&)> action);

  // Steps on the next message box or popup menu.
  ScriptedUser& answer(int button_code);  // presses the button with that code
  ScriptedUser& pressReturn();            // the default button's key
  ScriptedUser& pressEscape();
  ScriptedUser& choosePopup(int number);  // clicks the selectable item `number`
  ScriptedUser& dismissPopup();

  bool finished() const { return steps_.empty(); }
  std::size_t remaining() const { return steps_.size(); }
  const std::vector<SeenMessage>& messages() const { return messages_; }
  const std::vector<std::vector<std::string>>& popups() const { return popups_; }
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  struct Step {
    Waiting where;
    std::string description;
    std::function<void(const WaitingPoint&)> perform;
  };

  ScriptedUser& add(Waiting where, std::string description,
                    std::function<void(const WaitingPoint&)> perform);
  void onWaiting(const WaitingPoint& point);
  void scheduleNext(const WaitingPoint& point);
  // A scheduled step found its point gone: the point told about since, if
  // it still waits, gets the step instead.
  void scheduleLatest(const WaitingPoint& gone);
  void record(const WaitingPoint& point);
  void dismissUnexpected(const WaitingPoint& point);
  void onStall();

  std::deque<Step> steps_;
  bool scheduled_ = false;
  int activation_waits_ = 0;
  WaitingPoint latest_{};           // the last point told about
  QPointer<QWidget> latestWidget_;  // its widget, while it exists
  std::vector<SeenMessage> messages_;
  std::vector<std::vector<std::string>> popups_;
  std::vector<std::string> errors_;
  QTimer stall_;
  // Owns the pending actions, so none runs after the user is gone.
  QObject context_;
};

}  // namespace vellico::ui
