// A second process for the store's multi-process tests.
//
// It reads one command per line on stdin and answers each with one line on
// stdout: "ok", "ok <value>" or "err <number>". Tests start it through
// ChildProcess and step it against their own process in a fixed order.
//
//   ping                      -> ok pong
//   pid                       -> ok <process id>
//   exit <code>               ends the process with <code>, no answer
//   hang                      never answers (for kill tests)
//   open <path> <mode>        opens the file through the file layer (mode in hex)
//   lock <offset> <length> <wait>, unlock <offset> <length>   (offset in hex)
//   close                     closes the file
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "platform/file_system.h"
#include "tests/store/integrity/peer_commands.h"

namespace {

using vellico::testing::PeerCommand;

std::unique_ptr<vellico::platform::File> layerFile;

std::string answer(vellico::platform::FileError error) {
  return error == vellico::platform::FileError::kNone
             ? "ok"
             : "err " + std::to_string(vellico::platform::errorCodeOf(error));
}

std::string openFile(std::istringstream& in) {
  std::string path;
  std::uint32_t mode = 0;
  in >> path >> std::hex >> mode;
  vellico::platform::FileError error = vellico::platform::FileError::kNone;
  layerFile = vellico::platform::FileSystem::current().open(path, mode, &error);
  return answer(layerFile ? vellico::platform::FileError::kNone : error);
}

std::string lockRange(std::istringstream& in) {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  int wait = 0;
  in >> std::hex >> offset >> std::dec >> length >> wait;
  if (!layerFile) return "err -1";
  return answer(layerFile->lock(offset, length, wait != 0));
}

std::string unlockRange(std::istringstream& in) {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  in >> std::hex >> offset >> std::dec >> length;
  if (!layerFile) return "err -1";
  return answer(layerFile->unlock(offset, length));
}

}  // namespace

int main() {
  std::map<std::string, PeerCommand> commands = {
      {"ping", [](std::istringstream&) { return std::string("ok pong"); }},
      {"pid", [](std::istringstream&) { return "ok " + std::to_string(getpid()); }},
      {"exit",
       [](std::istringstream& in) -> std::string {
         int code = 0;
         in >> code;
         std::fflush(stdout);
         std::_Exit(code);
       }},
      {"hang",
       [](std::istringstream&) -> std::string {
         for (;;) pause();
       }},
      {"open", openFile},
      {"lock", lockRange},
      {"unlock", unlockRange},
      {"close",
       [](std::istringstream&) {
         layerFile.reset();
         return std::string("ok");
       }},
  };
  vellico::testing::addStoreCommands(commands);

  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string name;
    in >> name;
    const auto it = commands.find(name);
    const std::string reply = it == commands.end() ? "err unknown " + name : it->second(in);
    std::cout << reply << std::endl;
  }
  return 0;
}
