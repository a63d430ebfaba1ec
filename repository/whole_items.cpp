/*
 * Keeps items with long texts in rows of fixed length. A write joins the parts into one text and
 * cuts it into pieces of 200 bytes; a read gathers the pieces up to the length the head gives and
 * splits them again. Rows pass through one shared buffer, which getRow and setWholeRowKey
 * overwrite, so values are taken out before the next row is touched. The checks hash the FOLDER or
 * VELLIC record buffer, so that record must be loaded first. readAllWholeItems fills lists in
 * memory, which WholeItemList then searches without the store.
 */
#include "repository/whole_items.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <tuple>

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

// 64-bit multiply-xor hash over 8-byte words, the first version's check
// of a whole record.
std::uint64_t hashBytes(std::string_view bytes) {
  // The result is stored in WHL:CHECK, so changing a constant, a shift or the order of steps makes
  // items already written stop matching their records. The size goes into the start value because
  // the tail is filled up with zeros: without it, "a" and "a" plus a zero byte would hash alike.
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

// The check of fields without their padding: each field's length goes in
// with its bytes, so that moving bytes from one field to the next changes
// it. A record is mostly padding (6,555 bytes for a bookmark of perhaps
// 100), and every load checks every record: this reads only what is held.
std::uint64_t trimmedFieldsCheck(std::initializer_list<std::string_view> fields) {
  std::uint64_t hash = 0x2545F4914F6CDD1Dull;
  for (const std::string_view field : fields) {
    hash = (hash ^ field.size()) * 0xBF58476D1CE4E5B9ull;
    hash ^= hash >> 31;
    hash ^= hashBytes(field);
    hash *= 0x94D049BB133111EBull;
  }
  return hash ^ (hash >> 29);
}

// Fills from the right, lowest four bits first, and keeps leading zeros, since checkOfHex refuses
// any length but 16: 255 becomes 00000000000000FF.
std::string hex16(std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4)
    text[static_cast<std::size_t>(i)] = kDigits[value & 15];
  return text;
}

// The check in WHL:CHECK's hex; nothing when it is not 16 hex digits.
std::optional<std::uint64_t> checkOfHex(std::string_view text) {
  if (text.size() != 16) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    value = (value << 4) | static_cast<std::uint64_t>(digit);
  }
  return value;
}

// The last part gets an end mark as well, so the number of parts, empty ones included, survives
// the way back through splitParts: "a" and "" become a, 0x1F, 0x1F.
std::string joinParts(const std::vector<std::string>& parts) {
  std::string texts;
  for (const std::string& part : parts) {
    texts += part;
    texts += kWholePartEnd;
  }
  return texts;
}

// Only a part with its end mark counts. When a missing piece cuts the text short, the part broken
// off in the middle is dropped, not returned half.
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

// An empty text still needs its head row, so 0 gives 1; in the formula, 0 - 1 would wrap round to
// a huge number. 200 bytes give 1 piece, 201 and 400 give 2, 401 gives 3.
std::uint32_t pieceCount(std::uint32_t textLength) {
  return textLength <= kWholeTextWidth ? 1 : 1 + (textLength - 1) / kWholeTextWidth;
}

// Reads the row (kind, link, piece) into the buffer: true when found.
bool getRow(char kind, std::uint32_t link, std::uint32_t piece, int& error) {
  // The key is built in the buffer, so what was there is lost, found or not. False with `error` 0
  // means no such row; callers must look at `error` to tell that from a failed read.
  setWholeRowKey(kind, link, piece);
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
  item.flags = whlByte(kWhlFlags);
  if (const std::optional<std::uint64_t> check = checkOfHex(whlCheck().text())) {
    item.check = *check;
  } else {
    // The check stays 0, which a real record could hash to; the flag makes the match functions
    // refuse the item without comparing.
    item.flags |= kWholeCheckUnreadable;
  }
  item.parent = whlNumber(kWhlParent);
  item.place = whlNumber(kWhlPlace);
  item.root = whlByte(kWhlRoot);
  item.added = whlDate(kWhlAdded);
  item.changed = whlDate(kWhlChanged);
  return item;
}

// `remaining` is what the head's length leaves to read, which keeps the blank padding out: of 450
// bytes, the three pieces give 200, 200 and 50.
std::string_view textInBuffer(std::uint32_t remaining) {
  return whlText().text().substr(0, std::min(remaining, kWholeTextWidth));
}

}  // namespace

void setWholeRowKey(char kind, std::uint32_t link, std::uint32_t piece) {
  // Blanks are not zero to a number field: four of them read as 538976288. Hence each number, byte
  // and date is set after the fill, and only WHL:CHECK and WHL:TEXT stay blank.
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

std::uint64_t bookmarkFieldsCheck(std::string_view title, std::string_view address,
                                  std::string_view notes) {
  return trimmedFieldsCheck({title, address, notes});
}

std::uint64_t bookmarkRecordCheck(bool trimmed) {
  if (trimmed) {
    return bookmarkFieldsCheck(data::velTitle().trimmed(), data::velAddress().trimmed(),
                               data::velNotes().trimmed());
  }
  const std::string_view record(data::bookmarkRecord.data(), data::bookmarkRecord.size());
  // Title, then address and notes; the folder between them is left out.
  std::string_view title = record.substr(data::kVelTitle.offset, data::kVelTitle.width);
  std::string_view rest = record.substr(data::kVelAddress.offset);
  return hashBytes(title) ^ (hashBytes(rest) * 3);
}

std::uint64_t folderRecordCheck(bool trimmed) {
  if (trimmed) return trimmedFieldsCheck({data::folFolder().trimmed()});
  return hashBytes(std::string_view(data::folderRecord.data(), data::folderRecord.size()));
}

// Needs the item's own record in the buffer. The flags kept with the item choose which form of the
// check is worked out, so items of both forms can be compared.
bool bookmarkRecordMatches(std::uint64_t check, std::uint8_t flags) {
  if ((flags & kWholeCheckUnreadable) != 0) return false;
  return check == bookmarkRecordCheck((flags & kWholeTrimmedCheck) != 0);
}

bool folderRecordMatches(std::uint64_t check, std::uint8_t flags) {
  if ((flags & kWholeCheckUnreadable) != 0) return false;
  return check == folderRecordCheck((flags & kWholeTrimmedCheck) != 0);
}

std::optional<WholeItem> readWholeItem(char kind, std::uint32_t link, int& error) {
  if (!getRow(kind, link, 0, error)) return std::nullopt;
  WholeItem item = headInBuffer();
  // Taken now, because reading the next piece overwrites the head in the buffer.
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
  int error = 0;
  std::uint32_t oldPieces = 0;
  bool keptPlace = false;
  if (getRow(item.kind, item.link, 0, error)) {
    oldPieces = pieceCount(whlNumber(kWhlLength));
    keptPlace = whlNumber(kWhlParent) == item.parent && whlNumber(kWhlPlace) == item.place;
  }
  if (error != 0) return error;
  noteTouched(item.kind, item.link, keptPlace);
  const std::string texts = joinParts(item.parts);
  const auto length = static_cast<std::uint32_t>(texts.size());
  const std::uint32_t pieces = pieceCount(length);
  for (std::uint32_t piece = 0; piece < pieces; ++piece) {
    // The old row is fetched first so that Put rewrites that one; a piece beyond the old ones, or
    // one that was missing, is added.
    const bool exists = piece < oldPieces && getRow(item.kind, item.link, piece, error);
    if (error != 0) return error;
    // Clears out what getRow loaded, so that none of the old row's text stays behind a shorter new
    // one.
    setWholeRowKey(item.kind, item.link, piece);
    if (piece == 0) {
      whlCheck() = hex16(item.check);
      setWhlNumber(kWhlParent, item.parent);
      setWhlNumber(kWhlPlace, item.place);
      setWhlByte(kWhlRoot, item.root);
      // The unreadable mark belongs to the check that was read; the one written above is proper
      // hex again.
      setWhlByte(kWhlFlags, static_cast<std::uint8_t>(item.flags & ~kWholeCheckUnreadable));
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
  // Rows the shorter text no longer needs: from 450 bytes down to 150, piece 0 is rewritten and
  // pieces 1 and 2 go.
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
  // Without a head, `error` is 0 unless the read itself failed, so an absent item returns success.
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

// With 40 stored and a count of 3, 43 is written back, 40 is returned and the caller has 40 to 42.
// The first call finds no row and starts at 0.
std::optional<std::uint32_t> takePlaces(std::uint32_t count, int& error) {
  const bool exists = getRow(kWholeSequenceKind, 0, 0, error);
  if (error != 0) return std::nullopt;
  const std::uint32_t first = exists ? whlNumber(kWhlPlace) : 0;
  if (!exists) setWholeRowKey(kWholeSequenceKind, 0, 0);
  setWhlNumber(kWhlPlace, first + count);
  if (exists) {
    store::Put(wholeTable);
  } else {
    store::Add(wholeTable);
  }
  if ((error = lastError()) != 0) return std::nullopt;
  return first;
}

const WholeItemList::Head* WholeItemList::find(std::uint32_t link) const {
  // The specified tables are read in record order, as the items lie: most
  // finds are the next head or the one after.
  for (std::size_t at = next_; at < heads_.size() && at < next_ + 2; ++at) {
    if (heads_[at].link == link) {
      next_ = at + 1;
      return &heads_[at];
    }
  }
  const auto found =
      std::lower_bound(heads_.begin(), heads_.end(), link,
                       [](const Head& head, std::uint32_t l) { return head.link < l; });
  // next_ stays where it was, so a record without an item does not spoil the quick way for the one
  // after it.
  if (found == heads_.end() || found->link != link) return nullptr;
  next_ = static_cast<std::size_t>(found - heads_.begin()) + 1;
  return &*found;
}

std::string_view WholeItemList::part(const Head& head, std::size_t index) const {
  std::string_view texts = std::string_view(texts_).substr(head.textAt, head.textLength);
  for (;;) {
    const std::size_t end = texts.find(kWholePartEnd);
    if (end == std::string_view::npos) return {};
    if (index-- == 0) return texts.substr(0, end);
    texts.remove_prefix(end + 1);
  }
}

void WholeItemList::clear() {
  heads_.clear();
  texts_.clear();
  next_ = 0;
}

int readAllWholeItems(WholeItems& items, bool foldersOnly) {
  items.folders.clear();
  items.bookmarks.clear();
  // The pieces after a head, gathered in any order and joined at the end.
  struct Rest {
    char kind;
    std::uint32_t link;
    std::uint32_t piece;
    std::uint32_t at;  // its text in `restTexts`
  };
  std::vector<Rest> rest;
  std::string restTexts;
  {
    const store::ReadPass pass(wholeTable);
    // All of them in file order, which needs no descent from key to record;
    // the folders alone through the key, which reaches them directly.
    if (foldersOnly) {
      setWholeRowKey(kWholeFolderKind, 0, 0);
      store::SetKeyAtValue(whlKeyLink, whlKeyLink);
    } else {
      store::SetFile(wholeTable);
    }
    if (lastError() != 0) return lastError();
    for (;;) {
      store::Next(wholeTable);
      if (lastError() == ErrorCode::kRecordNotAvailable) break;
      if (lastError() != 0) return lastError();
      const char kind = wholeRecord[kWhlKind.offset];
      // Folders lie together in the key, after the bookmarks, so the first row of another kind
      // ends the pass.
      if (foldersOnly && kind != kWholeFolderKind) break;
      WholeItemList* const list = kind == kWholeFolderKind     ? &items.folders
                                  : kind == kWholeBookmarkKind ? &items.bookmarks
                                                               : nullptr;
      if (list == nullptr) continue;
      const std::uint32_t piece = whlNumber(kWhlPiece);
      if (piece != 0) {
        // The position is taken before the text is appended. The text goes in with its padding,
        // which the head's length cuts off when the pieces are joined.
        rest.push_back(
            {kind, whlNumber(kWhlLink), piece, static_cast<std::uint32_t>(restTexts.size())});
        restTexts += whlText().text();
        continue;
      }
      const WholeItem head = headInBuffer();
      const std::uint32_t length = whlNumber(kWhlLength);
      const std::string_view text = textInBuffer(length);
      list->heads_.push_back({head.link, head.parent, head.place, head.root, head.flags, head.check,
                              head.added, head.changed,
                              static_cast<std::uint32_t>(list->texts_.size()),
                              static_cast<std::uint32_t>(text.size()), length});
      list->texts_ += text;
    }
  }
  // Numbers may not come in order; finds need link order.
  const auto byLink = [](const WholeItemList::Head& a, const WholeItemList::Head& b) {
    return a.link < b.link;
  };
  for (WholeItemList* list : {&items.folders, &items.bookmarks}) {
    if (!std::is_sorted(list->heads_.begin(), list->heads_.end(), byLink))
      std::sort(list->heads_.begin(), list->heads_.end(), byLink);
  }
  // A long text: its head's part, then pieces 1, 2, ... up to its length; a
  // missing piece ends it early.
  std::sort(rest.begin(), rest.end(), [](const Rest& a, const Rest& b) {
    return std::tie(a.kind, a.link, a.piece) < std::tie(b.kind, b.link, b.piece);
  });
  // Each round takes one item's run of pieces. The inner loop passes over at least one, as
  // rest[at] matches itself, so this ends even for pieces without a head.
  for (std::size_t at = 0; at < rest.size();) {
    WholeItemList& list = rest[at].kind == kWholeFolderKind ? items.folders : items.bookmarks;
    const std::uint32_t link = rest[at].link;
    auto head = std::lower_bound(list.heads_.begin(), list.heads_.end(),
                                 WholeItemList::Head{.link = link}, byLink);
    const bool found = head != list.heads_.end() && head->link == link;
    std::string texts = found ? list.texts_.substr(head->textAt, head->textLength) : std::string();
    for (std::uint32_t next = 1;
         at < rest.size() &&
         rest[at].kind == (&list == &items.folders ? kWholeFolderKind : kWholeBookmarkKind) &&
         rest[at].link == link;
         ++at) {
      // Passes over pieces without a head, after a gap or beyond the head's length. With 700 bytes
      // and only pieces 1 and 3, piece 3 is not the expected 2 and the text stops at 400.
      if (!found || rest[at].piece != next || texts.size() >= head->length) continue;
      texts += std::string_view(restTexts).substr(
          rest[at].at, std::min<std::size_t>(kWholeTextWidth, head->length - texts.size()));
      ++next;
    }
    if (!found) continue;
    // The joined text has no room to grow in its old spot, so it goes to the end of texts_ and the
    // head is pointed there.
    head->textAt = static_cast<std::uint32_t>(list.texts_.size());
    head->textLength = static_cast<std::uint32_t>(texts.size());
    list.texts_ += texts;
  }
  // The pass ends on kRecordNotAvailable, which would otherwise still stand as the last error
  // after a success.
  runtime::errorState().clear();
  return 0;
}

// A stray 0x1F in a title would shift notes, keyword and tags by one part. Neither mark occurs
// inside a longer UTF-8 character, so the rest stays intact. Tags have to go through one at a
// time, before they are joined, or their separators are lost.
std::string storablePart(std::string_view utf8) {
  std::string part(utf8);
  std::erase_if(part, [](char c) { return c == kWholePartEnd || c == kWholeTagSeparator; });
  return part;
}

}  // namespace vellico::repository
