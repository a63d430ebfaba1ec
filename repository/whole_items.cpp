#include "repository/whole_items.h"

#include <algorithm>
#include <cstring>

#include "data/table_declarations.h"
#include "repository/change_log.h"
#include "repository/whole_table.h"
#include "runtime/error_codes.h"
#include "runtime/error_state.h"
#include "store/operations.h"
#include "store/read_pass.h"

namespace vellico::repository {
namespace {

using runtime::lastError;

// 64-bit multiply-xor hash over 8-byte words: a record of VELLIC is 6555
// bytes and every snapshot checks each one, so it must be cheap.
std::uint64_t hashBytes(std::string_view bytes) {
  std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ bytes.size();
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + at, 8);
    hash = (hash ^ word) * 0xBF58476D1CE4E5B9ull;
    hash ^= hash >> 31;
  }
  std::uint64_t tail = 0;
  std::memcpy(&tail, bytes.data() + at, bytes.size() - at);
  hash = (hash ^ tail) * 0x94D049BB133111EBull;
  return hash ^ (hash >> 29);
}

std::string hex16(std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4)
    text[static_cast<std::size_t>(i)] = kDigits[value & 15];
  return text;
}

std::string joinParts(const std::vector<std::string>& parts) {
  std::string texts;
  for (const std::string& part : parts) {
    texts += part;
    texts += kWholePartEnd;
  }
  return texts;
}

std::vector<std::string> splitParts(std::string_view texts) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at = 0; at < texts.size(); ++at) {
    if (texts[at] != kWholePartEnd) continue;
    parts.emplace_back(texts.substr(start, at - start));
    start = at + 1;
  }
  return parts;
}

std::uint32_t pieceCount(std::uint32_t textLength) {
  return textLength <= kWholeTextWidth ? 1 : 1 + (textLength - 1) / kWholeTextWidth;
}

void setKeyFields(char kind, std::uint32_t link, std::uint32_t piece) {
  wholeRecord.fill(' ');
  wholeRecord[kWhlKind.offset] = kind;
  setWhlNumber(kWhlLink, link);
  setWhlNumber(kWhlPiece, piece);
  setWhlNumber(kWhlParent, 0);
  setWhlNumber(kWhlPlace, 0);
  setWhlByte(kWhlRoot, 0);
  setWhlByte(kWhlFlags, 0);
  setWhlDate(kWhlAdded, 0);
  setWhlDate(kWhlChanged, 0);
  setWhlNumber(kWhlLength, 0);
}

// Reads the row (kind, link, piece) into the buffer: true when found.
bool getRow(char kind, std::uint32_t link, std::uint32_t piece, int& error) {
  setKeyFields(kind, link, piece);
  store::GetByKey(wholeTable, whlKeyLink);
  error = lastError();
  if (error == ErrorCode::kRecordNotFound || error == ErrorCode::kRecordNotAvailable) {
    error = 0;
    return false;
  }
  return error == 0;
}

// The head's fields from the buffer; texts come separately.
WholeItem headInBuffer() {
  WholeItem item;
  item.kind = wholeRecord[kWhlKind.offset];
  item.link = whlNumber(kWhlLink);
  item.check = std::string(whlCheck().text());
  item.parent = whlNumber(kWhlParent);
  item.place = whlNumber(kWhlPlace);
  item.root = whlByte(kWhlRoot);
  item.flags = whlByte(kWhlFlags);
  item.added = whlDate(kWhlAdded);
  item.changed = whlDate(kWhlChanged);
  return item;
}

std::string_view textInBuffer(std::uint32_t remaining) {
  return whlText().text().substr(0, std::min(remaining, kWholeTextWidth));
}

}  // namespace

std::string recordCheck(std::string_view bytes) {
  return hex16(hashBytes(bytes));
}

std::string bookmarkRecordCheck() {
  const std::string_view record(data::bookmarkRecord.data(), data::bookmarkRecord.size());
  // Title, then address and notes; the folder between them is left out.
  std::string_view title = record.substr(data::kVelTitle.offset, data::kVelTitle.width);
  std::string_view rest = record.substr(data::kVelAddress.offset);
  return hex16(hashBytes(title) ^ (hashBytes(rest) * 3));
}

std::string folderRecordCheck() {
  return recordCheck(std::string_view(data::folderRecord.data(), data::folderRecord.size()));
}

std::optional<WholeItem> readWholeItem(char kind, std::uint32_t link, int& error) {
  if (!getRow(kind, link, 0, error)) return std::nullopt;
  WholeItem item = headInBuffer();
  const std::uint32_t length = whlNumber(kWhlLength);
  std::string texts(textInBuffer(length));
  for (std::uint32_t piece = 1; piece < pieceCount(length); ++piece) {
    if (!getRow(kind, link, piece, error)) {
      if (error == 0) break;  // a missing piece: the texts end early
      return std::nullopt;
    }
    texts += textInBuffer(length - static_cast<std::uint32_t>(texts.size()));
  }
  item.parts = splitParts(texts);
  return item;
}

int writeWholeItem(const WholeItem& item) {
  noteTouched(item.kind, item.link);
  int error = 0;
  std::uint32_t oldPieces = 0;
  if (getRow(item.kind, item.link, 0, error)) oldPieces = pieceCount(whlNumber(kWhlLength));
  if (error != 0) return error;
  const std::string texts = joinParts(item.parts);
  const auto length = static_cast<std::uint32_t>(texts.size());
  const std::uint32_t pieces = pieceCount(length);
  for (std::uint32_t piece = 0; piece < pieces; ++piece) {
    const bool exists = piece < oldPieces && getRow(item.kind, item.link, piece, error);
    if (error != 0) return error;
    setKeyFields(item.kind, item.link, piece);
    if (piece == 0) {
      whlCheck() = item.check;
      setWhlNumber(kWhlParent, item.parent);
      setWhlNumber(kWhlPlace, item.place);
      setWhlByte(kWhlRoot, item.root);
      setWhlByte(kWhlFlags, item.flags);
      setWhlDate(kWhlAdded, item.added);
      setWhlDate(kWhlChanged, item.changed);
      setWhlNumber(kWhlLength, length);
    }
    const std::size_t from = std::size_t{piece} * kWholeTextWidth;
    const std::string_view slice = std::string_view(texts).substr(std::min(from, texts.size()));
    std::memcpy(wholeRecord.data() + kWhlText.offset, slice.data(),
                std::min<std::size_t>(slice.size(), kWholeTextWidth));
    if (exists) {
      store::Put(wholeTable);
    } else {
      store::Add(wholeTable);
    }
    if ((error = lastError()) != 0) return error;
  }
  for (std::uint32_t piece = pieces; piece < oldPieces; ++piece) {
    if (!getRow(item.kind, item.link, piece, error)) {
      if (error != 0) return error;
      continue;
    }
    store::Delete(wholeTable);
    if ((error = lastError()) != 0) return error;
  }
  return 0;
}

int deleteWholeItem(char kind, std::uint32_t link) {
  noteTouched(kind, link);
  int error = 0;
  if (!getRow(kind, link, 0, error)) return error;
  const std::uint32_t pieces = pieceCount(whlNumber(kWhlLength));
  store::Delete(wholeTable);
  if ((error = lastError()) != 0) return error;
  for (std::uint32_t piece = 1; piece < pieces; ++piece) {
    if (!getRow(kind, link, piece, error)) {
      if (error != 0) return error;
      continue;
    }
    store::Delete(wholeTable);
    if ((error = lastError()) != 0) return error;
  }
  return 0;
}

std::optional<std::uint32_t> takePlaces(std::uint32_t count, int& error) {
  const bool exists = getRow(kWholeSequenceKind, 0, 0, error);
  if (error != 0) return std::nullopt;
  const std::uint32_t first = exists ? whlNumber(kWhlPlace) : 0;
  if (!exists) setKeyFields(kWholeSequenceKind, 0, 0);
  setWhlNumber(kWhlPlace, first + count);
  if (exists) {
    store::Put(wholeTable);
  } else {
    store::Add(wholeTable);
  }
  if ((error = lastError()) != 0) return std::nullopt;
  return first;
}

int readAllWholeItems(WholeItems& items, bool foldersOnly) {
  const store::ReadPass pass(wholeTable);
  if (foldersOnly) {
    setKeyFields(kWholeFolderKind, 0, 0);
    store::SetKeyAtValue(whlKeyLink, whlKeyLink);
  } else {
    store::SetKey(whlKeyLink);
  }
  if (lastError() != 0) return lastError();
  WholeItem* current = nullptr;
  std::string texts;
  std::uint32_t length = 0;
  const auto finish = [&] {
    if (current != nullptr) current->parts = splitParts(texts);
    current = nullptr;
  };
  for (;;) {
    store::Next(wholeTable);
    if (lastError() == ErrorCode::kRecordNotAvailable) break;
    if (lastError() != 0) return lastError();
    const char kind = wholeRecord[kWhlKind.offset];
    if (foldersOnly && kind != kWholeFolderKind) break;
    const std::uint32_t piece = whlNumber(kWhlPiece);
    if (piece == 0) {
      finish();
      auto* map = kind == kWholeFolderKind     ? &items.folders
                  : kind == kWholeBookmarkKind ? &items.bookmarks
                                               : nullptr;
      if (map == nullptr) continue;
      WholeItem head = headInBuffer();
      const std::uint32_t link = head.link;
      current = &(*map)[link];
      *current = std::move(head);
      length = whlNumber(kWhlLength);
      texts.assign(textInBuffer(length));
    } else if (current != nullptr && current->kind == kind &&
               current->link == whlNumber(kWhlLink) && texts.size() < length) {
      texts += textInBuffer(length - static_cast<std::uint32_t>(texts.size()));
    }
  }
  finish();
  runtime::errorState().clear();
  return 0;
}

std::string storablePart(std::string_view utf8) {
  std::string part(utf8);
  std::erase_if(part, [](char c) { return c == kWholePartEnd || c == kWholeTagSeparator; });
  return part;
}

}  // namespace vellico::repository
