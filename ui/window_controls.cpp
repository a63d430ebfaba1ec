#include <QComboBox>
#include <QFontMetricsF>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTreeView>
#include <QValidator>
#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/shown_text.h"
#include "ui/tree_list_model.h"
#include "ui/window.h"
#include "ui/window_impl.h"

namespace vellico::ui {
namespace {

QColor colourFrom(std::int32_t value) {
  auto bits = static_cast<std::uint32_t>(value);
  return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                static_cast<int>((bits >> 16) & 0xFF));
}

// A list whose focus arrives without a selected entry keeps it so: the view
// would otherwise make its first entry current by itself, which the user
// did not choose.
//
// As a tree, an entry of level 0 is a line outside the folders' tree: it has
// no expand box, so its text starts at the control's left edge instead of
// after the boxes' column. A declared column width is the most the texts
// may take: the column is as wide as the widest shown text needs, at least
// as wide as the control, so a scroll bar appears only for a text that does
// not fit.
class ListView : public QTreeView {
 public:
  using QTreeView::QTreeView;

  // True for an entry drawn without the expand boxes' column.
  bool isTopLine(const QModelIndex& index) const {
    if (!rootIsDecorated() || !index.isValid() || index.parent().isValid()) return false;
    const auto* list = static_cast<const TreeListModel*>(model());
    return list->level(TreeListModel::positionOf(index)) == 0;
  }

  QRect visualRect(const QModelIndex& index) const override {
    QRect rect = QTreeView::visualRect(index);
    if (isTopLine(index)) rect.setLeft(rect.left() - indentation());
    return rect;
  }

  // Makes column 0 at most `widest` pixels wide, fitted to what it shows.
  void fitColumnUpTo(int widest) {
    widest_ = widest;
    header()->setStretchLastSection(false);
    setTextElideMode(Qt::ElideNone);
    connect(model(), &QAbstractItemModel::modelReset, this, &ListView::fitColumnSoon);
    connect(this, &QTreeView::expanded, this, &ListView::fitColumnSoon);
    connect(this, &QTreeView::collapsed, this, &ListView::fitColumnSoon);
    fitColumn();
  }

 protected:
  void focusInEvent(QFocusEvent* event) override {
    bool had_current = currentIndex().isValid();
    {
      QSignalBlocker quiet(selectionModel());
      QTreeView::focusInEvent(event);
      if (!had_current) selectionModel()->clearCurrentIndex();
    }
  }
  void resizeEvent(QResizeEvent* event) override {
    QTreeView::resizeEvent(event);
    if (widest_ > 0) fitColumn();
  }

 private:
  // While the program fills the list anew and expands many entries at
  // once, the column is fitted once at the end instead of after each.
  void fitColumnSoon() {
    if (holding_) {
      fitPending_ = true;
    } else if (widest_ > 0) {
      fitColumn();
    }
  }

 public:
  void holdFitting(bool hold) {
    holding_ = hold;
    if (hold || !fitPending_) return;
    fitPending_ = false;
    fitColumn();
  }

 private:
  // How wide an entry's text is drawn, from the advance of each of its
  // characters, kept per character: shaping each of a hundred thousand
  // found titles would take seconds. Kerning is left out; a few pixels of
  // slack make up for it. A character outside 1252 is held as a reference
  // ("&#x42D;"): it counts as the character it stands for, not as the eight
  // bytes that would make a Cyrillic or CJK tree scroll sideways for nothing.
  // The advances are added unrounded: a whole pixel per character, rounded
  // down, would leave a long title's end outside the column.
  int textWidth(std::string_view text) const {
    if (!metrics_) metrics_.emplace(font());
    const QFontMetricsF& metrics = *metrics_;
    if (advances_.empty()) {
      advances_.resize(256);
      for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        // A blank alone is padding to shownText, which drops it.
        advances_[static_cast<std::size_t>(byte)] = metrics.horizontalAdvance(
            c == ' ' ? QStringLiteral(" ") : shownText(std::string_view(&c, 1)));
      }
    }
    qreal width = 2;
    for (std::size_t at = 0; at < text.size(); ++at) {
      if (text[at] == '&') {
        if (const std::size_t length = referenceLength(text.substr(at))) {
          width += referenceAdvance(metrics, text.substr(at, length));
          at += length - 1;
          continue;
        }
      }
      width += advances_[static_cast<unsigned char>(text[at])];
    }
    return static_cast<int>(std::ceil(width));
  }
  // The value of an upper-case hex digit, or -1.
  static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  // The length of the reference "&#xHHHH;" (four to six upper-case hex
  // digits, as stored) that `text` starts with; 0 when it starts with none.
  static std::size_t referenceLength(std::string_view text) {
    if (text.size() < 8 || text[1] != '#' || text[2] != 'x') return 0;
    std::size_t at = 3;
    while (at < text.size() && at < 9 && hexDigit(text[at]) >= 0) ++at;
    return at >= 7 && at < text.size() && text[at] == ';' ? at + 1 : 0;
  }
  qreal referenceAdvance(const QFontMetricsF& metrics, std::string_view reference) const {
    char32_t character = 0;
    for (const char digit : reference.substr(3, reference.size() - 4))
      character = character * 16 + static_cast<char32_t>(hexDigit(digit));
    const auto [known, fresh] = referenceAdvances_.try_emplace(character, 0);
    if (fresh) known->second = metrics.horizontalAdvance(shownText(reference));
    return known->second;
  }

  // The room the shown entries under `parent` need, from the left edge:
  // each text's width and what the delegate puts around it (the icon and
  // margins, measured on the first entry).
  int contentWidth(const QModelIndex& parent, int depth, int& around) const {
    const auto* list = static_cast<const TreeListModel*>(model());
    int needed = 0;
    const int rows = list->rowCount(parent);
    const int indented = (depth + (rootIsDecorated() ? 1 : 0)) * indentation();
    for (int row = 0; row < rows; ++row) {
      const QModelIndex index = list->index(row, 0, parent);
      const std::string_view text = list->text(TreeListModel::positionOf(index));
      if (around < 0) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        around = itemDelegateForIndex(index)->sizeHint(option, index).width() - textWidth(text);
      }
      // Only entries at the top can be top lines.
      const int left = depth == 0 && isTopLine(index) ? 0 : indented;
      needed = std::max(needed, left + around + textWidth(text));
      // Asked only of entries with children: a find lists a hundred thousand.
      if (list->rowCount(index) > 0 && isExpanded(index)) {
        needed = std::max(needed, contentWidth(index, depth + 1, around));
      }
    }
    return needed;
  }
  void fitColumn() {
    advances_.clear();  // the font may have changed
    metrics_.reset();
    referenceAdvances_.clear();
    int around = -1;
    setColumnWidth(0,
                   std::max(viewport()->width(), std::min(widest_, contentWidth({}, 0, around))));
  }

  bool holding_ = false;
  bool fitPending_ = false;
  mutable std::optional<QFontMetricsF> metrics_;
  mutable std::vector<qreal> advances_;                            // per byte of the ANSI code page
  mutable std::unordered_map<char32_t, qreal> referenceAdvances_;  // per referenced character
  int widest_ = 0;
};

// A drop-down list whose opened list is a one-column table with a heading.
// The combo box counts the heading once more than it is shown when it sizes
// the opened list; the surplus is taken off its bottom.
class HeadedComboBox : public QComboBox {
 public:
  using QComboBox::QComboBox;

  void showPopup() override {
    QComboBox::showPopup();
    auto* list = qobject_cast<QTreeView*>(view());
    QWidget* popup = list != nullptr ? list->parentWidget() : nullptr;
    if (popup == nullptr) return;
    int rows = 0;
    for (int row = 0; row < count(); ++row)
      rows += list->visualRect(model()->index(row, 0)).height();
    const int surplus = list->viewport()->height() - rows;
    if (surplus > 0 && list->verticalScrollBar()->maximum() == 0) {
      popup->resize(popup->width(), popup->height() - surplus);
    }
  }
};

// Draws a selected entry in its own colours when it has them, and a tree's
// top line from the control's left edge.
class RowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const auto* view = static_cast<const ListView*>(parent());
    if (!view->isTopLine(index)) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem moved(option);
    moved.rect.setLeft(moved.rect.left() - view->indentation());
    QStyledItemDelegate::paint(painter, moved, index);
  }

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

// How far a tab sheet's page lies inside its outer edge, at the sides and
// at the bottom (and at the top where no tab row is shown).
int sheetFrameWidth(QTabWidget& tabs) {
  QStyleOptionTabWidgetFrame option;
  option.initFrom(&tabs);
  option.rect = QRect(0, 0, 200, 200);
  option.lineWidth = tabs.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &tabs);
  const QRect contents =
      tabs.style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, &tabs);
  return std::max(0, contents.isValid() ? contents.left() : option.lineWidth);
}

}  // namespace

QFont fontFrom(const FontDescription& description, QFont base) {
  if (!description.family.empty()) base.setFamily(QString::fromStdString(description.family));
  if (description.fixedPitch) base.setStyleHint(QFont::TypeWriter);
  if (description.points > 0) base.setPointSize(description.points);
  if (description.bold) base.setBold(true);
  return base;
}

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

namespace {

// Multi-line texts keep the line ends of the program's data files, CR LF.
QString withStoredLineEnds(const QString& text) {
  QString stored = text;
  stored.replace(QLatin1String("\n"), QLatin1String("\r\n"));
  return stored;
}

}  // namespace

std::string toStoredLines(const QString& text) {
  return storedText(withStoredLineEnds(text));
}

QString fromStoredLines(std::string_view bytes) {
  QString text = shownText(bytes);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return text;
}

namespace {

// An entry takes no more than its variable holds once stored (a character
// that 1252 cannot hold takes a reference's bytes).
class StoredLengthValidator : public QValidator {
 public:
  StoredLengthValidator(std::size_t limit, bool address, QObject* parent)
      : QValidator(parent), limit_(limit), address_(address) {}
  State validate(QString& input, int& /*position*/) const override {
    const std::size_t stored = address_ ? storedAddress(input).size() : storedText(input).size();
    return stored <= limit_ ? Acceptable : Invalid;
  }

 private:
  std::size_t limit_;
  bool address_;
};

}  // namespace

std::string storedFor(const ControlDescription& control, const QString& text) {
  return control.address ? storedAddress(text) : storedText(text);
}

bool Window::Impl::pressButton(int id) {
  if (id == 0) return false;
  Control* control = find(id);
  if (control == nullptr || control->description.kind != ControlKind::Button) return false;
  auto* button = static_cast<QPushButton*>(control->widget);
  if (!button->isVisible() || !button->isEnabled()) return false;
  button->click();
  return true;
}

void Window::Impl::buildMenus() {
  if (!description_.menus.empty()) {
    // F10 opens the first menu, as on the other desktops.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), form_);
    connect(f10, &QShortcut::activated, this, [this] {
      QMenuBar* bar = form_->menuBar();
      if (!bar->actions().isEmpty()) bar->setActiveAction(bar->actions().first());
    });
  }
  for (const MenuDescription& menu_description : description_.menus) {
    QMenu* menu = form_->menuBar()->addMenu(shownText(menu_description.text));
    for (const MenuItem& item : menu_description.items) {
      if (item.kind == MenuItem::Kind::Separator) {
        menu->addSeparator();
        continue;
      }
      QAction* action = menu->addAction(shownText(item.text));
      if (!item.shortcut.empty()) {
        action->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut)));
      }
      if (item.kind == MenuItem::Kind::Check) {
        action->setCheckable(true);
        action->setChecked(item.flag.read() != 0);
      }
      menu_items_.emplace_back(action, item);
      connect(action, &QAction::triggered, this, [this, action, item] {
        if (item.kind == MenuItem::Kind::Check) {
          item.flag.write(item.flag.read() != 0 ? 0 : 1);
          action->setChecked(item.flag.read() != 0);
        }
        push({Event::Accepted, item.id});
      });
    }
    // Another path (the tray menu) may have flipped a check item's flag.
    connect(menu, &QMenu::aboutToShow, this, [this] {
      for (auto& [action, item] : menu_items_) {
        if (item.kind == MenuItem::Kind::Check) action->setChecked(item.flag.read() != 0);
      }
    });
  }
}

// Fixed texts and prompts.
QWidget* Window::Impl::makeLabel(const ControlDescription& described, std::size_t, Control&) {
  auto* label = new QLabel(shownText(described.text), area_);
  if (described.kind == ControlKind::FixedText) label->setTextFormat(Qt::PlainText);
  return label;
}

// A one-line entry: typing writes the variable as long as the entry's
// format accepts it; leaving it reports Accepted or Rejected.
QWidget* Window::Impl::makeEntry(const ControlDescription& described, std::size_t index, Control&) {
  auto* edit = new QLineEdit(area_);
  std::size_t limit =
      described.text_variable.bound() ? described.text_variable.capacity() : described.chars;
  if (described.chars != 0) limit = std::min(limit, described.chars);
  if (limit != 0) {
    edit->setMaxLength(static_cast<int>(limit));
    edit->setValidator(new StoredLengthValidator(limit, described.address, edit));
  }
  connect(edit, &QLineEdit::textEdited, this, [this, index](const QString& text) {
    Control& c = controls_[index];
    c.modified = true;
    // Text that the entry's format rejects stays out of the variable, so
    // redisplaying a rejected entry brings back its last good value.
    std::string typed = storedFor(c.description, text);
    if (!c.description.accepts || c.description.accepts(typed))
      c.description.text_variable.write(typed);
    if (c.description.reports_changes) {
      const int id = c.description.id;
      const bool waiting = std::any_of(queue_.begin(), queue_.end(), [id](const Pending& p) {
        return p.kind == Event::Changed && p.field == id;
      });
      if (!waiting) push({Event::Changed, id});
    }
  });
  connect(edit, &QLineEdit::editingFinished, this, [this, index, edit] {
    Control& c = controls_[index];
    if (!c.modified || applying_) return;
    c.modified = false;
    bool ok =
        !c.description.accepts || c.description.accepts(storedFor(c.description, edit->text()));
    push({ok ? Event::Accepted : Event::Rejected, c.description.id});
  });
  return edit;
}

// A multi-line text box, cut to its variable's width as it is typed into.
QWidget* Window::Impl::makeTextBox(const ControlDescription&, std::size_t index, Control&) {
  auto* edit = new QPlainTextEdit(area_);
  edit->setTabChangesFocus(true);
  connect(edit, &QPlainTextEdit::textChanged, this, [this, index, edit] {
    if (applying_) return;
    Control& c = controls_[index];
    if (!c.description.text_variable.bound()) return;
    std::size_t capacity = c.description.text_variable.capacity();
    QString text = edit->toPlainText();
    std::string stored = c.description.address ? storedAddress(text) : toStoredLines(text);
    if (stored.size() > capacity) {
      // Typing or pasting past the variable's width: keep what fits,
      // whole characters only.
      if (c.description.address) {
        while (!text.isEmpty() && storedAddress(text).size() > capacity) {
          text.chop(text.size() > 1 && text.back().isLowSurrogate() ? 2 : 1);
        }
        stored = storedAddress(text);
      } else {
        stored = storedText(withStoredLineEnds(text), capacity);
        text = fromStoredLines(stored);
      }
      applying_ = true;
      edit->setPlainText(text);
      edit->moveCursor(QTextCursor::End);
      applying_ = false;
    }
    c.modified = true;
    c.description.text_variable.write(stored);
  });
  return edit;
}

// A button: a click is Accepted.
QWidget* Window::Impl::makeButton(const ControlDescription& described, std::size_t index,
                                  Control&) {
  auto* push_button = new QPushButton(shownText(described.text), area_);
  push_button->setAutoDefault(false);
  // Drawn as the button that Return presses.
  push_button->setDefault(described.id != 0 && described.id == description_.default_button);
  connect(push_button, &QPushButton::clicked, this, [this, index] {
    push({Event::Accepted, controls_[index].description.id});
  });
  return push_button;
}

// A picture from a file.
QWidget* Window::Impl::makeImage(const ControlDescription& described, std::size_t, Control&) {
  auto* label = new QLabel(area_);
  QPixmap picture(QString::fromStdString(described.text));
  if (!picture.isNull()) label->setPixmap(picture);
  return label;
}

// A frame drawn around other controls; it takes no clicks.
QWidget* Window::Impl::makeBox(const ControlDescription& described, std::size_t, Control&) {
  auto* frame = new QFrame(area_);
  QColor colour =
      described.colour == -1 ? form_->palette().color(QPalette::Mid) : colourFrom(described.colour);
  frame->setStyleSheet(QStringLiteral("QFrame { border: 1px solid %1; }").arg(colour.name()));
  frame->setAttribute(Qt::WA_TransparentForMouseEvents);
  return frame;
}

// A list or a tree over a memory list: selection, expansion and drops
// are events.
QWidget* Window::Impl::makeListView(const ControlDescription& described, std::size_t index,
                                    Control& control) {
  bool as_tree = described.kind == ControlKind::Tree;
  auto* view = new ListView(area_);
  auto* model = new TreeListModel(described.list, as_tree, described.show_chars, view);
  view->setModel(model);
  view->setHeaderHidden(true);
  view->setItemDelegate(new RowDelegate(view));
  view->setRootIsDecorated(as_tree);
  view->setItemsExpandable(as_tree);
  view->setExpandsOnDoubleClick(false);
  view->setUniformRowHeights(true);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A text wider than the control scrolls sideways instead of being cut.
  if (described.column_width > 0) view->fitColumnUpTo(units_.x(described.column_width));
  control.view = view;
  control.model = model;
  if (described.drags_entries) {
    view->setDragEnabled(true);
    view->setAcceptDrops(true);
    view->setDropIndicatorShown(true);
    view->setDragDropMode(QAbstractItemView::DragDrop);
    view->setDefaultDropAction(Qt::MoveAction);
    model->acceptDrops([this, index](std::size_t dragged, std::size_t target) {
      push({Event::Dropped, controls_[index].description.id, target, kNoKey, dragged});
    });
  }
  connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this, index](const QModelIndex& current) {
            if (applying_) return;
            Control& c = controls_[index];
            c.choice = TreeListModel::positionOf(current);
            push({Event::NewSelection, c.description.id, c.choice});
          });
  connect(view, &QTreeView::expanded, this, [this, index](const QModelIndex& at) {
    if (applying_) return;
    controls_[index].view_expanded_by_user = true;
    push({Event::Expanded, controls_[index].description.id, TreeListModel::positionOf(at)});
  });
  connect(view, &QTreeView::collapsed, this, [this, index](const QModelIndex& at) {
    if (applying_) return;
    controls_[index].view_expanded_by_user = true;
    push({Event::Contracted, controls_[index].description.id, TreeListModel::positionOf(at)});
  });
  view->viewport()->installEventFilter(this);
  control_of_widget_[view->viewport()] = index;
  return view;
}

// A drop-down list, with a headed one-column table when it has a heading.
QWidget* Window::Impl::makeDropList(const ControlDescription& described, std::size_t index,
                                    Control& control) {
  auto* combo = described.heading.empty() ? new QComboBox(area_) : new HeadedComboBox(area_);
  combo->setEditable(false);
  if (described.drop_rows > 0) combo->setMaxVisibleItems(described.drop_rows);
  if (!described.heading.empty()) {
    // The opened list as a one-column table, so its column has a heading.
    auto* list = new QTreeView(combo);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->header()->setSectionsClickable(false);
    list->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    combo->setView(list);
    combo->model()->setHeaderData(0, Qt::Horizontal, shownText(described.heading));
    if (described.column_width > 0) list->setColumnWidth(0, units_.x(described.column_width));
  }
  control.combo = combo;
  connect(combo, qOverload<int>(&QComboBox::activated), this, [this, index](int row) {
    Control& c = controls_[index];
    c.choice = static_cast<std::size_t>(row + 1);
    c.description.text_variable.write(storedText(c.combo->itemText(row)));
    push({Event::Accepted, c.description.id, c.choice});
  });
  return combo;
}

// A tab sheet: changing the page is TabChanging, then NewSelection.
QWidget* Window::Impl::makeTabSheet(const ControlDescription& described, std::size_t index,
                                    Control&) {
  auto* tabs = new QTabWidget(area_);
  for (const std::string& page : described.pages) {
    tabs->addTab(new QWidget(tabs), shownText(page));
  }
  if (described.pages.empty()) tabs->addTab(new QWidget(tabs), QString());
  // A single page without a title has no tab to choose: no empty stub
  // above the page, whose frame would then run through the controls
  // placed near the sheet's top.
  const bool untitled = std::all_of(described.pages.begin(), described.pages.end(),
                                    [](const std::string& page) { return page.empty(); });
  if (untitled) tabs->setTabBarAutoHide(true);
  connect(tabs, &QTabWidget::currentChanged, this, [this, index](int page) {
    if (applying_) return;
    Control& c = controls_[index];
    c.choice = static_cast<std::size_t>(page + 1);
    updatePageVisibility();
    push({Event::TabChanging, c.description.id, c.choice});
    push({Event::NewSelection, c.description.id, c.choice});
  });
  return tabs;
}

// A progress bar over the described range.
QWidget* Window::Impl::makeProgress(const ControlDescription& described, std::size_t, Control&) {
  auto* bar = new QProgressBar(area_);
  bar->setRange(described.range_low, described.range_high);
  return bar;
}

QWidget* Window::Impl::makeWidget(const ControlDescription& described, std::size_t index,
                                  Control& control) {
  switch (described.kind) {
    case ControlKind::FixedText:
    case ControlKind::Prompt:
      return makeLabel(described, index, control);
    case ControlKind::Entry:
      return makeEntry(described, index, control);
    case ControlKind::TextBox:
      return makeTextBox(described, index, control);
    case ControlKind::Button:
      return makeButton(described, index, control);
    case ControlKind::Image:
      return makeImage(described, index, control);
    case ControlKind::Box:
      return makeBox(described, index, control);
    case ControlKind::List:
    case ControlKind::Tree:
      return makeListView(described, index, control);
    case ControlKind::DropList:
      return makeDropList(described, index, control);
    case ControlKind::TabSheet:
      return makeTabSheet(described, index, control);
    case ControlKind::Progress:
      return makeProgress(described, index, control);
  }
  return nullptr;
}

void Window::Impl::addControl(const ControlDescription& described) {
  Control control;
  control.description = described;
  control.hidden = described.hidden;
  const std::size_t index = controls_.size();
  QWidget* widget = makeWidget(described, index, control);
  if (described.font) widget->setFont(fontFrom(*described.font, form_->font()));
  widget->move(units_.point(described.x, described.y));
  QSize natural = widget->sizeHint();
  if (described.kind == ControlKind::Image || !natural.isValid()) {
    natural = natural.isValid() ? natural : QSize(0, 0);
  }
  int w = described.width > 0 ? units_.x(described.width) : natural.width();
  int h = described.height > 0 ? units_.y(described.height) : natural.height();
  widget->resize(w, h);
  if (described.kind == ControlKind::TabSheet) {
    // The page keeps the described place, its frame is drawn just outside
    // it: controls placed a unit inside the sheet's edge, as dialog layouts
    // do, sit on the page, not on its frame.
    const int frame = sheetFrameWidth(*static_cast<QTabWidget*>(widget));
    widget->setGeometry(widget->geometry().adjusted(-frame, -frame, frame, frame));
  }
  control.placed = widget->geometry();
  if (described.disabled) widget->setEnabled(false);
  widget->setProperty("vellicoControl", described.id);
  if (takesFocus(described.kind)) {
    widget->installEventFilter(this);
    control_of_widget_[widget] = index;
  }
  control.widget = widget;
  controls_.push_back(std::move(control));
}

void Window::Impl::updatePageVisibility() {
  for (Control& control : controls_) {
    bool visible = !control.hidden;
    if (control.description.tab != 0) {
      const Control* tab = find(control.description.tab);
      if (tab != nullptr) {
        auto* tabs = static_cast<QTabWidget*>(tab->widget);
        visible = visible && !tab->hidden && tabs->currentIndex() == control.description.page;
      }
    }
    control.widget->setVisible(visible);
  }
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
      control.view->setCurrentIndex(index);  // and scrolls it into sight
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
  const ListBase* list = control.description.list.list;
  if (list == nullptr) return;
  if (control.model != nullptr) {
    bool changed = force || control.model->loadedRevision() != list->revision();
    // The list, not the view, says what is expanded: an expansion that the
    // program did not carry out into the list is taken back.
    if (!changed && !control.view_expanded_by_user) return;
    control.view_expanded_by_user = false;
    applying_ = true;
    auto* view = dynamic_cast<ListView*>(control.view);
    if (view != nullptr) view->holdFitting(true);
    if (changed) control.model->reload();
    // Expanded entries are those whose children are in the list. A reload
    // leaves every entry collapsed, so only those to expand need a call: a
    // long list of found bookmarks is shown at once.
    for (std::size_t p = 1; p <= control.model->entryCount(); ++p) {
      QModelIndex index = control.model->indexOf(p);
      bool expand = control.model->level(p) > 0 && control.model->rowCount(index) > 0;
      if (expand || !changed) control.view->setExpanded(index, expand);
    }
    if (view != nullptr) view->holdFitting(false);
    applying_ = false;
    setListChoice(control, control.choice);
  } else if (control.combo != nullptr) {
    if (!force && control.combo_revision == list->revision()) return;
    control.combo_revision = list->revision();
    applying_ = true;
    QSignalBlocker block(control.combo);
    control.combo->clear();
    for (std::size_t p = 1; p <= list->count(); ++p) {
      control.combo->addItem(
          shownText(control.description.list.textOf(p), control.description.show_chars));
    }
    applying_ = false;
    setListChoice(control, control.choice);
  }
}

void Window::Impl::displayControl(Control& control) {
  applying_ = true;
  switch (control.description.kind) {
    case ControlKind::Entry:
      if (control.description.text_variable.bound()) {
        static_cast<QLineEdit*>(control.widget)
            ->setText(control.description.address
                          ? shownAddress(control.description.text_variable.read())
                          : shownText(control.description.text_variable.read()));
      }
      control.modified = false;
      break;
    case ControlKind::TextBox:
      if (control.description.text_variable.bound()) {
        auto* edit = static_cast<QPlainTextEdit*>(control.widget);
        const std::string stored = control.description.text_variable.read();
        QString text = control.description.address ? shownAddress(stored) : fromStoredLines(stored);
        if (edit->toPlainText() != text) edit->setPlainText(text);
      }
      control.modified = false;
      break;
    case ControlKind::Progress:
      if (control.description.number_variable.bound()) {
        static_cast<QProgressBar*>(control.widget)
            ->setValue(control.description.number_variable.read());
      }
      break;
    default:
      break;
  }
  applying_ = false;
  if (control.description.list.list != nullptr) syncList(control, false);
}

bool Window::Impl::eventFilter(QObject* watched, QEvent* event) {
  auto found = control_of_widget_.find(watched);
  if (found == control_of_widget_.end()) return false;
  Control& control = controls_[found->second];
  switch (event->type()) {
    case QEvent::FocusIn:
      if (watched == control.widget) push({Event::Selected, control.description.id});
      return false;
    case QEvent::FocusOut:
      // A text box is accepted when the user leaves it changed, as an entry is.
      if (watched == control.widget && control.description.kind == ControlKind::TextBox &&
          control.modified) {
        control.modified = false;
        push({Event::Accepted, control.description.id});
      }
      return false;
    case QEvent::KeyPress: {
      KeyCode code = keyCodeOf(*event);
      if (control.alerted.count(code) != 0) {
        push({Event::AlertKey, control.description.id, control.choice, code});
        return true;
      }
      // Return and Enter press the focused button, as Space does; outside a
      // QDialog Qt's buttons would leave them alone.
      const auto* key = static_cast<QKeyEvent*>(event);
      const bool returnKey = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
      const Qt::KeyboardModifiers others = key->modifiers() & ~Qt::KeypadModifier;
      if (returnKey && others == Qt::NoModifier && watched == control.widget &&
          control.description.kind == ControlKind::Button) {
        static_cast<QPushButton*>(control.widget)->click();
        return true;
      }
      // From a field, Return presses the form's default button; notes and
      // lists keep the key for themselves.
      const ControlKind kind = control.description.kind;
      const bool field = kind == ControlKind::Entry || kind == ControlKind::DropList ||
                         (kind == ControlKind::TextBox && control.description.address);
      if (returnKey && others == Qt::NoModifier && field &&
          pressButton(description_.default_button)) {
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
      push({Event::NewSelection, control.description.id, control.choice});
      return true;
    }
    case QEvent::MouseButtonDblClick: {
      if (control.view == nullptr || watched != control.view->viewport()) return false;
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      if (control.alerted.count(kMouseLeft2) != 0) {
        push({Event::AlertKey, control.description.id, control.choice, kMouseLeft2});
      } else {
        push({Event::Accepted, control.description.id, control.choice});
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace vellico::ui
