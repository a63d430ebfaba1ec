#include "app/windows/capture_window.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "app/fetch/title_fetch.h"
#include "app/find/address_match.h"
#include "app/find/web_address.h"
#include "app/windows/bookmark_form.h"
#include "app/windows/capture_settings.h"
#include "app/windows/global_state.h"
#include "app/windows/procedure_frame.h"
#include "app/windows/typed_folder_path.h"
#include "data/check_open.h"
#include "data/standard_warning.h"
#include "data/table_declarations.h"
#include "data/warning_numbers.h"
#include "platform/desktop/ansi_text.h"
#include "platform/desktop/sound.h"
#include "platform/desktop/window_placement.h"
#include "repository/address_display.h"
#include "repository/field_text.h"
#include "resources/resource_names.h"
#include "runtime/error_codes.h"
#include "runtime/error_state.h"
#include "runtime/fixed_text.h"
#include "store/operations.h"
#include "store/table_view.h"
#include "ui/memory_list.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace vellico::app {
namespace {

using namespace CaptureControl;

using ui::Event;

constexpr std::size_t kAddressLength = 1500;

// Room for whole texts as field texts (a character that 1252 cannot hold
// takes up to 10 bytes).
constexpr std::size_t kTitleRoom = 16384;
constexpr std::size_t kNotesRoom = 65536;
constexpr std::size_t kNameRoom = 16384;
constexpr std::size_t kPathRoom = 8192;

// One line of the folder list: a folder by its path.
struct FileDropEntry {
  repository::FolderId id = repository::kNoFolder;
  std::string path;  // a field text
};

// A typed new folder's path as the list knows it.
struct TypedFolder {
  QStringList names;      // outermost first; none: Unfiled
  std::size_t found = 0;  // the list's line of that folder when it exists, else 0
  QString shown;          // the path as the list shows it once it exists
};

// What the window edits.
struct CaptureValues {
  std::array<char, kTitleRoom> title;
  std::array<char, kNotesRoom> notes;
  std::array<char, kPathRoom> chosen;
  std::array<char, kNameRoom> newFolder;

  CaptureValues() {
    title.fill(' ');
    notes.fill(' ');
    chosen.fill(' ');
    newFolder.fill(' ');
  }
  template <std::size_t N>
  static std::string_view textOf(const std::array<char, N>& room) {
    return runtime::trimTrailingBlanks(std::string_view(room.data(), room.size()));
  }
};

struct CaptureSource {
  repository::BookmarkRepository* repository = nullptr;
  FolderChoices folders;
};

CaptureSource& captureSource() {
  static CaptureSource source;
  return source;
}

using runtime::lastError;

testing::TitleFetched& titleFetchedHook() {
  static testing::TitleFetched hook;
  return hook;
}

int& titleFetchMilliseconds() {
  static int milliseconds = TitleFetchLimits{}.milliseconds;
  return milliseconds;
}

// "Already in <folder>: <title>" when a bookmark with the same address is
// kept (the first one, in record order), else empty. Reads the bookmark
// table, opening it for the look when no one has it open; VEL:RECORD is
// left as it was.
KeptAddressLookup& keptAddressLookup() {
  static KeptAddressLookup lookup;
  return lookup;
}

std::string keptAddressNote(std::string_view address) {
  if (const KeptAddressLookup& lookup = keptAddressLookup()) return lookup(address);
  GlobalState& g = globals();
  const bool opened = g.bookmarkUsed == 0;
  if (opened) data::checkOpen(data::bookmarkTable, 1);
  const auto saved = data::bookmarkRecord;
  const std::string wanted = comparableStoredAddress(address);
  std::string note;
  store::SetFile(data::bookmarkTable);
  for (store::Next(data::bookmarkTable); lastError() == 0; store::Next(data::bookmarkTable)) {
    if (comparableStoredAddress(data::velAddress().text()) != wanted) {
      continue;
    }
    const std::string_view folder = data::velFolder().trimmed();
    note = "Already in " + std::string(folder.empty() ? kUnfiledFolderName : folder) + ": " +
           std::string(data::velTitle().trimmed());
    break;
  }
  data::bookmarkRecord = saved;
  if (opened) store::Close(data::bookmarkTable);
  return note;
}

// A line too long for its label keeps its start and its end, so that a
// long path still shows the title after it and a long address its end; the
// tooltip holds it whole.
void fitLine(ui::Window& window, int id) {
  auto* label = qobject_cast<QLabel*>(window.widget(id));
  if (label == nullptr) return;
  const QString whole = label->text();
  const QString shown = label->fontMetrics().elidedText(whole, Qt::ElideMiddle, label->width());
  if (shown == whole) return;
  label->setText(shown);
  label->setToolTip(whole);
}

ui::WindowDescription captureWindowDescription(const ui::MemoryList<FileDropEntry>& fileDrop,
                                               CaptureValues& values,
                                               const std::string& shownAddress,
                                               const std::string& keptNote) {
  ui::WindowDescription description;
  description.title = "Vellico";
  description.default_button = kAdd;
  description.icon = resources::kProgramIcon;
  description.width = 253;
  // The address is shown on a line of its own below the buttons, and a kept
  // address is said on the next.
  description.height = keptNote.empty() ? 121 : 133;
  description.frame = {
      .system_menu = true, .minimize = true, .maximize = false, .resizable = false};
  description.always_on_top = true;
  description.controls = {
      ui::fixedText(kString1, "Title for New Bookmark", 42, 3),
      ui::fixedText(kString3, "Folders", 188, 3),
      // Whole titles: the entry scrolls, nothing is cut while typing.
      ui::entry(kTitle, ui::TextVariable::fixed(values.title), kTitleRoom, 7, 12, 144, 12)
          .reportingChanges(),
      ui::dropList(
          kFolderList,
          ui::bindList(fileDrop,
                       [](const FileDropEntry& entry) { return ui::ListRow{.text = entry.path}; }),
          ui::TextVariable::fixed(values.chosen), 5, 154, 12, 92, 12)
          .column(80)
          .headed("Folder"),
      ui::fixedText(kString2, "Notes", 70, 25),
      ui::button(kNewFolder, "Create New Folder", 155, 30, 92, 12),
      ui::textBox(kNotes, ui::TextVariable::fixed(values.notes), 7, 34, 144, 54),
      ui::entry(kPutInFolder, ui::TextVariable::fixed(values.newFolder), kNameRoom, 154, 46, 92, 12)
          .hide()
          .reportingChanges(),
      // Says when the typed name is a folder that exists in another letter case.
      ui::fixedText(kFolderNote, "", 154, 59, 92, 9).hide(),
      ui::image(kLogo, resources::kMakerLogo, 179, 69),
      ui::button(kAdd, "Add BookMark", 7, 91),
      ui::button(kSkip, "Skip", 120, 91),
      ui::fixedText(kAddressShown, shownAddress, 7, 107, 239, 10),
  };
  if (!keptNote.empty()) {
    description.controls.push_back(ui::fixedText(kKeptNote, keptNote, 7, 119, 239, 10));
  }
  return description;
}

// The procedure's locals and routines.
class CaptureWindow {
 public:
  explicit CaptureWindow(std::string_view address)
      : address_(address),
        stored_(platform::encodeAddress(platform::decodeFieldText(trimmedAddress(address)))),
        keptNote_(keptAddressNote(address)),
        values_(std::make_unique<CaptureValues>()),
        window_(captureWindowDescription(
            fileDrop_, *values_, platform::encodeFieldText(platform::displayedAddress(stored_)),
            keptNote_)) {}

  CaptureEnd run();

 private:
  void handleEvent();
  // The folder list, from the main window's memory or, `fresh`, read anew.
  void fillList(bool fresh = false);
  bool addBookmark();
  void showFolderNote();
  void fetchTitle();
  void takeFetchedTitle(const FetchedTitle& fetched);
  // The typed new folder, each name matched with a listed folder in any
  // letter case as far as they exist.
  TypedFolder typedFolder() const;
  // The listed folder with that path, letter case aside; 0 for none.
  std::size_t listedPath(const QString& path) const;
  // Says why the typed folder could not be made and goes back to its name.
  void folderRefused(const repository::Result& result);

  // The copied text the window was opened for. The clipboard may hold
  // another by the time the user decides: another copy of the program may
  // have filed and emptied it, or the user copied something new.
  const std::string address_;
  const std::string stored_;    // the address as it is stored: ASCII form, no blanks around
  const std::string keptNote_;  // "Already in ...", or empty
  ui::MemoryList<FileDropEntry> fileDrop_;  // the folder list's lines
  std::unique_ptr<CaptureValues> values_;   // large: kept off the stack
  ui::Window window_;
  repository::BookmarkRepository* repository_ = nullptr;
  std::unique_ptr<repository::BookmarkRepository> ownRepository_;
  repository::FolderId folder_ = repository::kNoFolder;  // where it is filed
  ProcedureFrame frame_;
  std::uint8_t count_ = 0;  // COUNT: 1 while a new folder is being named
  CaptureEnd end_ = CaptureEnd::Closed;
  bool titleTyped_ = false;  // the user typed in the title: no fetched title replaces it
  std::unique_ptr<TitleFetch> fetch_;
};

CaptureEnd CaptureWindow::run() {
  GlobalState& g = globals();
  // A bookmark without an address is never stored.
  if (runtime::trimTrailingBlanks(address_).empty()) return CaptureEnd::Closed;
  frame_.takeRequest();
  g.putInFolder = "";
  frame_.useTable(data::folderTable, g.folderUsed);
  frame_.useTable(data::bookmarkTable, g.bookmarkUsed);
  // It files through the main window's repository; alone, through one of
  // its own over the same tables.
  repository_ = captureSource().repository;
  if (repository_ == nullptr) {
    auto opened = repository::BookmarkRepository::open({}, repository::OpenMode::kReadWriteCreate);
    if (!opened.ok()) {
      ui::message(platform::encodeFieldText(opened.result.message), "Vellico",
                  ui::MessageIcon::Exclamation, ui::kButtonOk, ui::kButtonOk);
      frame_.finish(window_);
      return CaptureEnd::Closed;
    }
    ownRepository_ = std::move(*opened.value);
    repository_ = ownRepository_.get();
  }

  frame_.open(window_);
  window_.select(kTitle);
  platform::keepOnTop(*window_.handle());
  frame_.run(window_, {
                          .opening = [this] { fillList(); },
                          // The focus passes on from the heading to the title entry.
                          .opened =
                              [this] {
                                fitLine(window_, kAddressShown);
                                if (!keptNote_.empty()) fitLine(window_, kKeptNote);
                                window_.select(kString1);
                                fetchTitle();
                              },
                          .own = [this] { handleEvent(); },
                      });
  // A fetch still running is dropped with the window.
  fetch_.reset();
  ownRepository_.reset();
  frame_.finish(window_);
  return end_;
}

void CaptureWindow::fetchTitle() {
  if (fetch_ != nullptr || !readFetchTitles()) return;
  TitleFetchLimits limits;
  limits.milliseconds = titleFetchMilliseconds();
  fetch_ = std::make_unique<TitleFetch>(limits);
  QObject::connect(fetch_.get(), &TitleFetch::finished,
                   [this](const FetchedTitle& fetched) { takeFetchedTitle(fetched); });
  fetch_->start(QString::fromLatin1(stored_));
}

void CaptureWindow::takeFetchedTitle(const FetchedTitle& fetched) {
  if (window_.isOpen() && !titleTyped_ && CaptureValues::textOf(values_->title).empty() &&
      !fetched.title.isEmpty()) {
    runtime::assignString(values_->title, platform::encodeFieldText(fetched.title));
    window_.display(kTitle);
    // Typing replaces the suggestion.
    if (auto* entry = qobject_cast<QLineEdit*>(window_.widget(kTitle))) entry->selectAll();
  }
  if (const testing::TitleFetched& hook = titleFetchedHook()) hook();
}

void CaptureWindow::handleEvent() {
  if (window_.field() == kPutInFolder && window_.event() == Event::Changed) showFolderNote();
  if (window_.field() == kTitle && window_.event() == Event::Changed) titleTyped_ = true;
  if (window_.field() == kFolderList && window_.event() == Event::Accepted) {
    FileDropEntry chosen;
    if (fileDrop_.get(window_.entry(), chosen)) folder_ = chosen.id;
  }
  switch (window_.accepted()) {
    case kNewFolder:
      count_ = 1;
      // The new name starts empty, not as the folder the list shows.
      runtime::assignString(values_->newFolder, "");
      window_.display(kPutInFolder);
      window_.unhide(kPutInFolder);
      window_.select(kPutInFolder);
      break;
    case kAdd:
      if (addBookmark()) {
        end_ = CaptureEnd::Added;
        window_.postClose();
      }
      break;
    case kSkip:
      end_ = CaptureEnd::Skipped;
      window_.postClose();
      break;
    default:
      break;
  }
}

void CaptureWindow::fillList(bool fresh) {
  fileDrop_.clear();
  std::vector<FolderChoice> folders;
  if (!fresh && captureSource().repository != nullptr && captureSource().folders) {
    folders = captureSource().folders();
  } else {
    const repository::Outcome<repository::Snapshot> snapshot = repository_->load();
    if (!snapshot.ok()) {
      data::standardWarning(data::WarningNumber::kRecordRetrievalFailed, "Folder");
      window_.postClose();
      return;
    }
    folders = folderChoicesOf(*snapshot.value);
  }
  for (const FolderChoice& choice : folders)
    fileDrop_.add(FileDropEntry{choice.id, platform::encodeFieldText(choice.path)});
  folder_ = repository::kNoFolder;
  if (fileDrop_.empty()) return;
  // The folder of the last capture is offered again; on a first start, or
  // when it is gone, none is, and the bookmark is Unfiled. What the user
  // sees selected is what is stored.
  const std::size_t last = listedPath(platform::decodeFieldText(readLastCaptureFolder()));
  window_.select(kFolderList, last);
  if (last != 0) folder_ = fileDrop_.at(last).id;
}

TypedFolder CaptureWindow::typedFolder() const {
  TypedFolder typed;
  const QString text = platform::decodeFieldText(CaptureValues::textOf(values_->newFolder));
  // A path as the list shows it is that folder, also when a name in it
  // holds a "/" ("AC/DC").
  if (const std::size_t whole = listedPath(text)) {
    typed.found = whole;
    typed.shown = platform::decodeFieldText(fileDrop_.at(whole).path);
    typed.names = typed.shown.split(kShownPathSeparator);
    return typed;
  }
  typed.names = typedFolderPath(text);
  bool listed = true;
  for (const QString& name : typed.names) {
    const QString path = typed.shown.isEmpty() ? name : typed.shown + kShownPathSeparator + name;
    typed.found = listed ? listedPath(path) : 0;
    listed = typed.found != 0;
    typed.shown = listed ? platform::decodeFieldText(fileDrop_.at(typed.found).path) : path;
  }
  return typed;
}

std::size_t CaptureWindow::listedPath(const QString& path) const {
  const QString wanted = path.trimmed();
  if (wanted.isEmpty()) return 0;
  for (std::size_t n = 1; n <= fileDrop_.count(); ++n) {
    if (platform::decodeFieldText(fileDrop_.at(n).path).compare(wanted, Qt::CaseInsensitive) == 0) {
      return n;
    }
  }
  return 0;
}

void CaptureWindow::showFolderNote() {
  const QString typedText =
      platform::decodeFieldText(CaptureValues::textOf(values_->newFolder)).trimmed();
  const TypedFolder typed = typedFolder();
  // A path typed as the list shows it needs no word: it plainly is that
  // folder. Another case, another separator or a folder nested under
  // existing ones is said, with the path it will have.
  if (typed.names.isEmpty() || typed.shown == typedText) {
    window_.hide(kFolderNote);
    return;
  }
  window_.setText(kFolderNote, "Goes into \"" + platform::encodeFieldText(typed.shown) + "\"");
  // A path too long for the note loses its front, so the folders it ends
  // in stay readable; the whole path is its tooltip.
  if (auto* note = qobject_cast<QLabel*>(window_.widget(kFolderNote))) {
    const QString frame = QStringLiteral("Goes into \"%1\"");
    const QFontMetrics metrics = note->fontMetrics();
    const int room = note->width() - metrics.horizontalAdvance(frame.arg(QString()));
    note->setText(frame.arg(metrics.elidedText(typed.shown, Qt::ElideLeft, room)));
    note->setToolTip(typed.shown);
  }
  window_.unhide(kFolderNote);
}

void CaptureWindow::folderRefused(const repository::Result& result) {
  const std::string typed(CaptureValues::textOf(values_->newFolder));
  // Another copy may have changed the folders meanwhile: the list is read
  // again, so the note and the next "Add BookMark" see them as they are.
  ui::message("The folder \"" + typed + "\" could not be made (" +
                  platform::encodeFieldText(result.message) +
                  "). Nothing was stored; check the name and try again.",
              "Vellico", ui::MessageIcon::Exclamation, ui::kButtonOk, ui::kButtonOk);
  const repository::FolderId shown = folder_;
  fillList(true);
  folder_ = shown;
  window_.display(kFolderList);
  window_.display(kPutInFolder);
  showFolderNote();
  window_.select(kPutInFolder);
}

// Stores the bookmark; true when it was stored.
bool CaptureWindow::addBookmark() {
  GlobalState& g = globals();
  // The clipboard's characters that 1252 cannot hold come as references;
  // the address is stored in the ASCII form that opens the same page. A cut
  // address would open another page: it is refused instead.
  const std::string& stored = stored_;
  if (stored.size() > kAddressLength) {
    ui::message("This address is " + std::to_string(stored.size()) +
                    " characters long once stored, and a bookmark holds at most 1,500. It "
                    "cannot be stored whole, so it is not stored.",
                "Vellico", ui::MessageIcon::Exclamation, ui::kButtonOk, ui::kButtonOk);
    window_.select(kTitle);
    return false;
  }
  // A typed new folder is found or made, nested as typed, in the same
  // transaction as the bookmark; a blank one is Unfiled.
  const TypedFolder typed = count_ == 1 ? typedFolder() : TypedFolder{};
  if (count_ == 1) folder_ = repository::kNoFolder;
  repository::Bookmark bookmark;
  bookmark.title = platform::decodeFieldText(CaptureValues::textOf(values_->title));
  bookmark.address = platform::decodeAddress(stored);
  QString notes = platform::decodeFieldText(CaptureValues::textOf(values_->notes));
  notes.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  bookmark.notes = notes;
  bookmark.folder = folder_;
  const repository::Outcome<repository::BookmarkId> added =
      typed.names.isEmpty() ? repository_->addBookmark(bookmark)
                            : repository_->addBookmark(bookmark, typed.names);
  if (!added.ok()) {
    // Nothing was stored, folders included: the address stays on the
    // clipboard and the window stays open, so the user can try again or
    // skip it. The address was checked above, so refused values are the
    // typed folder's names.
    const repository::FailureKind kind = added.result.kind;
    if (!typed.names.isEmpty() && (kind == repository::FailureKind::kBadInput ||
                                   kind == repository::FailureKind::kDuplicate)) {
      folderRefused(added.result);
    } else {
      data::standardWarning(data::WarningNumber::kInsertFailed);
    }
    return false;
  }
  std::string filedIn = platform::encodeFieldText(typed.shown);
  for (std::size_t n = 1; n <= fileDrop_.count() && count_ != 1; ++n) {
    if (fileDrop_.at(n).id == folder_ && folder_ != repository::kNoFolder)
      filedIn = fileDrop_.at(n).path;
  }
  count_ = 0;
  writeLastCaptureFolder(filedIn);
  g.wave = resources::kDropSound;
  platform::desktopSound().play(platform::ansiToQString(g.wave.text()));
  return true;
}

}  // namespace

CaptureEnd openCaptureWindow(std::string_view address) {
  return CaptureWindow(address).run();
}

void setKeptAddressLookup(KeptAddressLookup lookup) {
  keptAddressLookup() = std::move(lookup);
}

void setCaptureRepository(repository::BookmarkRepository* repository, FolderChoices folders) {
  captureSource() = CaptureSource{repository, std::move(folders)};
}

namespace testing {
TitleFetched setTitleFetchedHook(TitleFetched hook) {
  return std::exchange(titleFetchedHook(), std::move(hook));
}

int setTitleFetchMilliseconds(int milliseconds) {
  return std::exchange(titleFetchMilliseconds(), milliseconds);
}
}  // namespace testing

}  // namespace vellico::app
