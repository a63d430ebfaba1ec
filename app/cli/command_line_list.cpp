// vellico list [--data DIR] [--folder F] [--json]
//
// One snapshot of the repository, read once, printed in the tree's order.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "app/cli/command_line_commands.h"
#include "app/cli/command_line_data_folder.h"
#include "app/cli/command_line_error.h"
#include "app/cli/command_line_folder_path.h"
#include "app/cli/command_line_output.h"
#include "app/cli/command_line_repository.h"
#include "app/cli/command_line_text.h"

namespace vellico::app {
namespace {

using repository::FolderId;
using repository::Snapshot;

// The folders `path` names: the one at that path from the top; failing that,
// for a single name, every folder of that name at any depth.
std::vector<FolderId> foldersAt(const Snapshot& snapshot, const QStringList& path) {
  if (isUnfiledPath(path)) return {repository::kNoFolder};
  std::vector<FolderId> found;
  for (const repository::Folder& folder : snapshot.folders) {
    const QStringList names = snapshot.path(folder.id);
    if (names.size() == path.size() && std::equal(names.begin(), names.end(), path.begin(),
                                                  [](const QString& a, const QString& b) {
                                                    return a.compare(b, Qt::CaseInsensitive) == 0;
                                                  })) {
      found.push_back(folder.id);
    }
  }
  if (!found.empty() || path.size() != 1) return found;
  for (const repository::Folder& folder : snapshot.folders)
    if (folder.name.compare(path.front(), Qt::CaseInsensitive) == 0) found.push_back(folder.id);
  return found;
}

}  // namespace

int runList(const CommandOptions& options) {
  std::optional<QStringList> path;
  if (options.folder) path = folderPathOf("--folder", argumentText("--folder", *options.folder));
  CommandData data("list", dataFolderOf(options.data), repository::OpenMode::kReadOnly);
  BookmarkPrinter printer(stdout, options.json);
  // Each bookmark is printed as it comes and not kept.
  Snapshot folders;
  std::optional<std::vector<FolderId>> wanted;  // none: every folder
  data.load(
      [&](const Snapshot& read, std::size_t) {
        folders = read;
        if (path) wanted = foldersAt(folders, *path);
      },
      [&](repository::Bookmark& bookmark) {
        if (!wanted || std::find(wanted->begin(), wanted->end(), bookmark.folder) != wanted->end())
          printer.print(folders, bookmark);
      });
  if (wanted && wanted->empty())
    throw CommandError(data.where() + ": no folder '" + *options.folder + "'");
  if (!printer.finish())
    throw CommandError(std::string("standard output: ") + std::strerror(errno));
  return kCommandDone;
}

}  // namespace vellico::app
