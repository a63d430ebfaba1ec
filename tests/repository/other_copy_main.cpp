// Another copy of the program for the tests: opens the data folder given,
// adds one bookmark through the repository and ends.
//
//   repository_other_copy FOLDER TITLE ADDRESS [FOLDER/PATH]
#include <cstdio>

#include "repository/bookmark_repository.h"

int main(int argc, char** argv) {
  using namespace vellico::repository;
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr, "usage: repository_other_copy FOLDER TITLE ADDRESS [PATH]\n");
    return 2;
  }
  auto opened =
      BookmarkRepository::open(QString::fromLocal8Bit(argv[1]), OpenMode::kReadWriteCreate);
  if (!opened.ok()) {
    std::fprintf(stderr, "%s\n", opened.result.message.toLocal8Bit().constData());
    return 1;
  }
  Bookmark bookmark;
  bookmark.title = QString::fromUtf8(argv[2]);
  bookmark.address = QString::fromUtf8(argv[3]);
  const QStringList path =
      argc == 5 ? QString::fromUtf8(argv[4]).split(QLatin1Char('/')) : QStringList();
  const Outcome<BookmarkId> added = (*opened.value)->addBookmark(bookmark, path);
  if (!added.ok()) {
    std::fprintf(stderr, "%s\n", added.result.message.toLocal8Bit().constData());
    return 1;
  }
  std::printf("%u\n", *added.value);
  return 0;
}
