/*
 * Turns the argument list into one call of a command. The first argument picks the command; the
 * rest are sorted into options and operands, and the operand count is checked before any file is
 * touched. The owner text is fetched last, from the owner file or the environment, so a usage
 * error is reported without reading either. Whatever the chosen command returns becomes the exit
 * code.
 */
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tools/vstore/commands.h"

namespace vellico::tools::vstore {

const char* const kUsage =
    "usage: vstore info [--json] [--owner-file OWNER] FILE\n"
    "       vstore dump [--json] [--owner-file OWNER] FILE [TABLE]\n"
    "       vstore check [--owner-file OWNER] FILE\n"
    "       vstore --help\n"
    "\n"
    "Looks into a data file without changing it; the program may run meanwhile.\n"
    "  info   header fields, size classes in use, page and record counts, tables\n"
    "  dump   each table's stored definition and its records, one per line\n"
    "  check  the whole-file invariant check and the tables' own rules\n"
    "  --json         info and dump as one JSON document\n"
    "  --owner-file   read an enciphered file with the owner text held in the\n"
    "                 file OWNER (one line); else the environment variable\n"
    "                 VSTORE_OWNER gives it\n"
    "\n"
    "Exit codes: 0 done (check: sound), 1 findings (info, dump: the file is\n"
    "damaged), 2 the file cannot be read, or a usage error.\n";

namespace {

int usageError(const std::string& message, std::ostream& err) {
  err << "vstore: " << message << "\n"
      << "Try 'vstore --help'.\n";
  return ExitCode::kUnreadable;
}

// The owner text held in `path`: its bytes without the line end that ends
// them. False when the file cannot be read.
bool readOwnerFile(const std::string& path, std::string& owner) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  owner.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  // At most one line end goes, the LF first and then a CR before it: "abc\r\n" gives "abc", while
  // "abc\n\n" keeps one "\n". Blanks stay, as they may belong to the text.
  if (!owner.empty() && owner.back() == '\n') owner.pop_back();
  if (!owner.empty() && owner.back() == '\r') owner.pop_back();
  return true;
}

}  // namespace

int runCommandLine(const std::vector<std::string>& arguments, std::ostream& out,
                   std::ostream& err) {
  if (arguments.empty()) return usageError("no command given", err);
  const std::string& command = arguments[0];
  if (command == "--help" || command == "-h" || command == "help") {
    out << kUsage;
    return ExitCode::kSound;
  }
  if (command != "info" && command != "dump" && command != "check") {
    return usageError("unknown command '" + command + "'", err);
  }
  ReadOptions options;
  std::string ownerFile;
  bool optionsEnded = false;
  std::vector<std::string> operands;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // Only the first "--" is swallowed. After it each argument is an operand, so "dump -- --json"
    // reads a file named --json.
    if (!optionsEnded && a == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && (a == "--help" || a == "-h")) {
      out << kUsage;
      return ExitCode::kSound;
    } else if (!optionsEnded && a == "--json" && command != "check") {
      options.json = true;
    } else if (!optionsEnded && a == "--owner-file") {
      if (i + 1 == arguments.size()) return usageError("--owner-file: no file given", err);
      // Takes the next argument unexamined, even one that starts with a dash, and steps past it.
      // When the option is repeated, the last file wins.
      ownerFile = arguments[++i];
    } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
      return usageError("unknown option '" + a + "' for " + command, err);
    } else {
      operands.push_back(a);
    }
  }
  const std::size_t most = command == "dump" ? 2 : 1;
  if (operands.empty()) return usageError(command + ": no file given", err);
  if (operands.size() > most) return usageError(command + ": too many arguments", err);
  if (!ownerFile.empty()) {
    // An owner file that cannot be read ends the run; the environment is not tried in its place,
    // which could decipher with a different owner text.
    if (!readOwnerFile(ownerFile, options.owner)) {
      err << "vstore: " << ownerFile << ": the owner file cannot be read\n";
      return ExitCode::kUnreadable;
    }
  } else if (const char* owner = std::getenv(kOwnerVariable); owner != nullptr) {
    options.owner = owner;
  }
  if (command == "info") return infoCommand(operands[0], options, out, err);
  if (command == "check") return checkCommand(operands[0], options, out, err);
  // A missing table operand is passed as an empty name, which dumpCommand takes as every table.
  return dumpCommand(operands[0], operands.size() > 1 ? operands[1] : std::string(), options, out,
                     err);
}

}  // namespace vellico::tools::vstore
