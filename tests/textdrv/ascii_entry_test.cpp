/*
 * Checks the ASCII text file driver by sending operation codes to declared files and looking at
 * what comes back. A test writes a small file into its own folder, wraps its path in a
 * TextDeclaration and reads it in the order Open, SetFile, Next. Answers arrive as the call's
 * number, as a text result or in the record, while failures are posted to an error state shared by
 * all declarations. That state keeps its value until something posts or clears it, so several
 * tests post 99 first to see what a call does to it. The state link shows whether the driver holds
 * anything for a file.
 */
#include "textdrv/ascii_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/posix_file_system.h"
#include "runtime/message_pump.h"
#include "store/driver_registration.h"
#include "tests/textdrv/temp_dir.h"
#include "tests/textdrv/text_declaration.h"

namespace vellico::textdrv {
namespace {

using store::Op;
using testing::readFile;
using testing::TempDir;
using testing::TextDeclaration;

// The low digit is the access, 0 to read and 2 to read and write; the high digit is the sharing, 1
// to deny all and 4 to deny none. So 0x42 is 0x40 plus 2.
constexpr std::int32_t kReadOnlyDenyAll = 0x10;
constexpr std::int32_t kReadDenyNone = 0x40;
constexpr std::int32_t kReadWriteDenyNone = 0x42;
constexpr std::int32_t kReadWriteDenyAll = 0x12;

class AsciiEntryTest : public ::testing::Test {
 protected:
  // The error state outlives a test, so an error left by an earlier one would otherwise be taken
  // for this one's.
  void SetUp() override { runtime::errorState().clear(); }
  TempDir dir;
};

TEST_F(AsciiEntryTest, HelpViewerReadsEveryLineAndItsBytes) {
  // The tab comes after 16 characters, which is itself a tab stop, so with stops eight apart it
  // becomes eight full spaces. The second line is empty and the last has no line end; both must
  // still arrive as records.
  const std::string text = "Vellico help\r\n\r\nCopy an address.\tIt is offered.\r\nlast line";
  TextDeclaration help(dir.write("help.txt", text));
  ASSERT_EQ(help.call(Op::Open, kReadOnlyDenyAll), 0);
  EXPECT_EQ(help.error(), 0);
  // No record has been read yet, so Bytes answers the size of the whole file.
  EXPECT_EQ(help.call(Op::Bytes), static_cast<std::int32_t>(text.size()));
  help.call(Op::SetFile);
  std::vector<std::string> lines;
  std::int32_t sum = 0;
  while (true) {
    help.call(Op::Next);
    // The error must be looked at before the line is taken: the Next after the last line posts 33
    // and brings no record.
    if (help.error() != 0) break;
    lines.push_back(help.line());
    // With a current record, Bytes counts the line as it stands in the file, with its line end and
    // the tab as one byte: 14, 2, 33 and 9 make the file's 58 bytes.
    sum += help.call(Op::Bytes);
  }
  EXPECT_EQ(help.error(), 33);
  EXPECT_EQ(help.message(), "Record Not Available");
  EXPECT_EQ(sum, static_cast<std::int32_t>(text.size()));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Vellico help", "", "Copy an address.        It is offered.", "last line"}));
  help.call(Op::Close);
  EXPECT_EQ(help.error(), 0);
  EXPECT_EQ(help.stateLink(), nullptr);
  // After Close the same call gives 37 instead of 33, so a closed file can be told from a finished
  // one.
  help.call(Op::Next);
  EXPECT_EQ(help.error(), 37);
  EXPECT_EQ(help.message(), "File Not Open");
}

// Each case opens a file of two lines in `mode` (0 = leave closed), runs
// `prepare` codes, then `code`, and looks at the error it leaves.
struct RuleCase {
  // Becomes part of the gtest name, so it must be unique and made of letters and digits.
  const char* name;
  std::int32_t mode;  // -1 = closed
  std::vector<Op> prepare;
  // A plain int rather than an Op, so that numbers such as -5 can be sent as they are.
  int code;
  int error;
  std::int32_t result;
};

// The case's name, for gtest's listing and failure reports (not its bytes).
void PrintTo(const RuleCase& c, std::ostream* out) {
  *out << c.name;
}

class AsciiRules : public AsciiEntryTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(AsciiRules, StateDecidesTheError) {
  const RuleCase& c = GetParam();
  TextDeclaration file(dir.write("rules.txt", "one\r\ntwo\r\n"), 255, 0x04);
  // A negative mode skips the Open, while 0 would be passed on to it as a mode.
  if (c.mode >= 0) {
    file.call(Op::Open, c.mode);
    ASSERT_EQ(file.error(), 0);
  }
  for (Op op : c.prepare) file.call(op);
  runtime::errorState().post(99);  // shows whether the call touched the error state
  EXPECT_EQ(file.call(c.code), c.result);
  // A case that expects 99 says that the call neither posted an error nor cleared the one before
  // it.
  EXPECT_EQ(file.error(), c.error);
  EXPECT_EQ(readFile(dir.file("rules.txt")), "one\r\ntwo\r\n");  // nothing was changed
}

const int kNext = static_cast<int>(Op::Next);
const int kEof = static_cast<int>(Op::Eof);

// The cases also fix which check comes first. Records on a closed file gives 80 and not 37, so an
// unsupported code is refused before the file's state matters. Empty on a read-only file that
// others may share gives 63, and 5 only once the file is held exclusively, so sharing is judged
// before access. Eof answers 1 when it fails, so a loop that runs until Eof still ends.
INSTANTIATE_TEST_SUITE_P(
    Cases, AsciiRules,
    ::testing::Values(
        RuleCase{"NextClosed", -1, {}, kNext, 37, 0},
        RuleCase{"NextBeforeSet", kReadOnlyDenyAll, {}, kNext, 33, 0},
        RuleCase{"NextAfterClose", kReadOnlyDenyAll, {Op::SetFile, Op::Close}, kNext, 37, 0},
        RuleCase{"EofClosedAnswersOne", -1, {}, kEof, 37, 1},
        RuleCase{"EofBeforeSetAnswersOne", kReadOnlyDenyAll, {}, kEof, 33, 1},
        RuleCase{"EofLeavesTheErrorState", kReadOnlyDenyAll, {Op::SetFile}, kEof, 99, 0},
        RuleCase{"PointerWithoutRecord",
                 kReadOnlyDenyAll,
                 {Op::SetFile},
                 static_cast<int>(Op::Pointer),
                 33,
                 0},
        RuleCase{
            "PositionWithoutRecord", kReadOnlyDenyAll, {}, static_cast<int>(Op::Position), 33, 0},
        RuleCase{"PutWithoutRecord", kReadWriteDenyAll, {}, static_cast<int>(Op::Put), 33, 0},
        RuleCase{"PutReadOnly",
                 kReadOnlyDenyAll,
                 {Op::SetFile, Op::Next},
                 static_cast<int>(Op::Put),
                 5,
                 0},
        RuleCase{"AddReadOnly", kReadOnlyDenyAll, {}, static_cast<int>(Op::Add), 5, 0},
        RuleCase{"AppendReadOnly", kReadDenyNone, {}, static_cast<int>(Op::Append), 5, 0},
        RuleCase{"EmptyDenyNone", kReadWriteDenyNone, {}, static_cast<int>(Op::Empty), 63, 0},
        RuleCase{"EmptyReadOnlyDenyAll", kReadOnlyDenyAll, {}, static_cast<int>(Op::Empty), 5, 0},
        RuleCase{"EmptyReadOnlyDenyNone", kReadDenyNone, {}, static_cast<int>(Op::Empty), 63, 0},
        RuleCase{"OpenTwice", kReadOnlyDenyAll, {}, static_cast<int>(Op::Open), 52, 0},
        RuleCase{"CloseClosed", -1, {}, static_cast<int>(Op::Close), 37, 0},
        RuleCase{"CreateOpen", kReadOnlyDenyAll, {}, static_cast<int>(Op::Create), 52, 0},
        RuleCase{"CopyOpen", kReadOnlyDenyAll, {}, static_cast<int>(Op::Copy), 52, 0},
        RuleCase{"RenameOpen", kReadOnlyDenyAll, {}, static_cast<int>(Op::Rename), 52, 0},
        RuleCase{"RemoveOpen", kReadOnlyDenyAll, {}, static_cast<int>(Op::Remove), 52, 0},
        RuleCase{"SetFileClosed", -1, {}, static_cast<int>(Op::SetFile), 37, 0},
        RuleCase{"BytesClosed", -1, {}, static_cast<int>(Op::Bytes), 37, 0},
        RuleCase{"LockClosed", -1, {}, static_cast<int>(Op::Lock), 37, 0},
        RuleCase{"UnlockNotLocked", kReadWriteDenyNone, {}, static_cast<int>(Op::Unlock), 99, 0},
        RuleCase{"UnlockClosed", -1, {}, static_cast<int>(Op::Unlock), 37, 0},
        RuleCase{"NothingCode", -1, {}, static_cast<int>(Op::Nothing), 99, 0},
        RuleCase{
            "PreviousUnsupported", kReadOnlyDenyAll, {}, static_cast<int>(Op::Previous), 80, 0},
        RuleCase{"DeleteUnsupported",
                 kReadWriteDenyAll,
                 {Op::SetFile, Op::Next},
                 static_cast<int>(Op::Delete),
                 80,
                 0},
        RuleCase{"RecordsUnsupported", -1, {}, static_cast<int>(Op::Records), 80, 0},
        RuleCase{"ShareUnsupported", -1, {}, static_cast<int>(Op::Share), 80, 0},
        RuleCase{"NameUnsupported", -1, {}, static_cast<int>(Op::Name), 80, 0},
        RuleCase{"Code23", kReadOnlyDenyAll, {}, 0x23, 80, 0},
        RuleCase{"Code0", -1, {}, 0x00, 80, 0}, RuleCase{"Code51", -1, {}, 0x51, 80, 0},
        RuleCase{"CodeNegative", -1, {}, -5, 80, 0}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

TEST_F(AsciiEntryTest, OpenFailuresPostTheirCodeAndLeaveNoState) {
  struct Case {
    std::string name;
    int error;
    const char* message;
  };
  // A missing file in an existing folder gives 2, a missing folder gives 3, and a name made only
  // of spaces counts as empty.
  const Case cases[] = {
      {dir.file("absent.txt"), 2, "File Not Found"},
      {dir.file("missing/absent.txt"), 3, "Path Not Found"},
      {"", 45, "Invalid Filename"},
      {"   ", 45, "Invalid Filename"},
  };
  for (const Case& c : cases) {
    TextDeclaration file(c.name);
    file.call(Op::Open, kReadOnlyDenyAll);
    EXPECT_EQ(file.error(), c.error) << c.name;
    EXPECT_EQ(file.message(), c.message) << c.name;
    // The error state also records which declaration failed, compared here by address.
    EXPECT_EQ(runtime::errorState().declaration(), &file.table);
    EXPECT_EQ(file.stateLink(), nullptr) << c.name;
  }
}

TEST_F(AsciiEntryTest, OpenModeTheFileLayerCannotTakeIsRefused) {
  TextDeclaration file(dir.write("mode.txt", "x\r\n"));
  // The first mode has an access digit of 3, the second a sharing digit of 5, and the last is
  // negative. One declaration serves all three, so each refusal must leave it closed for the next
  // round.
  for (std::int32_t mode : {0x03, 0x50, -1}) {
    file.call(Op::Open, mode);
    EXPECT_EQ(file.error(), platform::errorCodeOf(platform::FileError::kInvalidAccess)) << mode;
    EXPECT_EQ(file.stateLink(), nullptr);
  }
}

TEST_F(AsciiEntryTest, FileHeldWithDenyAllIsRefused) {
  std::string path = dir.write("help.txt", "x\r\n");
  TextDeclaration holder(path);
  TextDeclaration second(path);
  holder.call(Op::Open, kReadOnlyDenyAll);
  ASSERT_EQ(holder.error(), 0);
  // Both sides ask only to read, so the refusal comes from the sharing part of the mode and not
  // from the access.
  second.call(Op::Open, kReadOnlyDenyAll);
  EXPECT_EQ(second.error(), 5);
  EXPECT_EQ(second.message(), "Access Denied");
  holder.call(Op::Close);
  // The declaration refused a moment ago opens once the holder has closed, so the refusal left
  // nothing behind in it.
  second.call(Op::Open, kReadOnlyDenyAll);
  EXPECT_EQ(second.error(), 0);
}

TEST_F(AsciiEntryTest, BadDeclarationsAreRefusedOnEveryCall) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> descriptors;
    std::uint32_t recordLength;
    int error;
  };
  std::vector<std::uint8_t> badFirstByte = testing::oneTextField(255);
  // Only the first byte is spoilt and the length stays at an accepted 255, so error 75 can come
  // only from the descriptor text.
  badFirstByte[0] = 0x18;
  // 65536 is one more than the longest record the driver takes, and a record of no bytes is
  // refused with the same 47.
  const Case cases[] = {
      {"RecordTooLong", testing::oneTextField(65536), 65536, 47},
      {"EmptyRecord", {store::FieldType::kGroup, 0}, 0, 47},
      {"BadDescriptorText", badFirstByte, 255, 75},
  };
  for (const Case& c : cases) {
    TextDeclaration file(dir.write("d.txt", "x\r\n"), c.descriptors, c.recordLength, 0, "");
    // The second attempt shows that a refused declaration is not taken as already checked.
    for (int attempt = 0; attempt < 2; ++attempt) {
      file.call(Op::Open, kReadOnlyDenyAll);
      EXPECT_EQ(file.error(), c.error) << c.name;
      EXPECT_EQ(file.stateLink(), nullptr) << c.name;
    }
    EXPECT_EQ(file.call(Op::Eof), 1) << c.name;
    // The calls above left an error behind, so it is cleared first; the 0 afterwards shows that
    // Nothing posts none even for a bad declaration.
    runtime::errorState().clear();
    EXPECT_EQ(file.call(Op::Nothing), 0) << c.name;
    EXPECT_EQ(file.error(), 0) << c.name;
  }
}

TEST_F(AsciiEntryTest, LongestRecordIsTaken) {
  std::string line(70000, 'w');
  TextDeclaration file(dir.write("wide.txt", line + "\r\n"), 65535);
  file.call(Op::Open, kReadOnlyDenyAll);
  ASSERT_EQ(file.error(), 0);
  file.call(Op::SetFile);
  file.call(Op::Next);
  ASSERT_EQ(file.error(), 0);
  EXPECT_EQ(file.record(), std::string(65535, 'w'));
  // The record takes the first 65535 characters and the rest of the line is dropped without an
  // error, yet Bytes still counts the whole line: 70000 and 2 for the line end.
  EXPECT_EQ(file.call(Op::Bytes), 70002);
}

TEST_F(AsciiEntryTest, DeclarationWithKeysIsRefused) {
  TextDeclaration file(dir.write("k.txt", "x\r\n"));
  std::int32_t component = 1;
  store::KeyDeclaration key{};
  // The 8 is the length of the label's text and must change with it.
  key.label = {"ASC1:KEY", 8};
  key.componentCount = 1;
  key.components = &component;
  key.table = &file.table;
  store::KeyDeclaration* keys[] = {&key};
  // The table only points at the key, its component and the array, so these locals must stay alive
  // during the call below.
  file.table.keyCount = 1;
  file.table.keys = keys;
  file.call(Op::Open, kReadOnlyDenyAll);
  EXPECT_EQ(file.error(), 47);
}

TEST_F(AsciiEntryTest, ReadClearsEveryFieldOfTheRecord) {
  // STRING(6) at 0, then an unsigned 32-bit number at 6.
  std::vector<std::uint8_t> text = {store::FieldType::kGroup, store::FieldType::kEntry};
  // An entry is written as offset, name and type, and the fixed text adds its length of 6. The
  // second entry therefore starts at offset 6, and with four bytes for the number the record is 10
  // long.
  testing::appendU32(text, 0);
  testing::appendName(text, "ASC1:TEXT");
  text.push_back(store::FieldType::kFixedText);
  testing::appendU32(text, 6);
  text.push_back(0);
  text.push_back(store::FieldType::kEntry);
  testing::appendU32(text, 6);
  testing::appendName(text, "ASC1:COUNT");
  text.push_back(store::FieldType::kUnsigned32);
  text.push_back(0);
  TextDeclaration file(dir.write("mixed.txt", "ab\r\n"), text, 10, 0, "");
  // Filled with a letter that the file does not hold, so any byte the read leaves untouched shows
  // up.
  file.record().assign(10, 'Z');
  file.call(Op::Open, kReadOnlyDenyAll);
  file.call(Op::SetFile);
  file.call(Op::Next);
  ASSERT_EQ(file.error(), 0);
  // The text is padded with spaces to six, and the number, which no part of the line fills,
  // becomes four zero bytes. The explicit 10 is needed because the literal would otherwise end at
  // its first zero.
  EXPECT_EQ(file.record(), std::string("ab    \0\0\0\0", 10));
}

TEST_F(AsciiEntryTest, SendAnswersTheValueBeforeTheChange) {
  // The second TAB has no usable number and COLOUR is unknown; both are passed over, so the open
  // succeeds and TAB stays 4.
  TextDeclaration file(dir.write("s.txt", "a\tb\r\n"), 255, 0, "TAB=4/CLIP=OFF/TAB=abc/COLOUR=RED");
  file.call(Op::Open, kReadOnlyDenyAll);
  ASSERT_EQ(file.error(), 0);
  struct Case {
    const char* option;
    std::string answer;
  };
  // The order matters, since all cases act on one open file and each answer shows what the earlier
  // ones set. FILEBUFFERS is set as a count but answered in bytes: 3 becomes 1536, which is 3
  // times 512. ENDOFRECORD takes a count and then that many character codes; 3,13 does not match
  // its count, so the line end stays as it was.
  const Case cases[] = {
      {"TAB", "4"},
      {"tab=0", "4"},
      {"TAB", "0"},
      {"CLIP=on", "OFF"},
      {"CLIP", "ON"},
      {"QUICKSCAN", "ON"},
      {"FILEBUFFERS=3", "1024"},
      {"FILEBUFFERS", "1536"},
      {"ENDOFRECORD=1,10", "\r\n"},
      {"ENDOFRECORD=2,13,10", "\n"},
      {"COLOUR=RED", ""},
      {"register", ""},
      {"ENDOFRECORD=3,13", "\r\n"},
      {"ENDOFRECORD", "\r\n"},
  };
  for (const Case& c : cases) {
    // The 0 expected after this shows that Send clears an older error, even for an option it does
    // not know.
    runtime::errorState().post(99);
    file.call(Op::Send, 0, {c.option});
    EXPECT_EQ(file.last.textResult, c.answer) << c.option;
    EXPECT_EQ(file.error(), 0) << c.option;
  }
  file.call(Op::SetFile);
  file.call(Op::Next);
  EXPECT_EQ(file.line(), "ab");  // TAB=0 from the send above
}

TEST_F(AsciiEntryTest, RegisterAnswersTheDriverName) {
  // The file does not exist and is never opened, because this question concerns the driver and not
  // the file.
  TextDeclaration file(dir.file("never-opened.txt"));
  EXPECT_EQ(file.call(Op::Send, 0, {"REGISTER"}), 1);
  EXPECT_EQ(file.last.textResult, "ASCII");
  EXPECT_EQ(file.error(), 0);
  EXPECT_EQ(file.stateLink(), nullptr);  // the closed file keeps no state

  const store::DriverRegistration& block = asciiRegistration();
  EXPECT_STREQ(block.driverName, "ASCII");
  const store::DriverEntry entry = block.entry;  // a copy: the packed member may be unaligned
  EXPECT_EQ(entry, &asciiEntry);
  auto codes = store::supportedOperationCodes(block.supportedCodes);
  EXPECT_EQ(codes.size(), 24u);
  for (Op op : {Op::Open, Op::Close, Op::Next, Op::Bytes, Op::SetFile, Op::Send, Op::Put}) {
    EXPECT_NE(std::find(codes.begin(), codes.end(), static_cast<std::uint8_t>(op)), codes.end());
  }
  // The first three are answered with 80 when called. Nothing is not announced either, although
  // calling it posts no error.
  for (Op op : {Op::Previous, Op::Delete, Op::Records, Op::Nothing}) {
    EXPECT_EQ(std::find(codes.begin(), codes.end(), static_cast<std::uint8_t>(op)), codes.end());
  }
  EXPECT_EQ(store::supportedTypeBytes(block.supportedCodes).size(), 15u);
}

TEST_F(AsciiEntryTest, PositionTextsReturnToALine) {
  TextDeclaration file(dir.write("pos.txt", "one\r\ntwo\r\nthree\r\n"));
  file.call(Op::Open, kReadOnlyDenyAll);
  // Pointers are byte positions counted from 1: "one" and its line end fill 1 to 5, so "two"
  // starts at 6 and "three" at 11.
  file.call(Op::SetFileAt, 6);
  file.call(Op::Next);
  ASSERT_EQ(file.line(), "two");
  EXPECT_EQ(file.call(Op::Pointer), 6);
  file.call(Op::Position);
  const std::string position = file.last.textResult;
  // The position text is the same pointer as four bytes, highest byte first.
  EXPECT_EQ(position, std::string("\0\0\0\x06", 4));
  file.call(Op::Next);
  EXPECT_EQ(file.line(), "three");

  // Only the first four bytes count, so a position kept in a longer, space-padded field still
  // works.
  file.call(Op::Reget, 0, {position + std::string(508, ' ')});
  EXPECT_EQ(file.error(), 0);
  EXPECT_EQ(file.line(), "two");
  // Reget reads the line at once, while ResetFile only places the sequence before it, so the Next
  // that follows gives "two" and not "three".
  file.call(Op::ResetFile, 0, {position});
  file.call(Op::Next);
  EXPECT_EQ(file.line(), "two");
  file.call(Op::GetByPointer, 11);
  EXPECT_EQ(file.line(), "three");

  // A text of one byte is too short to be a position, and pointer 0 names no line; both give 33,
  // as a missing record does.
  file.call(Op::Reget, 0, {"\x01"});
  EXPECT_EQ(file.error(), 33);
  file.call(Op::GetByPointer, 0);
  EXPECT_EQ(file.error(), 33);
  file.call(Op::SetFileAt, 0);  // 0 starts at the beginning
  file.call(Op::Next);
  EXPECT_EQ(file.line(), "one");
}

TEST_F(AsciiEntryTest, EofFollowsTheSequence) {
  TextDeclaration file(dir.write("eof.txt", "one\r\n\x1a"));
  file.call(Op::Open, kReadOnlyDenyAll);
  file.call(Op::SetFile);
  EXPECT_EQ(file.call(Op::Eof), 0);
  file.call(Op::Next);
  // Eof looks ahead: the Ctrl-Z ends the text, so the answer is 1 before any Next has failed.
  EXPECT_EQ(file.call(Op::Eof), 1);  // at the Ctrl-Z
  EXPECT_EQ(file.error(), 0);
}

TEST_F(AsciiEntryTest, WritesAddAndPutLines) {
  std::string path = dir.write("w.txt", "one\r\ntwo\r\n");
  TextDeclaration file(path, 20);
  file.call(Op::Open, kReadWriteDenyAll);
  file.setLine("three   ");
  file.call(Op::Add);
  ASSERT_EQ(file.error(), 0);
  // The trailing spaces are not written, which leaves 5 characters and 2 for the line end. The new
  // line becomes the current record, and it starts after the 10 bytes already there, at 11.
  EXPECT_EQ(file.call(Op::Bytes), 7);
  EXPECT_EQ(file.call(Op::Pointer), 11);
  file.setLine("4");
  file.call(Op::Append);
  file.call(Op::SetFileAt, 6);
  // Put replaces the current record, so the line has to be read before it can be changed.
  file.call(Op::Next);
  // As long as the line it replaces, so the lines behind it keep their places.
  file.setLine("TWO");
  file.call(Op::Put);
  ASSERT_EQ(file.error(), 0);
  file.call(Op::Close);
  EXPECT_EQ(readFile(path), "one\r\nTWO\r\nthree\r\n4\r\n");
}

TEST_F(AsciiEntryTest, EmptyNeedsExclusiveAccessOrTheLock) {
  std::string path = dir.write("e.txt", "one\r\n");
  TextDeclaration file(path);
  file.call(Op::Open, kReadWriteDenyNone);
  file.call(Op::Empty);
  EXPECT_EQ(file.error(), 63);
  EXPECT_EQ(file.message(), "Exclusive Access Required");
  // A lock on the whole file serves in place of an open that denies all, so the same Empty now
  // succeeds.
  file.call(Op::Lock);
  ASSERT_EQ(file.error(), 0);
  file.call(Op::Empty);
  EXPECT_EQ(file.error(), 0);
  EXPECT_EQ(file.call(Op::Bytes), 0);
  file.call(Op::Unlock);
  file.call(Op::Close);
  EXPECT_EQ(readFile(path), "");
}

TEST_F(AsciiEntryTest, LockForWaitsLookingAtTheMessageQueue) {
  std::string path = dir.write("l.txt", "one\r\n");
  TextDeclaration holder(path);
  TextDeclaration waiter(path);
  holder.call(Op::Open, kReadWriteDenyNone);
  waiter.call(Op::Open, kReadWriteDenyNone);
  holder.call(Op::Lock);
  holder.call(Op::Lock);  // counted: one more Unlock needed
  ASSERT_EQ(holder.error(), 0);

  // With a wait of 0 the lock is tried without waiting, and the failure comes back as 32.
  waiter.call(Op::LockFor, 0);
  EXPECT_EQ(waiter.error(), 32);
  EXPECT_EQ(waiter.message(), "File Is Already Locked");

  int peeks = 0;
  // Everything runs on one thread, so the holder can let go only from inside the waiter's own
  // call. The hook does that at the third look at the message queue, with two Unlocks for the two
  // Locks.
  runtime::setMessagePeekHook([&] {
    if (++peeks == 3) {
      holder.call(Op::Unlock);
      holder.call(Op::Unlock);
    }
  });
  waiter.call(Op::LockFor, 600);
  // The hook refers to local variables, so it must be gone before they are, and before the later
  // calls could add to the count.
  runtime::setMessagePeekHook({});
  EXPECT_EQ(waiter.error(), 0);
  EXPECT_EQ(peeks, 3);
  holder.call(Op::LockFor, 0);
  // The first holder is now refused itself, which proves that the waiter really took the lock.
  EXPECT_EQ(holder.error(), 32);
  waiter.call(Op::Unlock);
  EXPECT_EQ(waiter.error(), 0);
  holder.call(Op::LockFor, 0);
  EXPECT_EQ(holder.error(), 0);
}

TEST_F(AsciiEntryTest, ConversionAttributeReadsOemAndWritesItBack) {
  // 0x81 is u-umlaut and 0x9C the pound sign in the OEM code page.
  std::string path = dir.write("oem.txt",
                               "gr\x81\xe1"
                               "e \x9c"
                               "5\r\n");
  TextDeclaration file(path, 20, store::TableAttribute::kConvertOem);
  file.call(Op::Open, kReadWriteDenyAll);
  file.call(Op::SetFile);
  file.call(Op::Next);
  ASSERT_EQ(file.error(), 0);
  // The literals are split because a hex escape would take a following e or 5 as another of its
  // digits.
  EXPECT_EQ(file.line(),
            "gr\xfc\xdf"
            "e \xa3"
            "5");
  // Adds the record just read, so the second line in the file must match the first byte for byte
  // after conversion in both directions.
  file.call(Op::Add);
  file.call(Op::Close);
  EXPECT_EQ(readFile(path),
            "gr\x81\xe1"
            "e \x9c"
            "5\r\ngr\x81\xe1"
            "e \x9c"
            "5\r\n");

  // Without the attribute the file's bytes arrive unchanged, so the conversion belongs to the
  // declaration and not to the file.
  TextDeclaration plain(path, 20);
  plain.call(Op::Open, kReadOnlyDenyAll);
  plain.call(Op::SetFile);
  plain.call(Op::Next);
  EXPECT_EQ(plain.line(),
            "gr\x81\xe1"
            "e \x9c"
            "5");
}

TEST_F(AsciiEntryTest, CreateNeedsTheCreateAttribute) {
  std::string path = dir.write("c.txt", "old content\r\n");
  TextDeclaration refused(path);
  refused.call(Op::Create);
  EXPECT_EQ(refused.error(), 54);
  EXPECT_EQ(refused.message(), "No Create Attribute");
  EXPECT_EQ(readFile(path), "old content\r\n");

  TextDeclaration creating(path, 255, store::TableAttribute::kMayCreate);
  // With the attribute, Create cuts an existing file to nothing and leaves it closed; an Open is
  // still needed before it can be used.
  creating.call(Op::Create);
  EXPECT_EQ(creating.error(), 0);
  EXPECT_EQ(readFile(path), "");
  EXPECT_EQ(creating.stateLink(), nullptr);

  TextDeclaration fresh(dir.file("new.txt"), 255, store::TableAttribute::kMayCreate);
  fresh.call(Op::Create);
  EXPECT_EQ(fresh.error(), 0);
  fresh.call(Op::Open, kReadWriteDenyAll);
  EXPECT_EQ(fresh.error(), 0);
  EXPECT_EQ(fresh.call(Op::Bytes), 0);
}

TEST_F(AsciiEntryTest, CreateDoesNotCutAFileInUse) {
  std::string path = dir.write("busy.txt", "in use\r\n");
  TextDeclaration reader(path);
  reader.call(Op::Open, kReadOnlyDenyAll);
  TextDeclaration creating(path, 255, store::TableAttribute::kMayCreate);
  // The refusal must come before the file is cut, or the reader would lose the text under its
  // hands.
  creating.call(Op::Create);
  EXPECT_EQ(creating.error(), 5);
  EXPECT_EQ(readFile(path), "in use\r\n");
}

TEST_F(AsciiEntryTest, CopyRenameAndRemoveWorkOnTheClosedFile) {
  std::string path = dir.write("a.txt", "text\r\n");
  TextDeclaration file(path);
  // The spaces after the target name are dropped, so the copy is found under the plain name.
  file.call(Op::Copy, 0, {dir.file("b.txt") + "   "});
  EXPECT_EQ(file.error(), 0);
  EXPECT_EQ(readFile(dir.file("b.txt")), "text\r\n");

  file.call(Op::Rename, 0, {dir.file("b.txt")});
  EXPECT_EQ(file.error(), 5);  // the target exists: nothing is replaced
  EXPECT_EQ(readFile(path), "text\r\n");

  file.call(Op::Rename, 0, {dir.file("c.txt")});
  EXPECT_EQ(file.error(), 0);
  EXPECT_EQ(readFile(dir.file("c.txt")), "text\r\n");
  file.call(Op::Open, kReadOnlyDenyAll);
  // Rename moves the file but leaves the declaration's name alone, so the old name is no longer
  // found and a second declaration is needed for the new one.
  EXPECT_EQ(file.error(), 2);

  TextDeclaration moved(dir.file("c.txt"));
  moved.call(Op::Copy, 0, {""});
  EXPECT_EQ(moved.error(), 45);
  moved.call(Op::Remove);
  EXPECT_EQ(moved.error(), 0);
  moved.call(Op::Remove);
  // The first Remove took the file away, so the second finds none and says so instead of passing
  // quietly.
  EXPECT_EQ(moved.error(), 2);
}

}  // namespace
}  // namespace vellico::textdrv
