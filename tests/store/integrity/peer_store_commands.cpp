// The peer's store commands: one open data file, records by text key.
//
//   store-open <path> <mode> [reader slot]  -> ok | err <n>   (mode in hex)
//   begin | end-writing                      beginWriting / endWriting
//   put <key> <data>, del <key>              change records (writer mode)
//   get <key>                                -> ok <data> | ok <none>
//   count                                    -> ok <records>
//   touch                                    starts an operation and keeps its lock
//   commit                                   -> ok | err <n>   (endOperation)
//   slot                                     -> ok <reader slot in use>
//   series <first> <count> <per commit>      puts "s<number>" records, committing
//                                            every <per commit>; answers "ok <n>"
//                                            after each commit
//   store-close                              -> ok | err <n>
#include <cstdio>
#include <iostream>
#include <memory>

#include "store/page/btree.h"
#include "store/file/store_file.h"
#include "tests/store/integrity/peer_commands.h"

namespace vellico::testing {

namespace {

std::unique_ptr<store::StoreFile> storeFile;

std::string answer(int error) {
  return error == 0 ? "ok" : "err " + std::to_string(error);
}

std::vector<std::uint8_t> bytesOf(const std::string& text) {
  return {text.begin(), text.end()};
}

std::string seriesKey(long number) {
  char key[32];
  std::snprintf(key, sizeof key, "s%07ld", number);
  return key;
}

std::string open(std::istringstream& in) {
  std::string path;
  std::uint32_t mode = 0;
  long slot = -1;
  in >> path >> std::hex >> mode >> std::dec >> slot;
  storeFile = slot >= 0 ? std::make_unique<store::StoreFile>(static_cast<std::uint32_t>(slot))
                        : std::make_unique<store::StoreFile>();
  const int error = storeFile->open(path, mode);
  if (error == 0) storeFile->endOperation();
  return answer(error);
}

std::string put(std::istringstream& in) {
  std::string key, data;
  in >> key >> data;
  store::BTree(*storeFile).insert(store::RecordNode::make(bytesOf(key), bytesOf(data)));
  return "ok";
}

std::string del(std::istringstream& in) {
  std::string key;
  in >> key;
  store::BTree tree(*storeFile);
  store::RecordNode* record = tree.find(bytesOf(key));
  if (record == nullptr) return "err none";
  tree.remove(record);
  return "ok";
}

std::string get(std::istringstream& in) {
  std::string key;
  in >> key;
  const store::RecordNode* record = store::BTree(*storeFile).find(bytesOf(key));
  if (record == nullptr) return "ok <none>";
  return "ok " + std::string(record->data().begin(), record->data().end());
}

std::string count(std::istringstream&) {
  store::BTree tree(*storeFile);
  long n = 0;
  const store::RecordNode* record = tree.find({});
  if (record == nullptr) return "ok 0";
  store::RecordPtr position = record->copyKey();
  while (const store::RecordNode* next = tree.findAfter(*position)) {
    ++n;
    position = next->copyKey();
  }
  return "ok " + std::to_string(n);
}

// Commits in a loop without waiting for the test, so that a kill can land
// anywhere in a commit.
std::string series(std::istringstream& in) {
  long first = 0, total = 0, perCommit = 1;
  in >> first >> total >> perCommit;
  const std::vector<std::uint8_t> data(300, 'x');
  for (long n = first; n < first + total; ++n) {
    store::BTree(*storeFile).insert(store::RecordNode::make(bytesOf(seriesKey(n)), data));
    if ((n - first + 1) % perCommit == 0) {
      const int error = storeFile->endOperation();
      if (error != 0) return answer(error);
      std::cout << "ok " << n + 1 << std::endl;
    }
  }
  return "ok done";
}

}  // namespace

void addStoreCommands(std::map<std::string, PeerCommand>& commands) {
  commands["store-open"] = open;
  commands["begin"] = [](std::istringstream&) {
    storeFile->beginWriting();
    return std::string("ok");
  };
  commands["end-writing"] = [](std::istringstream&) {
    storeFile->endWriting();
    return std::string("ok");
  };
  commands["put"] = put;
  commands["del"] = del;
  commands["get"] = get;
  commands["count"] = count;
  commands["touch"] = [](std::istringstream&) {
    store::BTree(*storeFile).find({});
    return std::string("ok");
  };
  commands["commit"] = [](std::istringstream&) { return answer(storeFile->endOperation()); };
  commands["slot"] = [](std::istringstream&) {
    return "ok " + std::to_string(storeFile->osFile().readerSlot());
  };
  commands["series"] = series;
  commands["store-close"] = [](std::istringstream&) {
    const int error = storeFile->close();
    storeFile.reset();
    return answer(error);
  };
}

}  // namespace vellico::testing
