// The commands of the vstore tool, callable in-process. Each writes its
// normal output to `out`, its complaints to `err`, and returns the exit code.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vellico::tools::vstore {

namespace ExitCode {
inline constexpr int kSound = 0;
inline constexpr int kFindings = 1;    // check: findings; info and dump: a damaged file
inline constexpr int kUnreadable = 2;  // missing, not a data file, unreadable; usage errors
}  // namespace ExitCode

int infoCommand(const std::string& path, std::ostream& out, std::ostream& err);
// `table` empty: every table of the file.
int dumpCommand(const std::string& path, const std::string& table, bool json, std::ostream& out,
                std::ostream& err);
int checkCommand(const std::string& path, std::ostream& out, std::ostream& err);

// The command line without the program's name.
int runCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

extern const char* const kUsage;

}  // namespace vellico::tools::vstore
