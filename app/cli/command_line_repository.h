// The repository opened for one command, and its failures as the command's
// one line: a CommandError naming the data folder or file. Readers (`list`,
// `search`, `export`) open read-only and never create anything; `add` and
// `import` open read and write and create what is missing.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "repository/bookmark_repository.h"
#include "store/internal_error.h"

namespace vellico::app {

class CommandData {
 public:
  // Throws CommandError.
  CommandData(std::string_view command, const std::filesystem::path& folder,
              repository::OpenMode mode);
  ~CommandData();
  CommandData(const CommandData&) = delete;
  CommandData& operator=(const CommandData&) = delete;

  repository::BookmarkRepository& repository() { return *repository_; }
  const std::string& where() const { return where_; }

  // The snapshot. While another process holds the files for writing, waits
  // up to 30 seconds, saying so once on standard error; then gives up.
  // Throws CommandError.
  repository::Snapshot load();
  // The same with the bookmarks handed over one at a time (see
  // BookmarkRepository::load): the snapshot given to `foldersRead` holds the
  // folders, and stays as it is until this returns.
  void load(const std::function<void(const repository::Snapshot&, std::size_t)>& foldersRead,
            const std::function<void(repository::Bookmark&)>& take);
  // The same with the bookmarks in the field rule's form (see
  // BookmarkRepository::loadFields).
  void loadFields(const std::function<void(const repository::Snapshot&, std::size_t)>& foldersRead,
                  const std::function<void(const repository::BookmarkFields&)>& take);

  // Throws the failure as the command's error, unless it is ok.
  void check(const repository::Result& result) const;

 private:
  // Runs `load` again while another process writes, as long as a reader
  // waits; throws its failure otherwise.
  void whileBusy(const std::function<repository::Outcome<repository::Snapshot>()>& load);

  std::string command_;
  std::string where_;
  store::InternalErrorHook previousInternalError_;
  std::unique_ptr<repository::BookmarkRepository> repository_;
};

// How long a reader waits for a writer before it gives up.
inline constexpr int kReaderWaitSeconds = 30;

}  // namespace vellico::app
