/*
 * Derives every benchmark row from its index alone by hashing it, so repeated runs get identical
 * texts without a stored data set. Random feeds a stepped counter through the same hash.
 */
#include "bench/comparison/bookmark_data.h"

#include <array>
#include <cstdio>

namespace vellico::bench {
namespace {

constexpr std::array<const char*, 16> kWords = {
    "Recipes", "Linux",  "Kernel", "Garden",  "Travel", "Weather", "Music",   "Cycling",
    "News",    "Python", "Chess",  "Physics", "Maps",   "Photos",  "Banking", "Books"};

std::uint64_t mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

}  // namespace

std::uint64_t Random::next() {
  state_ += 0x9e3779b97f4a7c15ULL;
  return mix(state_);
}

std::string folderName(int folder) {
  char text[24];
  std::snprintf(text, sizeof text, "Folder %04d", folder);
  return text;
}

Bookmark bookmarkAt(int index, int folders) {
  // The 1 is added because mix(0) is 0, which would give the first row no scattering.
  const std::uint64_t h = mix(static_cast<std::uint64_t>(index) + 1);
  const char* word = kWords[h % kWords.size()];
  const char* other = kWords[(h >> 8) % kWords.size()];
  Bookmark b;
  char text[160];
  std::snprintf(text, sizeof text, "%s and %s %06d", word, other, index);
  b.title = text;
  // Widened because index * 7919 overflows a 32-bit int from index 271182 on. Index 3 with 1000
  // folders gives 23757 % 1000, so "Folder 0757".
  b.folder = folderName(static_cast<int>((static_cast<std::int64_t>(index) * 7919) % folders));
  std::snprintf(text, sizeof text, "https://www.%s-example.org/articles/%llu/page-%d.html", word,
                static_cast<unsigned long long>(h % 1000000), index);
  b.address = text;
  std::snprintf(text, sizeof text, "Saved while reading about %s; see also %s, item %d.", word,
                other, index);
  b.notes = text;
  return b;
}

}  // namespace vellico::bench
