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

// How a command reads its file.
struct ReadOptions {
  // The owner text of an enciphered file; empty for a plain one.
  std::string owner;
  // One JSON document instead of lines (info and dump).
  bool json = false;
};

int infoCommand(const std::string& path, const ReadOptions& options, std::ostream& out,
                std::ostream& err);
// `table` empty: every table of the file.
int dumpCommand(const std::string& path, const std::string& table, const ReadOptions& options,
                std::ostream& out, std::ostream& err);
int checkCommand(const std::string& path, const ReadOptions& options, std::ostream& out,
                 std::ostream& err);

// The environment variable that may hold the owner text.
inline constexpr const char* kOwnerVariable = "VSTORE_OWNER";

// The command line without the program's name. The owner text comes from
// the file named by --owner-file, else from VSTORE_OWNER, never from the
// command line itself (other users can read that).
int runCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

extern const char* const kUsage;

}  // namespace vellico::tools::vstore
