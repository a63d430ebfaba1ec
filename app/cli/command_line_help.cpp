/*
 * Holds the help text of each command and a summary of them all as constants. commandHelp() picks
 * a text by command, and runCommandLine() prints it as it stands. The texts repeat by hand what
 * other code decides, such as option names, the default folder and exit statuses, so a change
 * there has to be made here too.
 */
#include "app/cli/command_line_help.h"

namespace vellico::app {
namespace {

// The options mirror the import entry in commandRules(), except --help, which parseCommand() looks
// for before it matches any option against that table. The default folder is the one
// defaultDataFolder() builds, where an empty or relative XDG_DATA_HOME counts as unset.
constexpr std::string_view kImportHelp =
    "Usage: vellico import [--data DIR] FILE\n"
    "\n"
    "Brings in the bookmarks of FILE: a bookmark HTML file as every browser exports,\n"
    "a Firefox JSON backup or a Chromium 'Bookmarks' file (found from the content).\n"
    "Each bookmark goes to the folder that directly holds it; bookmarks outside any\n"
    "folder are Unfiled. Texts are kept whole. A bookmark whose address is already\n"
    "in its folder is skipped, so importing a file again adds nothing. The import is\n"
    "all or nothing: a\n"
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

// "FILE -" works because parseCommand() takes a lone dash as an operand, not an option;
// runExport() then writes the HTML to standard output without a progress line.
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

// The 1500 is written out here, while runAdd() takes its limit from data::kVelAddress.width, so
// the two must change together. A --title that is given but empty still stops the fetch. Tags are
// trimmed and empty ones dropped: "a, ,b" gives a and b. The doubled backslash in the literal
// prints as one.
constexpr std::string_view kAddHelp =
    "Usage: vellico add [--data DIR] [--title T] [--folder A/B/C] [--tags T,U]\n"
    "                   [--notes N] [--no-fetch] ADDRESS\n"
    "\n"
    "Adds one bookmark. The folders of the path that are missing are made (names\n"
    "compared with letter case aside; a \"/\" inside a name is written \"\\/\");\n"
    "without --folder, or with --folder Unfiled, the bookmark has no folder.\n"
    "Without --title the title is the page's own, fetched from an http or https\n"
    "address (at most 3 seconds, no cookies), else the address. Every text is kept\n"
    "whole; an\n"
    "address longer than 1500 characters once stored is refused. Addresses\n"
    "outside Windows-1252 are stored in their ASCII form. A missing data folder is\n"
    "created.\n"
    "\n"
    "Options:\n"
    "  --data DIR   the folder that holds FOLDER.VDB and VELLIC.VDB\n"
    "               (default: $XDG_DATA_HOME/vellico, else ~/.local/share/vellico)\n"
    "  --title T    the bookmark's title\n"
    "  --folder A/B/C  the folder to put it in, outermost first\n"
    "  --tags T,U   its tags, separated by commas\n"
    "  --notes N    its notes\n"
    "  --no-fetch   do not fetch the page's title\n"
    "  --help       show this text and end\n"
    "\n"
    "Exit status: 0 done, 2 an error (one line on standard error says what and where).\n";

// --folder is matched as a path from the top first; a single name not found there is then looked
// for at any depth, so Paris can list several folders. Bookmarks in subfolders are not included. A
// path that matches no folder is an error with status 2, not an empty list.
constexpr std::string_view kListHelp =
    "Usage: vellico list [--data DIR] [--folder A/B/C] [--json]\n"
    "\n"
    "Prints the bookmarks, folder by folder in the order of the tree, one a line:\n"
    "the folder's path (whole names joined by \" / \", or \"Unfiled\"), the whole\n"
    "title and the address separated by tabs (control characters shown as blanks).\n"
    "With --json prints one JSON array of objects with the keys \"folder\", \"title\",\n"
    "\"address\", \"notes\", \"path\" (the folder names, outermost first), \"tags\" and\n"
    "\"added\" (ISO 8601), texts in UTF-8. Waits up to 30 s while another Vellico\n"
    "process is writing.\n"
    "\n"
    "Options:\n"
    "  --data DIR   the folder that holds FOLDER.VDB and VELLIC.VDB\n"
    "               (default: $XDG_DATA_HOME/vellico, else ~/.local/share/vellico)\n"
    "  --folder A/B/C  only the bookmarks of that folder (letter case aside)\n"
    "  --json       print JSON\n"
    "  --help       show this text and end\n"
    "\n"
    "Exit status: 0 done, 2 an error (one line on standard error says what and where).\n";

// The only text here with a status 1, kCommandFoundNothing, so a script can tell no match from a
// failure. WORD has no upper limit in commandRules().
constexpr std::string_view kSearchHelp =
    "Usage: vellico search [--data DIR] [--json] WORD...\n"
    "\n"
    "Prints the bookmarks that the program's find shows for the words: a bookmark\n"
    "matches when every WORD is in its title, address, notes or the name of a folder\n"
    "on its path, letter case aside. Output as for 'vellico list'.\n"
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
    "  vellico add    [--data DIR] [--title T] [--folder A/B/C] [--tags T,U]\n"
    "                 [--notes N] [--no-fetch] ADDRESS\n"
    "  vellico list   [--data DIR] [--folder A/B/C] [--json]\n"
    "  vellico search [--data DIR] [--json] WORD...\n"
    "'vellico COMMAND --help' tells more.\n";

}  // namespace

// The switch has no default, so a compiler with enum warnings on can point out a Command without a
// text; the return after it serves only values outside the cases.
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
