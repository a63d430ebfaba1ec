#include "tools/vstore/commands.h"

namespace vellico::tools::vstore {

const char* const kUsage =
    "usage: vstore info FILE\n"
    "       vstore dump [--json] FILE [TABLE]\n"
    "       vstore check FILE\n"
    "       vstore --help\n"
    "\n"
    "Looks into a data file without changing it; the program may run meanwhile.\n"
    "  info   header fields, size classes in use, page and record counts, tables\n"
    "  dump   each table's stored definition and its records, one per line;\n"
    "         --json gives the same as one JSON document\n"
    "  check  the whole-file invariant check and the tables' own rules\n"
    "\n"
    "Exit codes: 0 done (check: sound), 1 findings (info, dump: the file is\n"
    "damaged), 2 the file cannot be read, or a usage error.\n";

namespace {

int usageError(const std::string& message, std::ostream& err) {
  err << "vstore: " << message << "\n"
      << "Try 'vstore --help'.\n";
  return ExitCode::kUnreadable;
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
  bool json = false;
  bool optionsEnded = false;
  std::vector<std::string> operands;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (!optionsEnded && a == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && (a == "--help" || a == "-h")) {
      out << kUsage;
      return ExitCode::kSound;
    } else if (!optionsEnded && a == "--json" && command == "dump") {
      json = true;
    } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
      return usageError("unknown option '" + a + "' for " + command, err);
    } else {
      operands.push_back(a);
    }
  }
  const std::size_t most = command == "dump" ? 2 : 1;
  if (operands.empty()) return usageError(command + ": no file given", err);
  if (operands.size() > most) return usageError(command + ": too many arguments", err);
  if (command == "info") return infoCommand(operands[0], out, err);
  if (command == "check") return checkCommand(operands[0], out, err);
  return dumpCommand(operands[0], operands.size() > 1 ? operands[1] : std::string(), json, out,
                     err);
}

}  // namespace vellico::tools::vstore
