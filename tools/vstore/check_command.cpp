#include "tools/vstore/commands.h"
#include "tools/vstore/table_check.h"

namespace vellico::tools::vstore {

int checkCommand(const std::string& path, std::ostream& out, std::ostream& err) {
  const FileCheck check = checkDataFile(path);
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
