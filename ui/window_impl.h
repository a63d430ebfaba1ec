#pragma once

// The inside of a Window, shared by the files that implement it.

#include <QFont>
#include <QObject>
#include <QRect>
#include <QSize>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/event_wait.h"
#include "ui/window.h"
#include "ui/window_timer.h"

class QAction;
class QMainWindow;
class QComboBox;
class QTreeView;

namespace vellico::ui {

class TreeListModel;

// One event waiting for a window's loop.
struct Pending {
  Event kind = Event::None;
  int field = 0;
  std::size_t entry = 0;
  KeyCode key = kNoKey;
  std::size_t dragged = 0;  // Dropped: the entry dragged
};

// Kinds of controls: those the accept-all pass validates, and those that
// can take the keyboard focus.
bool takesInput(ControlKind kind);
bool takesFocus(ControlKind kind);

// A control's or window's font: the described face over the base font.
QFont fontFrom(const FontDescription& description, QFont base);

// Multi-line texts keep the line ends of the program's data files, CR LF.
std::string toStoredLines(const QString& text);
// An entry's or text box's text as its variable keeps it.
std::string storedFor(const ControlDescription& control, const QString& text);
QString fromStoredLines(std::string_view bytes);

// One control of a window: its description, its widget and what the
// runtime remembers about it.
struct Control {
  ControlDescription description;
  QWidget* widget = nullptr;
  QTreeView* view = nullptr;
  TreeListModel* model = nullptr;
  QComboBox* combo = nullptr;
  std::uint64_t combo_revision = ~std::uint64_t{0};
  std::size_t choice = 0;  // the selected entry or page, from 1 (0: none)
  std::set<KeyCode> alerted;
  bool modified = false;               // typed into since it was last displayed
  bool hidden = false;                 // hidden by the program (pages hide on their own)
  bool view_expanded_by_user = false;  // the view opened or closed an entry itself
  QRect placed;                        // where the description puts it, in pixels
};

// The state of one window; window.cpp runs its loop, window_controls.cpp
// builds and updates its controls.
class Window::Impl : public QObject {
 public:
  Impl(Window* owner, const WindowDescription& description);
  ~Impl() override;

  bool eventFilter(QObject* watched, QEvent* event) override;

  void push(Pending pending);
  bool accept();
  void open();
  void close();
  void buildMenus();
  void addControl(const ControlDescription& described);
  // The widget of one control, by its kind, its signals wired to the queue;
  // `control` takes the view or list parts the window updates later.
  QWidget* makeWidget(const ControlDescription& described, std::size_t index, Control& control);
  QWidget* makeLabel(const ControlDescription& described, std::size_t index, Control& control);
  QWidget* makeEntry(const ControlDescription& described, std::size_t index, Control& control);
  QWidget* makeTextBox(const ControlDescription& described, std::size_t index, Control& control);
  QWidget* makeButton(const ControlDescription& described, std::size_t index, Control& control);
  QWidget* makeImage(const ControlDescription& described, std::size_t index, Control& control);
  QWidget* makeBox(const ControlDescription& described, std::size_t index, Control& control);
  QWidget* makeListView(const ControlDescription& described, std::size_t index, Control& control);
  QWidget* makeDropList(const ControlDescription& described, std::size_t index, Control& control);
  QWidget* makeTabSheet(const ControlDescription& described, std::size_t index, Control& control);
  QWidget* makeProgress(const ControlDescription& described, std::size_t index, Control& control);
  void syncLists(bool force);
  void syncList(Control& control, bool force);
  void displayControl(Control& control);
  bool stepAcceptAll();
  void updatePageVisibility();
  Control* find(int id);
  const Control* find(int id) const;
  void setListChoice(Control& control, std::size_t entry);
  // Presses the button `id` when it is shown and enabled; false otherwise.
  bool pressButton(int id);

  // Window widget callbacks.
  void onCloseRequest();
  void onStateChange(bool was_minimized);
  void onActivation(bool active);
  void onResize(const QSize& size);
  // Lets a maximised fixed frame take the screen, and fixes it again after.
  void fitFrameToState();
  void followWindowSize();
  // Shows again the minimised dialogs opened over this window.
  void bringBackDialogs();

  Window* owner_;
  WindowDescription description_;
  QMainWindow* form_ = nullptr;  // a FormWidget
  QWidget* area_ = nullptr;
  DialogUnits units_{QFont()};
  std::vector<Control> controls_;
  std::map<QObject*, std::size_t> control_of_widget_;
  std::vector<std::pair<QAction*, MenuItem>> menu_items_;
  WindowTimer timer_;
  std::deque<Pending> queue_;
  Pending current_;
  // A window's accept() never nests in itself: one wait serves all.
  EventWait wait_;
  bool opened_ = false;
  bool closed_ = false;
  bool close_delivered_ = false;
  bool timer_pending_ = false;
  bool accept_all_ = false;
  std::size_t accept_all_next_ = 0;
  bool applying_ = false;  // the program, not the user, changes a control
  bool restoring_ = false;
  QSize last_size_;
  QSize described_size_;  // the window's outer size from its description
};

}  // namespace vellico::ui
