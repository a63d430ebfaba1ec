#include "ui/window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include "platform/desktop/ansi_text.h"
#include "ui/interaction_hooks.h"
#include "ui/screenshot_on_open.h"
#include "ui/tree_list_model.h"

namespace vellico::ui {
namespace {

struct Pending {
  Event kind = Event::None;
  int field = 0;
  std::size_t entry = 0;
  KeyCode key = kNoKey;
};

bool takesInput(ControlKind kind) {
  switch (kind) {
    case ControlKind::Entry:
    case ControlKind::TextBox:
    case ControlKind::List:
    case ControlKind::Tree:
    case ControlKind::DropList:
      return true;
    default:
      return false;
  }
}

bool takesFocus(ControlKind kind) {
  return takesInput(kind) || kind == ControlKind::Button || kind == ControlKind::TabSheet;
}

QFont fontFrom(const FontSpec& spec, QFont base) {
  if (!spec.family.empty()) base.setFamily(QString::fromStdString(spec.family));
  if (spec.fixedPitch) base.setStyleHint(QFont::TypeWriter);
  if (spec.points > 0) base.setPointSize(spec.points);
  if (spec.bold) base.setBold(true);
  return base;
}

QColor colourFrom(std::int32_t value) {
  auto bits = static_cast<std::uint32_t>(value);
  return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                static_cast<int>((bits >> 16) & 0xFF));
}

// Multi-line texts keep the line ends of the program's data files, CR LF.
std::string toStoredLines(const QString& text) {
  QString stored = text;
  stored.replace(QLatin1String("\n"), QLatin1String("\r\n"));
  return platform::qStringToAnsi(stored);
}

QString fromStoredLines(std::string_view bytes) {
  QString text = platform::ansiToQString(bytes);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return text;
}

// Draws a selected entry in its own colours when it has them.
class RowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (!(option->state & QStyle::State_Selected)) return;
    QVariant fg = index.data(TreeListModel::kSelectedFgRole);
    QVariant bg = index.data(TreeListModel::kSelectedBgRole);
    if (fg.isValid()) {
      option->palette.setColor(QPalette::HighlightedText, fg.value<QColor>());
    }
    if (bg.isValid()) option->palette.setColor(QPalette::Highlight, bg.value<QColor>());
  }
};

// A list whose focus arrives without a selected entry keeps it so: the view
// would otherwise make its first entry current by itself, which the user
// did not choose.
class ListView : public QTreeView {
 public:
  using QTreeView::QTreeView;

 protected:
  void focusInEvent(QFocusEvent* event) override {
    bool had_current = currentIndex().isValid();
    {
      QSignalBlocker quiet(selectionModel());
      QTreeView::focusInEvent(event);
      if (!had_current) selectionModel()->clearCurrentIndex();
    }
  }
};

std::vector<Window::Impl*>& openWindows() {
  static std::vector<Window::Impl*> windows;
  return windows;
}

std::vector<Window*>& waitingWindows() {
  static std::vector<Window*> windows;
  return windows;
}

}  // namespace

struct Control {
  ControlSpec spec;
  QWidget* widget = nullptr;
  QTreeView* view = nullptr;
  TreeListModel* model = nullptr;
  QComboBox* combo = nullptr;
  std::uint64_t combo_revision = ~std::uint64_t{0};
  std::size_t choice = 0;
  std::set<KeyCode> alerted;
  bool modified = false;
  bool hidden = false;
  bool view_expanded_by_user = false;  // the view opened or closed an entry itself
};

class FormWidget;

class Window::Impl : public QObject {
 public:
  Impl(Window* owner, const WindowSpec& spec);
  ~Impl() override;

  bool eventFilter(QObject* watched, QEvent* event) override;

  void push(Pending pending);
  bool accept();
  void open();
  void close();
  void syncLists(bool force);
  void syncList(Control& control, bool force);
  void displayControl(Control& control);
  bool stepAcceptAll();
  void updatePageVisibility();
  Control* find(int id);
  const Control* find(int id) const;
  void setListChoice(Control& control, std::size_t entry);

  // Window widget callbacks.
  void onCloseRequest();
  void onStateChange(bool was_minimized);
  void onActivation(bool active);
  void onResize(const QSize& size);

  Window* owner_;
  WindowSpec spec_;
  FormWidget* form_ = nullptr;
  QWidget* area_ = nullptr;
  DialogUnits units_{QFont()};
  std::vector<Control> controls_;
  std::map<QObject*, std::size_t> control_of_widget_;
  std::vector<std::pair<QAction*, MenuItemSpec>> menu_items_;
  QTimer timer_;
  std::deque<Pending> queue_;
  Pending current_;
  // One loop, run again for every wait: a window's accept() never nests in itself.
  QEventLoop wait_loop_;
  QEventLoop* loop_ = nullptr;
  bool opened_ = false;
  bool closed_ = false;
  bool close_delivered_ = false;
  bool timer_pending_ = false;
  bool accept_all_ = false;
  std::size_t accept_all_next_ = 0;
  bool applying_ = false;  // the program, not the user, changes a control
  bool restoring_ = false;
  QSize last_size_;
};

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
  void resizeEvent(QResizeEvent* event) override {
    QMainWindow::resizeEvent(event);
    impl_->onResize(event->size());
  }

 private:
  Window::Impl* impl_;
};

Window::Impl::Impl(Window* owner, const WindowSpec& spec) : owner_(owner), spec_(spec) {
  watchInput();
  // The windows' own loops decide when the program ends; a main window hidden
  // in the tray must not end it.
  QApplication::setQuitOnLastWindowClosed(false);
  form_ = new FormWidget(this);
  form_->setAttribute(Qt::WA_DeleteOnClose, false);
  form_->setWindowTitle(platform::ansiToQString(spec.title));
  if (!spec.icon.empty() && QFile::exists(QString::fromStdString(spec.icon))) {
    form_->setWindowIcon(QIcon(QString::fromStdString(spec.icon)));
  }
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (spec.frame.system_menu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (spec.frame.minimize) flags |= Qt::WindowMinimizeButtonHint;
  if (spec.frame.maximize) flags |= Qt::WindowMaximizeButtonHint;
  if (spec.always_on_top) flags |= Qt::WindowStaysOnTopHint;
  form_->setWindowFlags(flags);
  form_->setFont(fontFrom(spec.font, form_->font()));
  units_ = DialogUnits(form_->font());

  for (const MenuSpec& menu_spec : spec.menus) {
    QMenu* menu = form_->menuBar()->addMenu(platform::ansiToQString(menu_spec.text));
    for (const MenuItemSpec& item : menu_spec.items) {
      if (item.kind == MenuItemSpec::Kind::Separator) {
        menu->addSeparator();
        continue;
      }
      QAction* action = menu->addAction(platform::ansiToQString(item.text));
      if (item.kind == MenuItemSpec::Kind::Check) {
        action->setCheckable(true);
        action->setChecked(item.flag.read() != 0);
      }
      menu_items_.emplace_back(action, item);
      connect(action, &QAction::triggered, this, [this, action, item] {
        if (item.kind == MenuItemSpec::Kind::Check) {
          item.flag.write(item.flag.read() != 0 ? 0 : 1);
          action->setChecked(item.flag.read() != 0);
        }
        push({Event::Accepted, item.id});
      });
    }
    // Another path (the tray menu) may have flipped a check item's flag.
    connect(menu, &QMenu::aboutToShow, this, [this] {
      for (auto& [action, item] : menu_items_) {
        if (item.kind == MenuItemSpec::Kind::Check) action->setChecked(item.flag.read() != 0);
      }
    });
  }

  area_ = new QWidget(form_);
  form_->setCentralWidget(area_);
  QSize client = units_.size(spec.width, spec.height);
  int menu_height = spec.menus.empty() ? 0 : form_->menuBar()->sizeHint().height();
  QSize outer(client.width(), client.height() + menu_height);
  if (spec.frame.resizable || spec.frame.maximize) {
    form_->resize(outer);
  } else {
    form_->setFixedSize(outer);
  }
  if (spec.x || spec.y) {
    form_->move(spec.x ? units_.x(*spec.x) : form_->x(), spec.y ? units_.y(*spec.y) : form_->y());
  }

  controls_.reserve(spec.controls.size());
  for (const ControlSpec& control_spec : spec.controls) {
    Control control;
    control.spec = control_spec;
    control.hidden = control_spec.hidden;
    QWidget* widget = nullptr;
    std::size_t index = controls_.size();
    switch (control_spec.kind) {
      case ControlKind::FixedText:
      case ControlKind::Prompt: {
        auto* label = new QLabel(platform::ansiToQString(control_spec.text), area_);
        if (control_spec.kind == ControlKind::FixedText) label->setTextFormat(Qt::PlainText);
        widget = label;
        break;
      }
      case ControlKind::Entry: {
        auto* edit = new QLineEdit(area_);
        std::size_t limit = control_spec.text_variable.bound()
                                ? control_spec.text_variable.capacity()
                                : control_spec.chars;
        if (control_spec.chars != 0) limit = std::min(limit, control_spec.chars);
        if (limit != 0) edit->setMaxLength(static_cast<int>(limit));
        connect(edit, &QLineEdit::textEdited, this, [this, index](const QString& text) {
          Control& c = controls_[index];
          c.modified = true;
          c.spec.text_variable.write(platform::qStringToAnsi(text));
        });
        connect(edit, &QLineEdit::editingFinished, this, [this, index, edit] {
          Control& c = controls_[index];
          if (!c.modified || applying_) return;
          c.modified = false;
          bool ok = !c.spec.accepts || c.spec.accepts(platform::qStringToAnsi(edit->text()));
          push({ok ? Event::Accepted : Event::Rejected, c.spec.id});
        });
        widget = edit;
        break;
      }
      case ControlKind::TextBox: {
        auto* edit = new QPlainTextEdit(area_);
        edit->setTabChangesFocus(true);
        connect(edit, &QPlainTextEdit::textChanged, this, [this, index, edit] {
          if (applying_) return;
          Control& c = controls_[index];
          if (!c.spec.text_variable.bound()) return;
          std::size_t capacity = c.spec.text_variable.capacity();
          QString text = edit->toPlainText();
          std::string stored = toStoredLines(text);
          if (stored.size() > capacity) {
            // Typing or pasting past the variable's width: keep what fits.
            while (!text.isEmpty() && toStoredLines(text).size() > capacity) text.chop(1);
            applying_ = true;
            edit->setPlainText(text);
            edit->moveCursor(QTextCursor::End);
            applying_ = false;
            stored = toStoredLines(text);
          }
          c.modified = true;
          c.spec.text_variable.write(stored);
        });
        widget = edit;
        break;
      }
      case ControlKind::Button: {
        auto* push_button = new QPushButton(platform::ansiToQString(control_spec.text), area_);
        push_button->setAutoDefault(false);
        connect(push_button, &QPushButton::clicked, this, [this, index] {
          push({Event::Accepted, controls_[index].spec.id});
        });
        widget = push_button;
        break;
      }
      case ControlKind::Image: {
        auto* label = new QLabel(area_);
        QPixmap picture(QString::fromStdString(control_spec.text));
        if (!picture.isNull()) label->setPixmap(picture);
        widget = label;
        break;
      }
      case ControlKind::Box: {
        auto* frame = new QFrame(area_);
        QColor colour = control_spec.colour == -1 ? form_->palette().color(QPalette::Mid)
                                                  : colourFrom(control_spec.colour);
        frame->setStyleSheet(QStringLiteral("QFrame { border: 1px solid %1; }").arg(colour.name()));
        frame->setAttribute(Qt::WA_TransparentForMouseEvents);
        widget = frame;
        break;
      }
      case ControlKind::List:
      case ControlKind::Tree: {
        bool as_tree = control_spec.kind == ControlKind::Tree;
        auto* view = new ListView(area_);
        auto* model = new TreeListModel(control_spec.list, as_tree, control_spec.show_chars, view);
        view->setModel(model);
        view->setHeaderHidden(true);
        view->setItemDelegate(new RowDelegate(view));
        view->setRootIsDecorated(as_tree);
        view->setItemsExpandable(as_tree);
        view->setExpandsOnDoubleClick(false);
        view->setUniformRowHeights(true);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        if (control_spec.column_width > 0) {
          // A column wider than the control scrolls sideways instead of cutting texts.
          view->header()->setStretchLastSection(false);
          view->setColumnWidth(0, units_.x(control_spec.column_width));
          view->setTextElideMode(Qt::ElideNone);
        }
        control.view = view;
        control.model = model;
        connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, index](const QModelIndex& current) {
                  if (applying_) return;
                  Control& c = controls_[index];
                  c.choice = TreeListModel::positionOf(current);
                  push({Event::NewSelection, c.spec.id, c.choice});
                });
        connect(view, &QTreeView::expanded, this, [this, index](const QModelIndex& at) {
          if (applying_) return;
          controls_[index].view_expanded_by_user = true;
          push({Event::Expanded, controls_[index].spec.id, TreeListModel::positionOf(at)});
        });
        connect(view, &QTreeView::collapsed, this, [this, index](const QModelIndex& at) {
          if (applying_) return;
          controls_[index].view_expanded_by_user = true;
          push({Event::Contracted, controls_[index].spec.id, TreeListModel::positionOf(at)});
        });
        view->viewport()->installEventFilter(this);
        control_of_widget_[view->viewport()] = index;
        widget = view;
        break;
      }
      case ControlKind::DropList: {
        auto* combo = new QComboBox(area_);
        combo->setEditable(false);
        if (control_spec.drop_rows > 0) combo->setMaxVisibleItems(control_spec.drop_rows);
        control.combo = combo;
        connect(combo, qOverload<int>(&QComboBox::activated), this, [this, index](int row) {
          Control& c = controls_[index];
          c.choice = static_cast<std::size_t>(row + 1);
          c.spec.text_variable.write(platform::qStringToAnsi(c.combo->itemText(row)));
          push({Event::Accepted, c.spec.id, c.choice});
        });
        widget = combo;
        break;
      }
      case ControlKind::TabSheet: {
        auto* tabs = new QTabWidget(area_);
        for (const std::string& page : control_spec.pages) {
          tabs->addTab(new QWidget(tabs), platform::ansiToQString(page));
        }
        if (control_spec.pages.empty()) tabs->addTab(new QWidget(tabs), QString());
        connect(tabs, &QTabWidget::currentChanged, this, [this, index](int page) {
          if (applying_) return;
          Control& c = controls_[index];
          c.choice = static_cast<std::size_t>(page + 1);
          updatePageVisibility();
          push({Event::TabChanging, c.spec.id, c.choice});
          push({Event::NewSelection, c.spec.id, c.choice});
        });
        widget = tabs;
        break;
      }
      case ControlKind::Progress: {
        auto* bar = new QProgressBar(area_);
        bar->setRange(control_spec.range_low, control_spec.range_high);
        widget = bar;
        break;
      }
    }
    if (control_spec.font) widget->setFont(fontFrom(*control_spec.font, form_->font()));
    widget->move(units_.point(control_spec.x, control_spec.y));
    QSize natural = widget->sizeHint();
    if (control_spec.kind == ControlKind::Image || !natural.isValid()) {
      natural = natural.isValid() ? natural : QSize(0, 0);
    }
    int w = control_spec.width > 0 ? units_.x(control_spec.width) : natural.width();
    int h = control_spec.height > 0 ? units_.y(control_spec.height) : natural.height();
    widget->resize(w, h);
    if (control_spec.disabled) widget->setEnabled(false);
    widget->setProperty("vellicoControl", control_spec.id);
    if (takesFocus(control_spec.kind)) {
      widget->installEventFilter(this);
      control_of_widget_[widget] = index;
    }
    control.widget = widget;
    controls_.push_back(std::move(control));
  }

  // A prompt hands its access letter to the control that follows it.
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    if (controls_[i].spec.kind != ControlKind::Prompt) continue;
    for (std::size_t j = i + 1; j < controls_.size(); ++j) {
      if (takesFocus(controls_[j].spec.kind)) {
        static_cast<QLabel*>(controls_[i].widget)->setBuddy(controls_[j].widget);
        break;
      }
    }
  }
  // Tab sheets lie beneath the controls placed on their pages.
  for (Control& control : controls_) {
    if (control.spec.kind == ControlKind::TabSheet) control.widget->lower();
  }
  updatePageVisibility();
  syncLists(true);
  for (Control& control : controls_) displayControl(control);

  timer_.setInterval(spec.timer * 10);
  connect(&timer_, &QTimer::timeout, this, [this] {
    // Like a system timer: ticks that the loop has not taken yet merge.
    if (timer_pending_) return;
    timer_pending_ = true;
    push({Event::Timer});
  });
}

Window::Impl::~Impl() {
  close();
  delete form_;
}

Control* Window::Impl::find(int id) {
  for (Control& control : controls_) {
    if (control.spec.id == id && id != 0) return &control;
  }
  return nullptr;
}

const Control* Window::Impl::find(int id) const {
  return const_cast<Window::Impl*>(this)->find(id);
}

void Window::Impl::updatePageVisibility() {
  for (Control& control : controls_) {
    bool visible = !control.hidden;
    if (control.spec.tab != 0) {
      const Control* tab = find(control.spec.tab);
      if (tab != nullptr) {
        auto* tabs = static_cast<QTabWidget*>(tab->widget);
        visible = visible && !tab->hidden && tabs->currentIndex() == control.spec.page;
      }
    }
    control.widget->setVisible(visible);
  }
}

void Window::Impl::push(Pending pending) {
  if (closed_) return;
  queue_.push_back(pending);
  if (loop_ != nullptr) loop_->quit();
}

void Window::Impl::open() {
  if (opened_ || closed_) return;
  opened_ = true;
  // A window opened while another is open belongs to that window's dialog.
  if (!openWindows().empty()) form_->setWindowModality(Qt::ApplicationModal);
  openWindows().push_back(this);
  // The program fills its variables between building and opening.
  for (Control& control : controls_) displayControl(control);
  push({Event::OpenWindow});
  last_size_ = form_->size();
  form_->show();
  if (spec_.timer > 0) timer_.start();
  screenshotOnOpen(form_);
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
  if (loop_ != nullptr) loop_->quit();
}

bool Window::Impl::accept() {
  current_ = {};
  if (closed_ || close_delivered_ || !opened_) return false;
  syncLists(false);
  while (queue_.empty()) {
    if (accept_all_ && stepAcceptAll()) break;
    loop_ = &wait_loop_;
    waitingWindows().push_back(owner_);
    notifyWaiting({Waiting::Window, owner_, form_});
    // The hook may already have made an event or closed the window.
    if (queue_.empty() && !closed_) wait_loop_.exec();
    waitingWindows().pop_back();
    loop_ = nullptr;
    if (closed_) return false;
  }
  current_ = queue_.front();
  queue_.pop_front();
  if (current_.kind == Event::Timer) timer_pending_ = false;
  if (current_.kind == Event::CloseWindow) close_delivered_ = true;
  return true;
}

bool Window::Impl::stepAcceptAll() {
  while (accept_all_next_ < controls_.size()) {
    Control& control = controls_[accept_all_next_++];
    if (!takesInput(control.spec.kind)) continue;
    bool ok = true;
    if (control.spec.accepts && control.spec.kind == ControlKind::Entry) {
      ok = control.spec.accepts(
          platform::qStringToAnsi(static_cast<QLineEdit*>(control.widget)->text()));
    }
    if (!ok) {
      accept_all_ = false;
      control.widget->setFocus();
      queue_.push_back({Event::Rejected, control.spec.id});
      return true;
    }
    queue_.push_back({Event::Accepted, control.spec.id, control.choice});
    return true;
  }
  accept_all_ = false;
  queue_.push_back({Event::Completed});
  return true;
}

void Window::Impl::syncLists(bool force) {
  for (Control& control : controls_) syncList(control, force);
}

void Window::Impl::setListChoice(Control& control, std::size_t entry) {
  applying_ = true;
  if (control.view != nullptr) {
    std::size_t count = control.model->entryCount();
    control.choice = std::min(entry, count);
    QModelIndex index = control.model->indexOf(control.choice);
    if (index.isValid()) {
      control.view->setCurrentIndex(index);
    } else {
      control.view->selectionModel()->clear();
    }
  } else if (control.combo != nullptr) {
    std::size_t count = static_cast<std::size_t>(control.combo->count());
    control.choice = std::min(entry, count);
    control.combo->setCurrentIndex(static_cast<int>(control.choice) - 1);
  }
  applying_ = false;
}

void Window::Impl::syncList(Control& control, bool force) {
  const ListBase* list = control.spec.list.list;
  if (list == nullptr) return;
  if (control.model != nullptr) {
    bool changed = force || control.model->loadedRevision() != list->revision();
    // The list, not the view, says what is expanded: an expansion that the
    // program did not carry out into the list is taken back.
    if (!changed && !control.view_expanded_by_user) return;
    control.view_expanded_by_user = false;
    applying_ = true;
    if (changed) control.model->reload();
    // Expanded entries are those whose children are in the list.
    for (std::size_t p = 1; p <= control.model->entryCount(); ++p) {
      QModelIndex index = control.model->indexOf(p);
      bool has_children = control.model->rowCount(index) > 0;
      control.view->setExpanded(index, has_children && control.model->row(p).level > 0);
    }
    applying_ = false;
    setListChoice(control, control.choice);
  } else if (control.combo != nullptr) {
    if (!force && control.combo_revision == list->revision()) return;
    control.combo_revision = list->revision();
    applying_ = true;
    QSignalBlocker block(control.combo);
    control.combo->clear();
    for (std::size_t p = 1; p <= list->count(); ++p) {
      std::string text = control.spec.list.row(p).text;
      if (control.spec.show_chars != 0 && text.size() > control.spec.show_chars) {
        text.resize(control.spec.show_chars);
      }
      control.combo->addItem(platform::ansiToQString(text));
    }
    applying_ = false;
    setListChoice(control, control.choice);
  }
}

void Window::Impl::displayControl(Control& control) {
  applying_ = true;
  switch (control.spec.kind) {
    case ControlKind::Entry:
      if (control.spec.text_variable.bound()) {
        static_cast<QLineEdit*>(control.widget)
            ->setText(platform::ansiToQString(control.spec.text_variable.read()));
      }
      control.modified = false;
      break;
    case ControlKind::TextBox:
      if (control.spec.text_variable.bound()) {
        auto* edit = static_cast<QPlainTextEdit*>(control.widget);
        QString text = fromStoredLines(control.spec.text_variable.read());
        if (edit->toPlainText() != text) edit->setPlainText(text);
      }
      control.modified = false;
      break;
    case ControlKind::Progress:
      if (control.spec.number_variable.bound()) {
        static_cast<QProgressBar*>(control.widget)->setValue(control.spec.number_variable.read());
      }
      break;
    default:
      break;
  }
  applying_ = false;
  if (control.spec.list.list != nullptr) syncList(control, false);
}

bool Window::Impl::eventFilter(QObject* watched, QEvent* event) {
  auto found = control_of_widget_.find(watched);
  if (found == control_of_widget_.end()) return false;
  Control& control = controls_[found->second];
  switch (event->type()) {
    case QEvent::FocusIn:
      if (watched == control.widget) push({Event::Selected, control.spec.id});
      return false;
    case QEvent::KeyPress: {
      KeyCode code = keyCodeOf(*event);
      if (control.alerted.count(code) != 0) {
        push({Event::AlertKey, control.spec.id, control.choice, code});
        return true;
      }
      return false;
    }
    case QEvent::MouseButtonPress: {
      if (control.view == nullptr || watched != control.view->viewport()) return false;
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::RightButton) return false;
      // A right click selects the entry under the mouse and reports it, so
      // the loop can open a popup menu for it.
      QModelIndex index = control.view->indexAt(mouse->position().toPoint());
      if (!index.isValid()) return true;
      control.view->setFocus();
      setListChoice(control, TreeListModel::positionOf(index));
      push({Event::NewSelection, control.spec.id, control.choice});
      return true;
    }
    case QEvent::MouseButtonDblClick: {
      if (control.view == nullptr || watched != control.view->viewport()) return false;
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      if (control.alerted.count(kMouseLeft2) != 0) {
        push({Event::AlertKey, control.spec.id, control.choice, kMouseLeft2});
      } else {
        push({Event::Accepted, control.spec.id, control.choice});
      }
      return true;
    }
    default:
      return false;
  }
}

void Window::Impl::onCloseRequest() {
  if (opened_ && !closed_) push({Event::CloseWindow});
}

void Window::Impl::onStateChange(bool was_minimized) {
  if (!opened_) return;
  bool minimized = form_->isMinimized();
  if (minimized && !was_minimized) push({Event::Iconized});
  if (!minimized && was_minimized && !restoring_) push({Event::Restored});
}

void Window::Impl::onActivation(bool active) {
  if (opened_) push({active ? Event::GainFocus : Event::LoseFocus});
}

void Window::Impl::onResize(const QSize& size) {
  if (!opened_ || !form_->isVisible() || size == last_size_) return;
  last_size_ = size;
  push({Event::Sized});
}

// ---------------------------------------------------------------------------

Window::Window(const WindowSpec& spec) : impl_(std::make_unique<Impl>(this, spec)) {}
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
      if (item.kind == MenuItemSpec::Kind::Check) action->setChecked(item.flag.read() != 0);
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
    if (controls[i].spec.id != id || id == 0) continue;
    for (std::size_t j = i; j < controls.size(); ++j) {
      QWidget* widget = controls[j].widget;
      if (takesFocus(controls[j].spec.kind) && !controls[j].hidden && widget->isEnabled()) {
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
  if (control->spec.kind == ControlKind::TabSheet) {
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
      return control.spec.id;
    }
  }
  return 0;
}

void Window::setText(int id, std::string_view text) {
  Control* control = impl_->find(id);
  if (control == nullptr) return;
  QString shown = platform::ansiToQString(text);
  if (auto* label = qobject_cast<QLabel*>(control->widget)) {
    label->setText(shown);
  } else if (auto* button = qobject_cast<QPushButton*>(control->widget)) {
    button->setText(shown);
  }
  control->spec.text = std::string(text);
}

std::string Window::text(int id) const {
  const Control* control = impl_->find(id);
  if (control == nullptr) return {};
  if (auto* edit = qobject_cast<QLineEdit*>(control->widget))
    return platform::qStringToAnsi(edit->text());
  if (auto* edit = qobject_cast<QPlainTextEdit*>(control->widget)) {
    return toStoredLines(edit->toPlainText());
  }
  if (auto* combo = qobject_cast<QComboBox*>(control->widget))
    return platform::qStringToAnsi(combo->currentText());
  return control->spec.text;
}

void Window::setTitle(std::string_view title) {
  impl_->form_->setWindowTitle(platform::ansiToQString(title));
}
std::string Window::title() const {
  return platform::qStringToAnsi(impl_->form_->windowTitle());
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

Window* Window::waiting() {
  auto& windows = waitingWindows();
  return windows.empty() ? nullptr : windows.back();
}

}  // namespace vellico::ui
