/*
 * Opens the repository for one command and turns its failures into that command's error. The
 * constructor puts its own hook in the store before opening, and the destructor restores the
 * earlier one after the repository is gone. Each form of loading runs through whileBusy, which
 * repeats an attempt while the files are busy and hands a final failure to check.
 */
#include "app/cli/command_line_repository.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "app/cli/command_line_error.h"

namespace vellico::app {
namespace {

// Keeps a message on one line: "a", line end, "b" becomes "a; b".
std::string utf8(const QString& text) {
  QString line = text;
  line.replace(QLatin1Char('\n'), QLatin1String("; "));
  return line.toUtf8().toStdString();
}

}  // namespace

CommandData::CommandData(std::string_view command, const std::filesystem::path& folder,
                         repository::OpenMode mode)
    : command_(command), where_(folder.string()) {
  // Tested before the hook is set, so this throw leaves nothing to undo.
  if (where_.empty()) throw CommandError("--data names no folder");
  // The store ends the process itself after this report.
  previousInternalError_ = store::setInternalErrorHook(
      [this](int /*line*/, const std::string& caption, const std::string& text) {
        // A damaged or held file is the user's to act on, and its text names
        // the file already; anything else is the store's own fault.
        if (caption == store::kDamagedDataFileCaption || caption == store::kHeldDataFileCaption) {
          std::fprintf(stderr, "vellico %s: %s\n", command_.c_str(), text.c_str());
        } else {
          std::fprintf(stderr, "vellico %s: %s: %s: %s\n", command_.c_str(), where_.c_str(),
                       caption.c_str(), text.c_str());
        }
      });
  auto opened = repository::BookmarkRepository::open(QString::fromStdString(where_), mode);
  if (!opened.ok()) {
    // A constructor that throws gets no destructor call, so the hook, which captures `this`, must
    // be taken out here before check throws.
    store::setInternalErrorHook(std::exchange(previousInternalError_, {}));
    check(opened.result);
  }
  repository_ = std::move(*opened.value);
}

CommandData::~CommandData() {
  // The repository goes first, so that a store error while it closes is still reported through
  // this object's hook.
  repository_.reset();
  store::setInternalErrorHook(std::exchange(previousInternalError_, {}));
}

void CommandData::check(const repository::Result& result) const {
  if (result.ok()) return;
  // A failure that names no place of its own is put down to the data folder.
  const std::string where = result.where.isEmpty() ? where_ : utf8(result.where);
  throw CommandError(where + ": " + utf8(result.message));
}

repository::Snapshot CommandData::load() {
  repository::Snapshot snapshot;
  std::vector<repository::Bookmark> bookmarks;
  load(
      [&](const repository::Snapshot& read, std::size_t count) {
        snapshot = read;
        bookmarks.reserve(count);
      },
      [&](repository::Bookmark& bookmark) { bookmarks.push_back(std::move(bookmark)); });
  // Collected apart and moved in last, because the assignment from `read` replaces the snapshot's
  // own list.
  snapshot.bookmarks = std::move(bookmarks);
  return snapshot;
}

void CommandData::load(
    const std::function<void(const repository::Snapshot&, std::size_t)>& foldersRead,
    const std::function<void(repository::Bookmark&)>& take) {
  whileBusy([&] { return repository_->load(foldersRead, take); });
}

void CommandData::loadFields(
    const std::function<void(const repository::Snapshot&, std::size_t)>& foldersRead,
    const std::function<void(const repository::BookmarkFields&)>& take) {
  whileBusy([&] { return repository_->loadFields(foldersRead, take); });
}

void CommandData::whileBusy(
    const std::function<repository::Outcome<repository::Snapshot>()>& load) {
  // A steady clock keeps the wait unaffected by changes to the system time. The deadline is looked
  // at only after a failed attempt, so at least one attempt is made, and the last may end later
  // than the limit.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(kReaderWaitSeconds);
  bool told = false;
  for (;;) {
    // A failure comes before anything is handed over, so a try again
    // starts afresh.
    const repository::Outcome<repository::Snapshot> loaded = load();
    if (loaded.ok()) return;
    // Waiting helps only against a busy file; another kind of failure is thrown at once, as is a
    // busy one past the deadline.
    if (loaded.result.kind != repository::FailureKind::kBusy ||
        std::chrono::steady_clock::now() >= giveUp) {
      check(loaded.result);
    }
    if (!told) {
      std::fprintf(stderr, "vellico %s: another Vellico process is writing; waiting up to %d s\n",
                   command_.c_str(), kReaderWaitSeconds);
      told = true;
    }
  }
}

}  // namespace vellico::app
