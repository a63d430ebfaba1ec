#include "app/windows/bookmark_exchange_window.h"

#include <QFileInfo>
#include <QWidget>
#include <cstdint>
#include <string>

#include "app/exchange/bookmark_export.h"
#include "app/exchange/bookmark_import.h"
#include "app/windows/global_state.h"
#include "app/windows/procedure_frame.h"
#include "data/table_declarations.h"
#include "platform/desktop/bookmark_file_dialog.h"
#include "repository/field_text.h"
#include "resources/resource_names.h"
#include "runtime/message_pump.h"
#include "ui/message_box.h"
#include "ui/window.h"
#include "ui/window_description.h"

namespace vellico::app {
namespace {

namespace ProgressControl {
constexpr int kThermometer = 1;
constexpr int kFileName = 2;
constexpr int kPercent = 3;
}  // namespace ProgressControl

testing::BookmarkFileChooser& chooser() {
  static testing::BookmarkFileChooser installed;
  return installed;
}

// Program texts are field texts; a box or a window shows them decoded.
std::string shown(const QString& text) {
  return platform::encodeFieldText(text);
}

ui::WindowDescription progressWindowDescription(const QString& title, std::uint8_t& thermometer) {
  ui::WindowDescription description;
  description.title = shown(title);
  description.icon = resources::kProgramIcon;
  description.width = 180;
  description.height = 48;
  description.frame = {
      .system_menu = false, .minimize = false, .maximize = false, .resizable = false};
  description.controls = {
      ui::fixedText(ProgressControl::kFileName, "", 4, 4, 172, 10),
      ui::progressBar(ProgressControl::kThermometer, ui::NumberVariable::of(thermometer), 0, 100, 4,
                      17, 172, 12),
      ui::fixedText(ProgressControl::kPercent, "0% Completed", 4, 33, 172, 10),
  };
  return description;
}

// The progress window over the work: shown before it starts, moved on by the
// work's callback, closed when it ends.
class ProgressWindow {
 public:
  ProgressWindow(QWidget* owner, const QString& title, const QString& path)
      : window_(progressWindowDescription(title, thermometer_)) {
    window_.open();
    // Over the window whose menu started the work.
    if (QWidget* over = owner) {
      QWidget* self = window_.handle();
      self->move(over->frameGeometry().center() - self->rect().center());
    }
    window_.setText(ProgressControl::kFileName, shown(QFileInfo(path).fileName()));
    window_.display();
    runtime::peekMessages();
  }
  ~ProgressWindow() { window_.close(); }
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  // The work runs inside one transaction, so the window only repaints: no
  // input reaches the program until it is done.
  void show(std::size_t done, std::size_t total) {
    const auto percent = static_cast<std::uint8_t>(total == 0 ? 100 : done * 100 / total);
    if (percent == thermometer_ && done != total) return;
    thermometer_ = percent;
    window_.setText(ProgressControl::kPercent, std::to_string(percent) + "% Completed");
    window_.display();
    runtime::peekMessages();
  }

 private:
  std::uint8_t thermometer_ = 0;
  ui::Window window_;
};

std::optional<QString> chooseFile(QWidget* owner, bool save) {
  if (chooser()) return chooser()(save);
  if (save) {
    return platform::chooseBookmarkFileToSave(owner, QStringLiteral("Export Bookmarks"),
                                              QStringLiteral("bookmarks.html"));
  }
  return platform::chooseBookmarkFileToOpen(owner, QStringLiteral("Import Bookmarks"));
}

// The tables are open while the main window is; a use of its own keeps them
// so for the length of the work.
class TablesInUse {
 public:
  TablesInUse() {
    GlobalState& g = globals();
    frame_.useTable(data::folderTable, g.folderUsed);
    frame_.useTable(data::bookmarkTable, g.bookmarkUsed);
  }
  ~TablesInUse() { frame_.releaseTables(); }
  TablesInUse(const TablesInUse&) = delete;
  TablesInUse& operator=(const TablesInUse&) = delete;

 private:
  ProcedureFrame frame_;
};

// What the work over a file did: what went wrong, or the report for the
// box, and whether the tables changed.
struct Outcome {
  bool ok = false;
  QString error;
  QString report;
  bool changed = false;
};
using Progress = std::function<void(std::size_t done, std::size_t total)>;
using Work = std::function<Outcome(const QString& path, const Progress& progress)>;

// Import and export alike: the file dialog, the work under the progress
// window with the tables in use, then the box with its report or error.
bool runExchange(QWidget* owner, bool save, const QString& caption, const Work& work) {
  const std::optional<QString> path = chooseFile(owner, save);
  if (!path) return false;
  Outcome outcome;
  {
    const TablesInUse tables;
    ProgressWindow progress(owner, caption, *path);
    outcome = work(
        *path, [&progress](std::size_t done, std::size_t total) { progress.show(done, total); });
  }
  if (!outcome.ok) {
    ui::message(shown(outcome.error), shown(caption), ui::MessageIcon::Exclamation, ui::kButtonOk,
                ui::kButtonOk);
    return false;
  }
  ui::message(shown(outcome.report), shown(caption), ui::MessageIcon::Information, ui::kButtonOk,
              ui::kButtonOk);
  return outcome.changed;
}

}  // namespace

bool importBookmarksWindow(QWidget* owner) {
  return runExchange(owner, false, QStringLiteral("Import Bookmarks"),
                     [](const QString& path, const Progress& progress) {
                       const ImportOutcome outcome = importBookmarkFile(path, progress);
                       return Outcome{outcome.ok, outcome.error,
                                      QFileInfo(path).fileName() +
                                          QStringLiteral(" imported.\n\n") +
                                          describeImportCounts(outcome.counts),
                                      outcome.counts.added > 0 || outcome.counts.foldersAdded > 0};
                     });
}

bool exportBookmarksWindow(QWidget* owner) {
  return runExchange(owner, true, QStringLiteral("Export Bookmarks"),
                     [](const QString& path, const Progress& progress) {
                       const ExportOutcome outcome = exportBookmarks(path, progress);
                       return Outcome{outcome.ok, outcome.error,
                                      describeExportCounts(outcome.counts, path) + QLatin1Char('.'),
                                      true};
                     });
}

namespace testing {
void setBookmarkFileChooser(BookmarkFileChooser installed) {
  chooser() = std::move(installed);
}
}  // namespace testing

}  // namespace vellico::app
