// Bookmark-shaped rows shared by both engines, so that each one stores the
// same texts: folders "Folder 0000".., bookmarks spread over the folders in
// a scattered order (as they are filed over time), with a title, an address
// and a line of notes.
#pragma once

#include <cstdint>
#include <string>

namespace vellico::bench {

struct Bookmark {
  std::string title;
  std::string folder;
  std::string address;
  std::string notes;
};

std::string folderName(int folder);
// Bookmark `index` of `count`, in folder (index * 7919) % folders: with
// `count` a multiple of `folders`, every folder gets the same number.
// REQUIRES: folders > 0.
Bookmark bookmarkAt(int index, int folders);

// A small deterministic generator (splitmix64) for lookups and choices.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  // REQUIRES: bound > 0.
  int below(int bound) { return static_cast<int>(next() % static_cast<std::uint64_t>(bound)); }

 private:
  std::uint64_t state_;
};

}  // namespace vellico::bench
