#include "app/windows/capture_window.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "app/find/address_match.h"
#include "app/windows/bookmark_form.h"
#include "app/windows/global_state.h"
#include "app/windows/procedure_frame.h"
#include "data/check_open.h"
#include "data/standard_warning.h"
#include "data/table_declarations.h"
#include "platform/desktop/sound.h"
#include "platform/desktop/window_handle.h"
#include "platform/desktop/window_placement.h"
#include "repository/field_text.h"
#include "resources/resource_names.h"
#include "runtime/error_codes.h"
#include "runtime/error_state.h"
#include "store/operations.h"
#include "store/table_view.h"
#include "ui/memory_list.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace vellico::app {
namespace {

using namespace CaptureControl;

using ui::Event;

constexpr int kInsertFailedWarning = 14;
constexpr int kRecordRetrievalWarning = 35;
constexpr int kViewOpenWarning = 36;
constexpr std::size_t kAddressLength = 1500;

// One line of the folder list.
struct FileDropEntry {
  runtime::String<20> folder;  // a copy of FOL:FOLDER
};

int lastError() {
  return runtime::errorState().code();
}

testing::ProgramEnd& abortHook() {
  static testing::ProgramEnd hook;
  return hook;
}

ui::TextVariable bookmarkField(data::FieldSpan span) {
  return ui::TextVariable::fixed(data::bookmarkRecord.data() + span.offset, span.width);
}

// "Already in <folder>: <title>" when a bookmark with the same address is
// kept (the first one, in record order), else empty. Reads the bookmark
// table, opening it for the look when no one has it open; VEL:RECORD is
// left as it was.
std::string keptAddressNote(std::string_view address) {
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

ui::WindowDescription captureWindowDescription(const ui::MemoryList<FileDropEntry>& fileDrop,
                                               const std::string& keptNote) {
  ui::WindowDescription description;
  description.title = "Vellico";
  description.icon = resources::kProgramIcon;
  description.width = 253;
  // A kept address is said on a line of its own below the buttons.
  description.height = keptNote.empty() ? 109 : 121;
  description.frame = {
      .system_menu = true, .minimize = true, .maximize = false, .resizable = false};
  description.always_on_top = true;
  description.controls = {
      ui::fixedText(kString1, "Title for New Bookmark", 42, 3),
      ui::fixedText(kString3, "Folders", 188, 3),
      ui::entry(kTitle, bookmarkField(data::kVelTitle), 35, 7, 12),
      ui::dropList(kFolderList,
                   ui::bindList(fileDrop,
                                [](const FileDropEntry& entry) {
                                  return ui::ListRow{.text = std::string(entry.folder.trimmed())};
                                }),
                   ui::TextVariable::fixed(data::folderRecord.data() + data::kFolFolder.offset,
                                           data::kFolFolder.width),
                   5, 154, 12, 92, 12)
          .column(80)
          .headed("Folder")
          .showing(20),
      ui::fixedText(kString2, "Notes", 70, 25),
      ui::button(kNewFolder, "Create New Folder", 155, 30, 92, 12),
      ui::textBox(kNotes, bookmarkField(data::kVelNotes), 7, 34, 144, 54),
      ui::entry(kPutInFolder, ui::TextVariable::fixed(globals().putInFolder.bytes().data(), 20), 20,
                154, 46, 92, 12)
          .hide(),
      ui::image(kLogo, resources::kMakerLogo, 179, 69),
      ui::button(kAdd, "Add BookMark", 7, 91),
      ui::button(kSkip, "Skip", 120, 91),
  };
  if (!keptNote.empty()) {
    description.controls.push_back(ui::fixedText(kKeptNote, keptNote, 7, 107, 239, 10));
  }
  return description;
}

// The procedure's locals and routines.
class CaptureWindow {
 public:
  explicit CaptureWindow(std::string_view address)
      : address_(address),
        keptNote_(keptAddressNote(address)),
        window_(captureWindowDescription(fileDrop_, keptNote_)) {}

  CaptureEnd run();

 private:
  void handleEvent();
  void fillList();  // the folder list from the folder table
  bool addBookmark();
  void createFolder();

  // The copied text the window was opened for. The clipboard may hold
  // another by the time the user decides: another copy of the program may
  // have filed and emptied it, or the user copied something new.
  const std::string address_;
  const std::string keptNote_;              // "Already in ...", or empty
  ui::MemoryList<FileDropEntry> fileDrop_;  // the folder list's lines
  ui::Window window_;
  ProcedureFrame frame_;
  std::uint8_t count_ = 0;  // COUNT: 1 while a new folder is being named
  CaptureEnd end_ = CaptureEnd::Closed;
};

CaptureEnd CaptureWindow::run() {
  GlobalState& g = globals();
  // A bookmark without an address is never stored.
  if (runtime::trimTrailingBlanks(address_).empty()) return CaptureEnd::Closed;
  frame_.takeRequest();
  data::velTitle() = "";
  data::velNotes() = "";
  g.putInFolder = "";
  frame_.useTable(data::folderTable, g.folderUsed);
  frame_.useTable(data::bookmarkTable, g.bookmarkUsed);

  frame_.open(window_);
  window_.select(kTitle);
  platform::SetWindowPos(platform::windowHandle(window_.handle()), platform::HWND_TOPMOST, 0, 0, 0,
                         0, platform::SWP_NOSIZE | platform::SWP_NOMOVE);
  frame_.run(window_, {
                          .opening = [this] { fillList(); },
                          // The focus passes on from the heading to the title entry.
                          .opened = [this] { window_.select(kString1); },
                          .own = [this] { handleEvent(); },
                      });
  frame_.finish(window_);
  return end_;
}

void CaptureWindow::handleEvent() {
  GlobalState& g = globals();
  if (window_.field() == kFolderList && window_.event() == Event::Accepted) {
    FileDropEntry chosen;
    if (fileDrop_.get(window_.entry(), chosen)) g.putInFolder = chosen.folder.text();
  }
  switch (window_.accepted()) {
    case kNewFolder:
      count_ = 1;
      // The new name starts empty, not as the folder the list shows.
      g.putInFolder = "";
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

void CaptureWindow::fillList() {
  fileDrop_.clear();
  store::SetKey(data::folKeyFolder);
  store::TableView view(data::folderTable, &data::folKeyFolder);
  view.setFilter("");
  // Without the view the folders are still read in key order, unfiltered.
  if (view.open() != 0) data::standardWarning(kViewOpenWarning);
  for (;;) {
    std::int32_t error = 0;
    if (view.isOpen()) {
      error = view.next();
    } else {
      store::Next(data::folderTable);
      error = lastError();
    }
    if (error == ErrorCode::kRecordNotAvailable) break;
    if (error != 0) {
      data::standardWarning(kRecordRetrievalWarning, "Folder");
      window_.postClose();
      return;
    }
    fileDrop_.add(FileDropEntry{runtime::String<20>(data::folFolder().text())});
  }
  view.close();
  if (fileDrop_.empty()) {
    data::folFolder() = "";
    return;
  }
  if (data::folFolder().trimmed().empty()) return;
  for (std::size_t n = 1; n <= fileDrop_.count(); ++n) {
    if (runtime::compareText(fileDrop_.at(n).folder.text(), data::folFolder().text()) == 0) {
      window_.select(kFolderList, n);
      // What the user sees selected is what is stored.
      globals().putInFolder = fileDrop_.at(n).folder.text();
      return;
    }
  }
}

void CaptureWindow::createFolder() {
  data::folFolder() = globals().putInFolder.text();
  store::Add(data::folderTable);
  if (lastError() != 0) {
    const std::string text(runtime::trimTrailingBlanks(runtime::errorState().message()));
    if (ui::message(text, "Stop", ui::MessageIcon::Stop, ui::kButtonAbort | ui::kButtonIgnore,
                    ui::kButtonAbort) == ui::kButtonAbort) {
      if (const testing::ProgramEnd& hook = abortHook()) {
        hook();
      } else {
        std::exit(0);
      }
    }
  }
  count_ = 0;
}

// Stores the bookmark; true when it was stored.
bool CaptureWindow::addBookmark() {
  GlobalState& g = globals();
  if (count_ == 1) createFolder();
  // The clipboard's characters that 1252 cannot hold come as references;
  // the address is stored in the ASCII form that opens the same page.
  data::velAddress() = platform::cutStoredAddress(
      platform::encodeAddress(platform::decodeFieldText(address_)), kAddressLength);
  data::velFolder() = g.putInFolder.text();
  store::Add(data::bookmarkTable);
  if (lastError() != 0) {
    // Nothing was stored: the address stays on the clipboard and the window
    // stays open, so the user can try again or skip it.
    data::standardWarning(kInsertFailedWarning);
    return false;
  }
  g.wave = resources::kDropSound;
  platform::sndPlaySoundA(g.wave.c_str(), platform::SND_SYNC);
  return true;
}

}  // namespace

CaptureEnd openCaptureWindow(std::string_view address) {
  return CaptureWindow(address).run();
}

namespace testing {
ProgramEnd setCaptureAbortHook(ProgramEnd hook) {
  return std::exchange(abortHook(), std::move(hook));
}
}  // namespace testing

}  // namespace vellico::app
