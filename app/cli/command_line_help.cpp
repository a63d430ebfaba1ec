#include "app/cli/command_line_help.h"

namespace vellico::app {
namespace {

constexpr std::string_view kImportHelp =
    "Usage: vellico import [--data DIR] FILE\n"
    "\n"
    "Brings in the bookmarks of FILE: a bookmark HTML file as every browser exports,\n"
    "a Firefox JSON backup or a Chromium 'Bookmarks' file (found from the content).\n"
    "Each bookmark goes to the folder that directly holds it; bookmarks outside any\n"
    "folder go to \"Unfiled\". A bookmark whose address is already in its folder is\n"
    "skipped, so importing a file again adds nothing. The import is all or nothing: a\n"
    "damaged or foreign file is refused and nothing is written. A missing data folder\n"
    "is created. On a terminal a progress line shows on standard error; at the end\n"
    "the counts are printed. FILE - reads standard input.\n"
    "\n"
    "Options:\n"
    "  --data DIR   the folder that holds FOLDER.VDB and VELLIC.VDB\n"
    "               (default: $XDG_DATA_HOME/vellico, else ~/.local/share/vellico)\n"
    "  --help       show this text and end\n"
    "\n"
    "Exit status: 0 done, 2 an error (one line on standard error says what and where).\n";

constexpr std::string_view kExportHelp =
    "Usage: vellico export [--data DIR] FILE\n"
    "\n"
    "Writes every folder and bookmark to FILE as a bookmark HTML file in UTF-8, which\n"
    "Firefox, Chromium and Vellico itself import. FILE is replaced if it exists;\n"
    "FILE - writes to standard output (and the counts to standard error).\n"
    "\n"
    "Options:\n"
    "  --data DIR   the folder that holds FOLDER.VDB and VELLIC.VDB\n"
    "               (default: $XDG_DATA_HOME/vellico, else ~/.local/share/vellico)\n"
    "  --help       show this text and end\n"
    "\n"
    "Exit status: 0 done, 2 an error (one line on standard error says what and where).\n";

constexpr std::string_view kAddHelp =
    "Usage: vellico add [--data DIR] [--title T] [--folder F] [--notes N] [--no-fetch]\n"
    "                   ADDRESS\n"
    "\n"
    "Adds one bookmark. The folder is made when there is none of that name (letter\n"
    "case aside); without --folder the bookmark goes to \"Unfiled\". Without --title\n"
    "the title is the page's own, fetched from an http or https address (at most 3\n"
    "seconds, no cookies), else the address. A title longer than 35 characters, a folder\n"
    "name longer than 20 and notes longer than 5000 are cut, and a line on standard\n"
    "error says so; an address longer than 1500 characters is refused. Characters\n"
    "outside Windows-1252 are kept: in titles, folder names and notes as &#xHHHH;,\n"
    "in the address in its ASCII form. A missing data folder is created.\n"
    "\n"
    "Options:\n"
    "  --data DIR   the folder that holds FOLDER.VDB and VELLIC.VDB\n"
    "               (default: $XDG_DATA_HOME/vellico, else ~/.local/share/vellico)\n"
    "  --title T    the bookmark's title\n"
    "  --folder F   the folder to put it in\n"
    "  --notes N    its notes\n"
    "  --no-fetch   do not fetch the page's title\n"
    "  --help       show this text and end\n"
    "\n"
    "Exit status: 0 done, 2 an error (one line on standard error says what and where).\n";

constexpr std::string_view kListHelp =
    "Usage: vellico list [--data DIR] [--folder F] [--json]\n"
    "\n"
    "Prints the bookmarks, folder by folder in the order of the tree, one a line:\n"
    "folder, title and address separated by tabs (control characters shown as\n"
    "blanks). With --json prints one JSON array of objects with the keys \"folder\",\n"
    "\"title\", \"address\" and \"notes\", texts in UTF-8.\n"
    "\n"
    "Options:\n"
    "  --data DIR   the folder that holds FOLDER.VDB and VELLIC.VDB\n"
    "               (default: $XDG_DATA_HOME/vellico, else ~/.local/share/vellico)\n"
    "  --folder F   only the bookmarks of folder F (letter case aside)\n"
    "  --json       print JSON\n"
    "  --help       show this text and end\n"
    "\n"
    "Exit status: 0 done, 2 an error (one line on standard error says what and where).\n";

constexpr std::string_view kSearchHelp =
    "Usage: vellico search [--data DIR] [--json] WORD...\n"
    "\n"
    "Prints the bookmarks that the program's find shows for the words: a bookmark\n"
    "matches when every WORD is in its title, address, notes or folder name, letter\n"
    "case aside. Output as for 'vellico list'.\n"
    "\n"
    "Options:\n"
    "  --data DIR   the folder that holds FOLDER.VDB and VELLIC.VDB\n"
    "               (default: $XDG_DATA_HOME/vellico, else ~/.local/share/vellico)\n"
    "  --json       print JSON\n"
    "  --help       show this text and end\n"
    "\n"
    "Exit status: 0 found, 1 found nothing, 2 an error (one line on standard error\n"
    "says what and where).\n";

constexpr std::string_view kSummary =
    "Commands (answered on the terminal, beside a running Vellico):\n"
    "  vellico import [--data DIR] FILE\n"
    "  vellico export [--data DIR] FILE\n"
    "  vellico add    [--data DIR] [--title T] [--folder F] [--notes N] [--no-fetch]\n"
    "                 ADDRESS\n"
    "  vellico list   [--data DIR] [--folder F] [--json]\n"
    "  vellico search [--data DIR] [--json] WORD...\n"
    "'vellico COMMAND --help' tells more.\n";

}  // namespace

std::string_view commandHelp(Command command) {
  switch (command) {
    case Command::kImport:
      return kImportHelp;
    case Command::kExport:
      return kExportHelp;
    case Command::kAdd:
      return kAddHelp;
    case Command::kList:
      return kListHelp;
    case Command::kSearch:
      return kSearchHelp;
  }
  return kListHelp;
}

std::string_view commandSummary() {
  return kSummary;
}

}  // namespace vellico::app
