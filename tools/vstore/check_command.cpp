/*
 * Runs the file check on one path and prints its findings line by line, then a verdict, and hands
 * on the check's own exit code.
 */
#include "tools/vstore/commands.h"
#include "tools/vstore/table_check.h"

namespace vellico::tools::vstore {

int checkCommand(const std::string& path, const ReadOptions& options, std::ostream& out,
                 std::ostream& err) {
  CheckOptions checkOptions;
  checkOptions.owner = options.owner;
  const FileCheck check = checkDataFile(path, checkOptions);
  // Tested before the findings are counted: with an empty list, an unreadable file would be
  // printed as sound.
  if (check.exitCode == ExitCode::kUnreadable) {
    err << "vstore: " << path << ": " << check.unreadable << "\n";
    return check.exitCode;
  }
  for (const std::string& finding : check.findings) out << path << ": " << finding << "\n";
  if (check.findings.empty()) {
    out << path << ": sound\n";
  } else {
    out << path << ": " << check.findings.size()
        << (check.findings.size() == 1 ? " finding\n" : " findings\n");
  }
  return check.exitCode;
}

}  // namespace vellico::tools::vstore
