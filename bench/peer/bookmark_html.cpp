/*
 * Writes the comparison's bookmarks as a nested HTML list, one folder after another. The rows come
 * from bookmarkAt by number, so the numbers are first sorted into their folders, and each row is
 * made again only when its folder is written.
 */
#include "bench/peer/bookmark_html.h"

#include <cstdio>
#include <vector>

#include "bench/comparison/bookmark_data.h"

namespace vellico::bench {
namespace {

// Works in one pass, so the entities it adds are not escaped again. Other bytes pass unchanged,
// which keeps UTF-8 whole.
std::string escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

bool writeBookmarkHtml(const std::string& path, int bookmarks, int folders) {
  // Bookmark i is in folder (i * 7919) % folders; gather each folder's.
  std::vector<std::vector<int>> byFolder(static_cast<std::size_t>(folders));
  for (int i = 0; i < bookmarks; ++i) {
    // With 1000 folders, bookmark 3 goes to 23757 % 1000 = 757. The product outgrows a 32-bit int
    // from i = 271182, hence long long.
    byFolder[static_cast<std::size_t>((static_cast<long long>(i) * 7919) % folders)].push_back(i);
  }
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) return false;
  std::fputs(
      "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" "
      "CONTENT=\"text/html; charset=UTF-8\">\n<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n"
      "<DL><p>\n",
      out);
  for (int f = 0; f < folders; ++f) {
    std::fprintf(out, "    <DT><H3 ADD_DATE=\"1700000000\">%s</H3>\n    <DL><p>\n",
                 escaped(folderName(f)).c_str());
    for (const int i : byFolder[static_cast<std::size_t>(f)]) {
      const Bookmark b = bookmarkAt(i, folders);
      std::fprintf(out,
                   "        <DT><A HREF=\"%s\" ADD_DATE=\"1700000000\">%s</A>\n        <DD>%s\n",
                   escaped(b.address).c_str(), escaped(b.title).c_str(), escaped(b.notes).c_str());
    }
    std::fputs("    </DL><p>\n", out);
  }
  std::fputs("</DL><p>\n", out);
  const bool written = std::ferror(out) == 0;
  // fclose comes first so that it runs even after a failed write; it can itself fail on flushing.
  return std::fclose(out) == 0 && written;
}

}  // namespace vellico::bench
