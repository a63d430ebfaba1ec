// The check that ties a bookmark's whole texts to its record: the form this
// version writes (over each field's meaningful bytes) and the form the first
// version wrote (over every byte of the record), side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "repository/field_text.h"
#include "repository/whole_items.h"
#include "tests/repository/repository_fixture.h"

namespace vellico::repository::testing {
namespace {

enum class CheckForm { kMeaningfulBytes, kEveryByte };

std::string nameOf(CheckForm form) {
  return form == CheckForm::kMeaningfulBytes ? "MeaningfulBytes" : "EveryByte";
}

// The bookmark's item as stored; the record is read into VEL:RECORD.
WholeItem storedItem(BookmarkId id) {
  store::GetByPointer(data::bookmarkTable, static_cast<std::int32_t>(id));
  EXPECT_EQ(runtime::errorState().code(), 0);
  int error = 0;
  std::optional<WholeItem> item = readWholeItem(kWholeBookmarkKind, id, error);
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(item.has_value());
  return item.value_or(WholeItem{});
}

void writeItem(const WholeItem& item) {
  store::TableDeclaration* const tables[] = {&wholeTable};
  ASSERT_EQ(store::beginTransaction(2, tables), 0);
  ASSERT_EQ(writeWholeItem(item), 0);
  ASSERT_EQ(store::commitTransaction(), 0);
}

// The item rewritten as the first version wrote it.
void writeAsFirstVersion(BookmarkId id) {
  WholeItem item = storedItem(id);
  item.check = bookmarkRecordCheck(false);
  item.flags = static_cast<std::uint8_t>(item.flags & ~kWholeTrimmedCheck);
  writeItem(item);
}

class RecordCheckTest : public RepositoryTest, public ::testing::WithParamInterface<CheckForm> {
 protected:
  // A bookmark whose title and notes do not fit their fields, so that its
  // whole texts come from its item, in the form under test.
  BookmarkId addLong() {
    const BookmarkId id = add(folderAt({"Books"}), kWholeTitle,
                              QStringLiteral("https://example.org/anna/%1").arg(++added_),
                              QStringLiteral("Notes\nthat hold two lines"));
    if (GetParam() == CheckForm::kEveryByte) writeAsFirstVersion(id);
    return id;
  }

  int added_ = 0;
  const QString kWholeTitle = u8("Анна Каренина — роман Льва Толстого в восьми частях");
};

TEST_P(RecordCheckTest, AnUnchangedRecordGivesTheWholeTexts) {
  const BookmarkId id = addLong();
  const WholeItem item = storedItem(id);
  EXPECT_EQ((item.flags & kWholeTrimmedCheck) != 0, GetParam() == CheckForm::kMeaningfulBytes);
  const Snapshot loaded = snapshot();
  ASSERT_EQ(loaded.bookmarks.size(), 1u);
  EXPECT_EQ(loaded.bookmarks[0].title, kWholeTitle);
  EXPECT_EQ(loaded.bookmarks[0].notes, "Notes\nthat hold two lines");
  EXPECT_FALSE(loaded.bookmarks[0].onlyStoredFields);
}

TEST_P(RecordCheckTest, ARecordChangedBehindTheTableShowsItsOwnFields) {
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const auto addressEnd = [] {
    return data::kVelAddress.offset + data::velAddress().trimmed().size();
  };
  const Case cases[] = {
      {"nothing", [] {}},
      {"title", [] { data::velTitle() = "Anna by an older copy"; }},
      {"address", [] { data::velAddress() = "https://example.org/other"; }},
      {"notes", [] { data::velNotes() = "Other notes"; }},
      {"notes emptied", [] { data::velNotes() = ""; }},
      {"a byte after the address's text", [&] { data::bookmarkRecord[addressEnd()] = 'x'; }},
      {"a blank of the padding made a zero byte",
       [&] { data::bookmarkRecord[addressEnd() + 10] = 0; }},
      {"the last byte of the notes",
       [] { data::bookmarkRecord[data::kVelNotes.offset + data::kVelNotes.width - 1] = '.'; }},
  };
  std::vector<BookmarkId> ids;
  std::vector<std::string> titles;
  for (const Case& c : cases) {
    const BookmarkId id = addLong();
    store::GetByPointer(data::bookmarkTable, static_cast<std::int32_t>(id));
    c.change();
    titles.emplace_back(data::velTitle().trimmed());
    store::Put(data::bookmarkTable);
    ASSERT_EQ(runtime::errorState().code(), 0) << c.what;
    ids.push_back(id);
  }

  const Snapshot loaded = snapshot();
  ASSERT_EQ(loaded.bookmarks.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const auto found = std::find_if(loaded.bookmarks.begin(), loaded.bookmarks.end(),
                                    [&](const Bookmark& b) { return b.id == ids[i]; });
    ASSERT_NE(found, loaded.bookmarks.end());
    const bool changed = i != 0;
    EXPECT_EQ(found->onlyStoredFields, changed);
    EXPECT_EQ(found->title, changed ? platform::decodeFieldText(titles[i]) : kWholeTitle);
  }
}

TEST_P(RecordCheckTest, AMoveKeepsTheWholeTextsAndWritesTheNewCheck) {
  const BookmarkId id = addLong();
  const FolderId elsewhere = folderAt({"Elsewhere"});
  ASSERT_TRUE(repository_->moveBookmark(id, elsewhere).ok());
  EXPECT_NE(storedItem(id).flags & kWholeTrimmedCheck, 0);
  const Snapshot loaded = snapshot();
  ASSERT_EQ(loaded.bookmarks.size(), 1u);
  EXPECT_EQ(loaded.bookmarks[0].folder, elsewhere);
  EXPECT_EQ(loaded.bookmarks[0].title, kWholeTitle);
  EXPECT_FALSE(loaded.bookmarks[0].onlyStoredFields);
}

TEST_P(RecordCheckTest, AnUnreadableCheckShowsTheRecordsOwnFields) {
  const BookmarkId id = addLong();
  store::GetByPointer(data::bookmarkTable, static_cast<std::int32_t>(id));
  const std::string title(data::velTitle().trimmed());
  // Not hex: nothing the item says can be trusted to be this record's.
  wholeRecord.fill(' ');
  wholeRecord[kWhlKind.offset] = kWholeBookmarkKind;
  setWhlNumber(kWhlLink, id);
  setWhlNumber(kWhlPiece, 0);
  store::GetByKey(wholeTable, whlKeyLink);
  ASSERT_EQ(runtime::errorState().code(), 0);
  whlCheck() = "not a check here";
  store::Put(wholeTable);
  ASSERT_EQ(runtime::errorState().code(), 0);
  const Snapshot loaded = snapshot();
  ASSERT_EQ(loaded.bookmarks.size(), 1u);
  EXPECT_TRUE(loaded.bookmarks[0].onlyStoredFields);
  EXPECT_EQ(loaded.bookmarks[0].title, platform::decodeFieldText(title));
}

INSTANTIATE_TEST_SUITE_P(BothForms, RecordCheckTest,
                         ::testing::Values(CheckForm::kMeaningfulBytes, CheckForm::kEveryByte),
                         [](const auto& info) { return nameOf(info.param); });

// Fields compare without their padding, but the length of each is part of
// the check: text moved from one field to the next is a change.
TEST(BookmarkFieldsCheck, CountsEachFieldsLength) {
  EXPECT_EQ(bookmarkFieldsCheck("ab", "c", ""), bookmarkFieldsCheck("ab", "c", ""));
  EXPECT_NE(bookmarkFieldsCheck("ab", "c", ""), bookmarkFieldsCheck("a", "bc", ""));
  EXPECT_NE(bookmarkFieldsCheck("", "", "x"), bookmarkFieldsCheck("x", "", ""));
  EXPECT_NE(bookmarkFieldsCheck("", "", ""), bookmarkFieldsCheck(" ", "", ""));
}

}  // namespace
}  // namespace vellico::repository::testing
