#include "ui/window.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include "ui/centred_placement.h"
#include "ui/interaction_hooks.h"
#include "ui/shown_text.h"
#include "ui/tree_list_model.h"
#include "ui/window_impl.h"
#include "ui/x11_button_press.h"

namespace vellico::ui {
namespace {

std::vector<Window::Impl*>& openWindows() {
  static std::vector<Window::Impl*> windows;
  return windows;
}

std::vector<Window*>& waitingWindows() {
  static std::vector<Window*> windows;
  return windows;
}

// A click on a window that a dialog blocks never reaches Qt's widgets, and
// the window manager does not activate it either; on X11 the server's own
// button presses tell that the user turned to the owner of a dialog, which
// may be minimised out of sight.
class BlockedOwnerClicks : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    const std::uint32_t window = pressedX11Window(type, message);
    if (window == 0) return false;
    for (Window::Impl* impl : openWindows()) {
      if (impl->form_->internalWinId() == static_cast<WId>(window)) {
        // Only a window beneath a dialog: the event goes on to Qt as it is.
        QMetaObject::invokeMethod(
            impl, [impl] { impl->bringBackDialogs(); }, Qt::QueuedConnection);
        break;
      }
    }
    return false;
  }
};

void watchBlockedOwnerClicks() {
  static BlockedOwnerClicks watch;
  static QPointer<QCoreApplication> watched;
  QCoreApplication* application = QCoreApplication::instance();
  if (watched == application || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  watched = application;
  application->installNativeEventFilter(&watch);
}

}  // namespace

class FormWidget : public QMainWindow {
 public:
  explicit FormWidget(Window::Impl* impl) : impl_(impl) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    // The loop decides: the close box only asks for the window to close.
    event->ignore();
    impl_->onCloseRequest();
  }
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::WindowStateChange) {
      auto* change = static_cast<QWindowStateChangeEvent*>(event);
      impl_->onStateChange((change->oldState() & Qt::WindowMinimized) != 0);
    } else if (event->type() == QEvent::ActivationChange) {
      impl_->onActivation(isActiveWindow());
    }
    QMainWindow::changeEvent(event);
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Escape cancels a dialog as its close box does; a window without a
    // close box, or the program's first window, stays.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        impl_->pressButton(impl_->description_.cancel_button)) {
      return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        windowModality() != Qt::NonModal && impl_->description_.frame.system_menu &&
        impl_->description_.frame.caption) {
      impl_->onCloseRequest();
      return;
    }
    QMainWindow::keyPressEvent(event);
  }
  void showEvent(QShowEvent* event) override {
    // The styles draw the focus only after keyboard use, and showing a
    // window forgets that; these windows are worked from the keyboard, so
    // the focus shows from the start, as in the platform's dialogs.
    setAttribute(Qt::WA_KeyboardFocusChange);
    QMainWindow::showEvent(event);
  }
  void paintEvent(QPaintEvent* event) override {
    QMainWindow::paintEvent(event);
    if ((windowFlags() & Qt::FramelessWindowHint) == 0) return;
    // Without the window manager's frame the window still shows its edge.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  void resizeEvent(QResizeEvent* event) override {
    QMainWindow::resizeEvent(event);
    impl_->onResize(event->size());
  }

 private:
  Window::Impl* impl_;
};

Window::Impl::Impl(Window* owner, const WindowDescription& description)
    : owner_(owner), description_(description), timer_([this] {
        // Like a system timer: ticks that the loop has not taken yet merge.
        if (timer_pending_) return;
        timer_pending_ = true;
        push({Event::Timer});
      }) {
  watchInput();
  watchBlockedOwnerClicks();
  // The windows' own loops decide when the program ends; a main window hidden
  // in the tray must not end it.
  QApplication::setQuitOnLastWindowClosed(false);
  form_ = new FormWidget(this);
  form_->setAttribute(Qt::WA_DeleteOnClose, false);
  form_->setWindowTitle(shownText(description.title));
  if (!description.icon.empty() && QFile::exists(QString::fromStdString(description.icon))) {
    form_->setWindowIcon(QIcon(QString::fromStdString(description.icon)));
  }
  Qt::WindowFlags flags = Qt::Window;
  if (!description.frame.caption) {
    // Asking only for fewer functions still gets a title bar and buttons.
    flags |= Qt::FramelessWindowHint;
  } else {
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (description.frame.system_menu) {
      flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    if (description.frame.minimize) flags |= Qt::WindowMinimizeButtonHint;
    if (description.frame.maximize) flags |= Qt::WindowMaximizeButtonHint;
  }
  if (description.always_on_top) flags |= Qt::WindowStaysOnTopHint;
  form_->setWindowFlags(flags);
  form_->setFont(fontFrom(description.font, form_->font()));
  units_ = DialogUnits(form_->font());

  buildMenus();

  area_ = new QWidget(form_);
  form_->setCentralWidget(area_);
  QSize client = units_.size(description.width, description.height);
  int menu_height = description.menus.empty() ? 0 : form_->menuBar()->sizeHint().height();
  described_size_ = QSize(client.width(), client.height() + menu_height);
  if (description.frame.resizable) {
    form_->resize(described_size_);
  } else {
    // Also with a maximise box: the border cannot be dragged.
    form_->setFixedSize(described_size_);
  }
  if (description.x || description.y) {
    form_->move(description.x ? units_.x(*description.x) : form_->x(),
                description.y ? units_.y(*description.y) : form_->y());
  }

  controls_.reserve(description.controls.size());
  for (const ControlDescription& described : description.controls) addControl(described);

  // A prompt hands its access letter to the control that follows it.
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    if (controls_[i].description.kind != ControlKind::Prompt) continue;
    for (std::size_t j = i + 1; j < controls_.size(); ++j) {
      if (takesFocus(controls_[j].description.kind)) {
        static_cast<QLabel*>(controls_[i].widget)->setBuddy(controls_[j].widget);
        break;
      }
    }
  }
  // Tab sheets lie beneath the controls placed on their pages.
  for (Control& control : controls_) {
    if (control.description.kind == ControlKind::TabSheet) control.widget->lower();
  }
  updatePageVisibility();
  syncLists(true);
  for (Control& control : controls_) displayControl(control);
}

Window::Impl::~Impl() {
  close();
  delete form_;
}

Control* Window::Impl::find(int id) {
  for (Control& control : controls_) {
    if (control.description.id == id && id != 0) return &control;
  }
  return nullptr;
}

const Control* Window::Impl::find(int id) const {
  return const_cast<Window::Impl*>(this)->find(id);
}

void Window::Impl::push(Pending pending) {
  if (closed_) return;
  // The program's restore of a window whose dialog is open, from the tray
  // for one, waits until the dialog has closed; the dialog must be there to
  // be closed.
  if (pending.kind == Event::Restored) bringBackDialogs();
  queue_.push_back(pending);
  wait_.interrupt();
}

void Window::Impl::bringBackDialogs() {
  auto& windows = openWindows();
  const auto self = std::find(windows.begin(), windows.end(), this);
  if (self == windows.end() || self + 1 == windows.end()) return;
  // Without a task bar nothing else would bring back a minimised dialog,
  // and its owner stays blocked until the dialog closes.
  for (auto above = self + 1; above != windows.end(); ++above) {
    if ((*above)->form_->isMinimized()) (*above)->form_->showNormal();
  }
  QWidget* top = windows.back()->form_;
  if (top->isVisible()) {
    top->raise();
    top->activateWindow();
  }
}

void Window::Impl::open() {
  if (opened_ || closed_) return;
  opened_ = true;
  // A window opened while another is open belongs to that window's dialog.
  if (!openWindows().empty()) {
    form_->setWindowModality(Qt::ApplicationModal);
    // A dialog that its description does not place opens over the window
    // that opened it, as dialogs do on every desktop.
    QWidget* beneath = openWindows().back()->form_;
    if (!description_.x && !description_.y && beneath->isVisible() && !beneath->isMinimized()) {
      // Before it is shown, a window's place is that of its frame.
      form_->move(centredFrame(form_->size(), beneath).topLeft());
    }
  }
  openWindows().push_back(this);
  // The program fills its variables between building and opening.
  for (Control& control : controls_) displayControl(control);
  // First, also before anything posted while the window was being built.
  queue_.push_front({Event::OpenWindow});
  last_size_ = form_->size();
  form_->show();
  if (description_.timer > 0) timer_.start(std::chrono::milliseconds(description_.timer * 10));
}

void Window::Impl::close() {
  if (closed_) return;
  closed_ = true;
  timer_.stop();
  queue_.clear();
  auto& windows = openWindows();
  windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
  bool was_active = form_->isActiveWindow();
  form_->hide();
  // The window beneath a closed dialog becomes the active one again.
  if (was_active && !windows.empty()) {
    QWidget* beneath = windows.back()->form_;
    if (beneath->isVisible() && !beneath->isMinimized()) beneath->activateWindow();
  }
  wait_.interrupt();
}

bool Window::Impl::accept() {
  current_ = {};
  if (closed_ || close_delivered_ || !opened_) return false;
  syncLists(false);
  while (queue_.empty()) {
    if (accept_all_ && stepAcceptAll()) break;
    waitingWindows().push_back(owner_);
    notifyWaiting({Waiting::Window, owner_, form_});
    // The hook may already have made an event or closed the window.
    int ended = 0;
    if (queue_.empty() && !closed_) {
      // A running timer of at most the check interval ends every wait soon.
      const bool ticking = timer_.isActive() && timer_.interval() <= EventWait::kCheckInterval;
      ended = wait_.wait([this] { return !queue_.empty() || closed_; }, ticking);
    }
    waitingWindows().pop_back();
    if (closed_) return false;
    // After QCoreApplication::exit() every Qt loop returns at once with -1:
    // the program is being asked to end, so the window is asked to close
    // instead of waiting in a loop that no longer waits.
    if (ended == -1 && queue_.empty()) queue_.push_back({Event::CloseWindow});
  }
  current_ = queue_.front();
  queue_.pop_front();
  // Minimised while a dialog held up this loop and restored since: the
  // program must not act on a state that has passed (and hide the window).
  if (current_.kind == Event::Iconized && !form_->isMinimized()) return accept();
  if (current_.kind == Event::Timer) timer_pending_ = false;
  if (current_.kind == Event::CloseWindow) close_delivered_ = true;
  return true;
}

bool Window::Impl::stepAcceptAll() {
  while (accept_all_next_ < controls_.size()) {
    Control& control = controls_[accept_all_next_++];
    if (!takesInput(control.description.kind)) continue;
    bool ok = true;
    if (control.description.accepts && control.description.kind == ControlKind::Entry) {
      ok = control.description.accepts(
          storedFor(control.description, static_cast<QLineEdit*>(control.widget)->text()));
    }
    if (!ok) {
      accept_all_ = false;
      control.widget->setFocus();
      queue_.push_back({Event::Rejected, control.description.id});
      return true;
    }
    queue_.push_back({Event::Accepted, control.description.id, control.choice});
    return true;
  }
  accept_all_ = false;
  queue_.push_back({Event::Completed});
  return true;
}

void Window::Impl::onCloseRequest() {
  if (opened_ && !closed_) push({Event::CloseWindow});
}

void Window::Impl::onStateChange(bool was_minimized) {
  if (!opened_) return;
  fitFrameToState();
  bool minimized = form_->isMinimized();
  if (minimized && !was_minimized) push({Event::Iconized});
  if (!minimized && was_minimized && !restoring_) push({Event::Restored});
  if (!minimized && was_minimized) bringBackDialogs();
}

void Window::Impl::onActivation(bool active) {
  if (!opened_) return;
  if (active) bringBackDialogs();
  push({active ? Event::GainFocus : Event::LoseFocus});
}

void Window::Impl::fitFrameToState() {
  if (description_.frame.resizable || !description_.frame.maximize) return;
  if (form_->isMaximized()) {
    form_->setMinimumSize(described_size_);
    form_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  } else if (!form_->isMinimized()) {
    form_->setFixedSize(described_size_);
  }
}

void Window::Impl::followWindowSize() {
  const QSize grown = form_->size() - described_size_;
  const int dx = std::max(0, grown.width());
  const int dy = std::max(0, grown.height());
  for (Control& control : controls_) {
    const int follows = control.description.follows;
    if (follows == kStays) continue;
    QRect at = control.placed;
    if (follows & kGrowsWide) at.setWidth(at.width() + dx);
    if (follows & kGrowsHigh) at.setHeight(at.height() + dy);
    if (follows & kMovesDown) at.moveTop(at.top() + dy);
    if (follows & kStaysCentred) at.moveLeft(at.left() + dx / 2);
    control.widget->setGeometry(at);
  }
}

void Window::Impl::onResize(const QSize& size) {
  followWindowSize();
  if (!opened_ || !form_->isVisible() || size == last_size_) return;
  last_size_ = size;
  push({Event::Sized});
}

// ---------------------------------------------------------------------------

Window::Window(const WindowDescription& description)
    : impl_(std::make_unique<Impl>(this, description)) {}
Window::~Window() = default;

void Window::open() {
  impl_->open();
}
void Window::close() {
  impl_->close();
}
bool Window::isOpen() const {
  return impl_->opened_ && !impl_->closed_;
}

bool Window::accept() {
  return impl_->accept();
}
Event Window::event() const {
  return impl_->current_.kind;
}
int Window::field() const {
  return impl_->current_.field;
}
int Window::accepted() const {
  return impl_->current_.kind == Event::Accepted ? impl_->current_.field : 0;
}
std::size_t Window::entry() const {
  return impl_->current_.entry;
}
std::size_t Window::draggedEntry() const {
  return impl_->current_.kind == Event::Dropped ? impl_->current_.dragged : 0;
}
KeyCode Window::keyCode() const {
  return impl_->current_.key;
}

void Window::post(Event event, int field, std::size_t entry) {
  impl_->push({event, field, entry});
}

bool Window::hasPendingEvents() const {
  return !impl_->queue_.empty();
}

void Window::acceptAll() {
  impl_->accept_all_ = true;
  impl_->accept_all_next_ = 0;
}
bool Window::inAcceptAll() const {
  return impl_->accept_all_;
}

void Window::display(int id) {
  if (id == 0) {
    for (auto& [action, item] : impl_->menu_items_) {
      if (item.kind == MenuItem::Kind::Check) action->setChecked(item.flag.read() != 0);
    }
    for (Control& control : impl_->controls_) impl_->displayControl(control);
    impl_->syncLists(false);
    return;
  }
  if (Control* control = impl_->find(id)) impl_->displayControl(*control);
}

void Window::hide(int id) {
  if (Control* control = impl_->find(id)) {
    control->hidden = true;
    impl_->updatePageVisibility();
  }
}

void Window::unhide(int id) {
  if (Control* control = impl_->find(id)) {
    control->hidden = false;
    impl_->updatePageVisibility();
  }
}

void Window::enable(int id) {
  if (Control* control = impl_->find(id)) control->widget->setEnabled(true);
}
void Window::disable(int id) {
  if (Control* control = impl_->find(id)) control->widget->setEnabled(false);
}
bool Window::isHidden(int id) const {
  const Control* control = impl_->find(id);
  return control == nullptr || control->hidden;
}
bool Window::isEnabled(int id) const {
  const Control* control = impl_->find(id);
  return control != nullptr && control->widget->isEnabled();
}

void Window::select(int id) {
  auto& controls = impl_->controls_;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].description.id != id || id == 0) continue;
    for (std::size_t j = i; j < controls.size(); ++j) {
      QWidget* widget = controls[j].widget;
      if (takesFocus(controls[j].description.kind) && !controls[j].hidden && widget->isEnabled()) {
        widget->setFocus(Qt::OtherFocusReason);
        return;
      }
    }
    return;
  }
}

std::size_t Window::choice(int id) const {
  const Control* control = impl_->find(id);
  return control != nullptr ? control->choice : 0;
}

void Window::select(int id, std::size_t entry) {
  Control* control = impl_->find(id);
  if (control == nullptr) return;
  if (control->description.kind == ControlKind::TabSheet) {
    impl_->applying_ = true;
    static_cast<QTabWidget*>(control->widget)->setCurrentIndex(static_cast<int>(entry) - 1);
    control->choice = entry;
    impl_->applying_ = false;
    impl_->updatePageVisibility();
    return;
  }
  impl_->syncList(*control, false);
  impl_->setListChoice(*control, entry);
}

int Window::focused() const {
  QWidget* focus = impl_->form_->focusWidget();
  for (const Control& control : impl_->controls_) {
    if (focus != nullptr && (focus == control.widget || control.widget->isAncestorOf(focus))) {
      return control.description.id;
    }
  }
  return 0;
}

void Window::setText(int id, std::string_view text) {
  Control* control = impl_->find(id);
  if (control == nullptr) return;
  QString shown = shownText(text);
  if (auto* label = qobject_cast<QLabel*>(control->widget)) {
    label->setText(shown);
  } else if (auto* button = qobject_cast<QPushButton*>(control->widget)) {
    button->setText(shown);
  }
  control->description.text = std::string(text);
}

std::string Window::text(int id) const {
  const Control* control = impl_->find(id);
  if (control == nullptr) return {};
  if (auto* edit = qobject_cast<QLineEdit*>(control->widget))
    return storedFor(control->description, edit->text());
  if (auto* edit = qobject_cast<QPlainTextEdit*>(control->widget)) {
    return control->description.address ? storedAddress(edit->toPlainText())
                                        : toStoredLines(edit->toPlainText());
  }
  if (auto* combo = qobject_cast<QComboBox*>(control->widget))
    return storedText(combo->currentText());
  return control->description.text;
}

void Window::setTitle(std::string_view title) {
  impl_->form_->setWindowTitle(shownText(title));
}
std::string Window::title() const {
  return storedText(impl_->form_->windowTitle());
}

void Window::setIcon(int id, int number, const std::string& file) {
  Control* control = impl_->find(id);
  if (control == nullptr || control->model == nullptr) return;
  QIcon icon;
  QPixmap picture(QString::fromStdString(file));
  if (!picture.isNull()) {
    icon = QIcon(picture);
  } else {
    icon = impl_->form_->style()->standardIcon(QStyle::SP_FileIcon);
  }
  control->model->setIcon(number, icon);
  control->view->viewport()->update();
}

void Window::alert(int id, KeyCode key) {
  if (Control* control = impl_->find(id)) control->alerted.insert(key);
}

void Window::minimize() {
  impl_->form_->showMinimized();
}

void Window::restore() {
  impl_->restoring_ = true;
  impl_->form_->showNormal();
  impl_->form_->raise();
  impl_->form_->activateWindow();
  impl_->restoring_ = false;
}

void Window::hideWindow() {
  impl_->form_->hide();
}
void Window::showWindow() {
  impl_->form_->show();
}
void Window::bringToFront() {
  impl_->form_->raise();
  impl_->form_->activateWindow();
}
bool Window::isMinimized() const {
  return impl_->form_->isMinimized();
}
bool Window::isVisible() const {
  return impl_->form_->isVisible();
}

QWidget* Window::handle() const {
  return impl_->form_;
}

QWidget* Window::widget(int id) const {
  const Control* control = impl_->find(id);
  return control != nullptr ? control->widget : nullptr;
}

QWidget* Window::viewport(int id) const {
  const Control* control = impl_->find(id);
  return control != nullptr && control->view != nullptr ? control->view->viewport() : nullptr;
}

QRect Window::entryRect(int id, std::size_t entry) const {
  Control* control = impl_->find(id);
  if (control == nullptr || control->view == nullptr) return {};
  impl_->syncList(*control, false);
  QModelIndex index = control->model->indexOf(entry);
  if (!index.isValid()) return {};
  control->view->scrollTo(index);
  // Only the part that can be seen can be clicked.
  return control->view->visualRect(index).intersected(control->view->viewport()->rect());
}

QRect Window::expandBoxRect(int id, std::size_t entry) const {
  QRect row = entryRect(id, entry);
  if (row.isEmpty()) return {};
  const Control* control = impl_->find(id);
  int indent = control->view->indentation();
  return QRect(row.left() - indent, row.top(), indent, row.height());
}

QAction* Window::menuAction(int id) const {
  for (const auto& [action, item] : impl_->menu_items_) {
    if (item.id == id) return action;
  }
  return nullptr;
}

const DialogUnits& Window::units() const {
  return impl_->units_;
}

Window* Window::of(const QWidget* handle) {
  for (Window::Impl* impl : openWindows()) {
    if (impl->form_ == handle) return impl->owner_;
  }
  return nullptr;
}

Window* Window::innermostOpen() {
  auto& windows = openWindows();
  return windows.empty() ? nullptr : windows.back()->owner_;
}

Window* Window::waiting() {
  auto& windows = waitingWindows();
  return windows.empty() ? nullptr : windows.back();
}

}  // namespace vellico::ui
