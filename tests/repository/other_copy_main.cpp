// Another copy of the program for the tests: opens the data folder given,
// adds bookmarks through the repository, one commit each, and ends.
//
//   repository_other_copy FOLDER TITLE ADDRESS [FOLDER/PATH [COUNT]]
//
// With COUNT, the Nth bookmark's title and address end in " N" and "/N";
// an empty path is Unfiled.
#include <cstdio>
#include <cstdlib>

#include "repository/bookmark_repository.h"

int main(int argc, char** argv) {
  using namespace vellico::repository;
  if (argc < 4 || argc > 6) {
    std::fprintf(stderr, "usage: repository_other_copy FOLDER TITLE ADDRESS [PATH [COUNT]]\n");
    return 2;
  }
  auto opened =
      BookmarkRepository::open(QString::fromLocal8Bit(argv[1]), OpenMode::kReadWriteCreate);
  if (!opened.ok()) {
    std::fprintf(stderr, "%s\n", opened.result.message.toLocal8Bit().constData());
    return 1;
  }
  const QStringList path = argc >= 5 && argv[4][0] != 0
                               ? QString::fromUtf8(argv[4]).split(QLatin1Char('/'))
                               : QStringList();
  const int count = argc == 6 ? std::atoi(argv[5]) : 1;
  for (int n = 1; n <= count; ++n) {
    Bookmark bookmark;
    bookmark.title = QString::fromUtf8(argv[2]);
    bookmark.address = QString::fromUtf8(argv[3]);
    if (argc == 6) {
      bookmark.title += QStringLiteral(" %1").arg(n);
      bookmark.address += QStringLiteral("/%1").arg(n);
    }
    // Busy while other copies write: tried again, as a person would.
    Outcome<BookmarkId> added;
    for (int tries = 0; tries < 30; ++tries) {
      added = (*opened.value)->addBookmark(bookmark, path);
      if (added.result.kind != FailureKind::kBusy) break;
    }
    if (!added.ok()) {
      std::fprintf(stderr, "%s\n", added.result.message.toLocal8Bit().constData());
      return 1;
    }
  }
  return 0;
}
