// The workloads on Vellico's table store, through the program's own
// declarations (FOLDER.VDB and VELLIC.VDB) and the operations it calls.
#pragma once

#include <string>

#include "bench/comparison/workload_engine.h"

namespace vellico::bench {

class StoreEngine final : public WorkloadEngine {
 public:
  // The data files live in `folder`, which becomes the current directory
  // whenever the tables are created or opened (the program names its files
  // relative to it).
  explicit StoreEngine(std::string folder) : folder_(std::move(folder)) {}
  ~StoreEngine() override { close(); }

  bool create() override;
  bool open() override;
  void close() override;
  bool bulkInsert(const std::vector<Bookmark>& bookmarks, int folders) override;
  int durableInserts(int first, int count, int folders) override;
  long scan() override;
  long scanInPass() override;
  long lookups(int count, int folders, std::uint64_t seed) override;
  bool snapshotLoad(Snapshot& snapshot) override;
  bool addBookmark(const Bookmark& bookmark) override;
  long countInFolder(const std::string& folder) override;
  bool probe(const std::string& folder) override;
  std::int64_t bytesOnDisk() const override;
  std::string lastError() const override { return error_; }

 private:
  bool failed(const char* what);

  std::string folder_;
  std::string error_;
  bool open_ = false;
};

}  // namespace vellico::bench
