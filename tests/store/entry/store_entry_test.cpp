/*
 * Drives storeEntry with operation codes and checks which calls are refused, which error they
 * post, how the state flags change and when the table state is thrown away. Many tests put a
 * scripted handler into the shared table of operations, so the rules around an operation can be
 * tested without a data file. The fixture owns one declared table, resets the script and the error
 * state before a test, and restores handlers, state and transaction after it. Further tests cover
 * Name and Send, the registration block, and the links between a declaration and its state,
 * including one state per thread.
 */
#include "store/store_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <thread>

#include "runtime/error_state.h"
#include "store/declarations/table_state.h"
#include "store/entry/open_tables.h"
#include "store/entry/operation_rules.h"
#include "store/file/transaction.h"
#include "store/operations.h"
#include "store/table/table_operations.h"
#include "tests/store/entry/descriptor_builder.h"

namespace vellico::store {
namespace {

using testing::DescriptorBuilder;
using testing::TestTable;
using namespace StateFlag;

// One letter per state flag, so the tables below read as sets: O | W | C is an open, writable
// table with a current record.
constexpr std::uint8_t O = kIsOpen, C = kHasCurrent, T = kInTransaction, S = kStreaming,
                       L = kTableLocked, Q = kSequenceSet, W = kWritable, X = kExclusive;

// The answer of the next scripted operations; 0 means success.
std::int32_t g_handlerError = 0;
int g_handlerCalls = 0;

// Stands in for an operation that needs a data file.
std::int32_t scriptedHandler(TableState& state, DriverCall&, std::int32_t& result) {
  // Tells a call that was refused, where the count stays 0, from one whose operation ran and
  // failed.
  ++g_handlerCalls;
  // Set on failure too, so the tests can see that storeEntry answers 0 instead of passing this on
  // after an error.
  result = 7;
  // Stands in for the name a successful Open would record, which Name is later expected to return.
  if (g_handlerError == 0) state.fileName = "/data/TESTTAB.VDB";
  return g_handlerError;
}

// Two fields of 8 and 4 bytes fill the 12 byte record that the fixture declares.
std::vector<std::uint8_t> simpleText() {
  return DescriptorBuilder().text(0, "TST:NAME", 8).text(8, "TST:CODE", 4).done();
}

// Gives each test the same closed table with one key. The handlers, the error state and the
// transaction belong to the process, so the constructor and destructor keep one test's changes
// from reaching the next.
class StoreEntryTest : public ::testing::Test {
 protected:
  StoreEntryTest() : saved_(tableOperations()) {
    g_handlerError = 0;
    g_handlerCalls = 0;
    runtime::errorState().clear();
  }
  ~StoreEntryTest() override {
    tableOperations() = saved_;
    // Runs while table_ still exists, since members are destroyed after this body; the state is
    // linked into that declaration.
    discardTableState(table_.table);
    // Undoes what a test did to the process's transaction, such as the control file name set
    // through Send.
    Transaction::process().init();
  }

  // Every operation that needs a data file runs the scripted handler.
  void scriptAllHandlers() {
    for (int code = kFirstOperationCode; code <= kLastOperationCode; ++code) {
      // Name and Send keep their real handlers, because the tests check their answers and both
      // work without a file.
      if (code != static_cast<int>(Op::Name) && code != static_cast<int>(Op::Send)) {
        tableOperations().handlers[code] = scriptedHandler;
      }
    }
  }
  // Builds the state (Name needs nothing) and puts it into `flags`.
  TableState& stateWith(std::uint8_t flags) {
    // Calls Name only when there is no state yet; on a closed table it builds one and leaves it in
    // place.
    if (tableStateOf(table_.table) == nullptr) Name(table_.table);
    TableState& state = *tableStateOf(table_.table);
    // Replaces the whole flag byte, so a state can claim to be open although no file was opened
    // for it.
    state.flags = flags;
    return state;
  }
  std::int32_t call(int code, DriverCall& c) { return storeEntry(code, &table_.table, c); }
  std::int32_t call(int code) {
    DriverCall c;
    return call(code, c);
  }
  // A discarded state counts as no flags, so a row for a closed table expects 0 whether or not the
  // state survives.
  std::uint8_t flags() const {
    const TableState* state = tableStateOf(table_.table);
    return state == nullptr ? 0 : state->flags;
  }

  TableOperations saved_;
  // Has the create attribute, without which the Create rows would fail with 54.
  TestTable table_{simpleText(), 12, {{1}}, {}, storeEntry, TableAttribute::kMayCreate};
};

// One row of the rule table. handlerError has an effect only if the operation runs; a refused row
// has ran set to false and the rule's own code in error, or -1 when the call is passed over
// without a word.
struct RuleCase {
  const char* what;
  int code;
  std::uint8_t before;
  std::int32_t handlerError;  // what the operation answers when it runs
  std::int32_t error;         // the call's error; -1 leaves the error state alone
  std::uint8_t after;
  bool ran;
};

// Operation code x state flags -> error code and flags, with every operation
// that needs a file scripted.
TEST_F(StoreEntryTest, RulesDecideErrorsAndFlags) {
  // Some rows fix which refusal wins when several apply. Delete on a read only table without a
  // current record gives 33, not 5. Empty gives 63 for a table that isn't exclusive, even if it is
  // also read only or in a transaction. Other rows fix what survives a failure: a failed GetByKey
  // drops the current record, O | C to O, while a failed Reget keeps it. Unlock takes away L but
  // leaves X, so O | L | X becomes O | X.
  const RuleCase cases[] = {
      {"Next before a sequence", 0x18, O | C, 0, 33, O, false},
      {"Next in a sequence", 0x18, O | Q, 0, 0, O | Q | C, true},
      {"Next past the end", 0x18, O | Q | C, 33, 33, O | Q, true},
      {"Put right after Open", 0x1E, O | W, 0, 33, O | W, false},
      {"Delete right after Open", 0x0B, O | W, 0, 33, O | W, false},
      {"Delete the current record", 0x0B, O | W | C, 0, 0, O | W, true},
      {"Delete read only without current", 0x0B, O, 0, 33, O, false},
      {"Delete closed", 0x0B, 0, 0, 37, 0, false},
      {"Empty read only deny none", 0x0D, O, 0, 63, O, false},
      {"Empty in a transaction, not exclusive", 0x0D, O | W | T, 0, 63, O | W | T, false},
      {"Open an open table", 0x19, O, 0, 52, O, false},
      {"Add read only", 0x01, O, 0, 5, O, false},
      {"Add", 0x01, O | W, 0, 0, O | W | C, true},
      {"Build deny none", 0x03, O | W, 0, 63, O | W, false},
      {"Build closed", 0x03, 0, 0, 0, 0, true},
      {"Build in a transaction", 0x03, O | W | X | T, 0, 56, O | W | X | T, false},
      {"Empty not exclusive", 0x0D, O | W, 0, 63, O | W, false},
      {"Empty exclusive read only", 0x0D, O | X, 0, 5, O | X, false},
      {"Commit without Logout", 0x08, O, 0, -1, O, false},
      {"Commit", 0x08, O | T, 0, 0, O, true},
      {"Rollback without Logout", 0x28, O, 0, -1, O, false},
      {"Rollback", 0x28, O | T, 0, 0, O, true},
      {"Flush without Stream", 0x1D, O, 0, -1, O, false},
      {"Flush", 0x1D, O | S, 0, 0, O, true},
      {"Stream while streaming", 0x38, O | S, 0, -1, O | S, false},
      {"Stream", 0x38, O, 0, 0, O | S, true},
      {"Unlock without Lock", 0x32, O, 0, -1, O, false},
      {"Unlock in a transaction", 0x32, O | L | T, 0, 56, O | L | T, false},
      {"Unlock", 0x32, O | L | X, 0, 0, O | X, true},
      {"Lock while locked", 0x14, O | L, 0, -1, O | L, false},
      {"Lock", 0x14, O, 0, 0, O | L | X, true},
      {"LockFor", 0x15, O, 0, 0, O | L | X, true},
      {"LockFor timed out", 0x15, O, 32, 32, O, true},
      {"Logout twice", 0x16, O | T, 0, 56, O | T, false},
      {"Logout", 0x16, O, 0, 0, O | T, true},
      {"Close in a transaction", 0x07, O | T, 0, 56, O | T, false},
      {"GetByKey not found", 0x0F, O | C, 35, 35, O, true},
      {"GetByPointer", 0x10, O, 0, 0, O | C, true},
      {"Reget failed keeps current", 0x42, O | C, 35, 35, O | C, true},
      {"SetKey", 0x2C, O, 0, 0, O | Q, true},
      {"SetKeyAtValue failed", 0x2D, O | Q, 35, 35, O, true},
      {"ResetFile", 0x3F, O, 0, 0, O | Q, true},
      {"Skip", 0x31, O | Q | C, 0, 0, O | Q, true},
      {"Skip failed", 0x31, O | Q | C, 33, 33, O | Q, true},
      {"Pack", 0x1A, O | W | X | C | Q, 0, 0, O | W | X, true},
      {"Pack failed", 0x1A, O | W | X | C | Q, 5, 5, O | W | X, true},
      {"PutAt failed", 0x36, O | W | C, 35, 35, O | W, true},
      {"Pointer without current", 0x1B, O, 0, 33, O, false},
      {"Position without current", 0x3D, O, 0, 33, O, false},
      {"code 0x23 closed", 0x23, 0, 0, 80, 0, false},
      {"code 0x23 open", 0x23, O | W | X | C | Q, 0, 80, O | W | X | C | Q, false},
      {"code 0x27 open", 0x27, O, 0, 80, O, false},
      {"code 0x33 closed", 0x33, 0, 0, 37, 0, false},
      {"code 0x33 open", 0x33, O, 0, 80, O, false},
      {"code 0x46 closed", 0x46, 0, 0, 37, 0, false},
      {"code 0x3B writable", 0x3B, O | W, 0, 80, O | W, false},
      {"code 0x48 open", 0x48, O, 0, 80, O, false},
      {"code 0x35 open", 0x35, O, 0, 80, O, false},
      {"code 0x37 read only", 0x37, O, 0, 5, O, false},
      {"code 0x37 writable", 0x37, O | W, 0, 80, O | W, false},
      {"code 0x3B read only", 0x3B, O, 0, 5, O, false},
      {"code 0x44 open", 0x44, O, 0, 80, O, false},
      {"code 0x47 closed", 0x47, 0, 0, 80, 0, false},
      {"code 0x50 open", 0x50, O, 0, 80, O, false},
      {"code 0", 0x00, O, 0, 80, O, false},
      {"code 0x51", 0x51, O, 0, 80, O, false},
      {"code 0xFF", 0xFF, 0, 0, 80, 0, false},
  };
  scriptAllHandlers();
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row needs a new state, since a row before it may have changed the flags or thrown the
    // state away.
    discardTableState(table_.table);
    stateWith(c.before);
    // 89 is a marker that no row expects as its error: a row with error 0 must clear it, a row
    // with -1 must leave it.
    runtime::errorState().post(89);  // what the call before left
    g_handlerError = c.handlerError;
    g_handlerCalls = 0;
    DriverCall driverCall;
    const std::int32_t result = call(c.code, driverCall);
    EXPECT_EQ(g_handlerCalls, c.ran ? 1 : 0);
    EXPECT_EQ(flags(), c.after);
    const int posted = c.error == -1 ? 89 : c.error;
    EXPECT_EQ(runtime::errorState().code(), posted);
    if (c.error != 0 && c.error != -1) {
      // An error is posted together with the declaration it concerns.
      EXPECT_EQ(runtime::errorState().declaration(), &table_.table);
    }
    if (c.error == 0 && c.ran) {
      EXPECT_EQ(result, 7);
    }
    // Covers the rows with -1 too: a call that is passed over also answers 0.
    if (c.error != 0) {
      EXPECT_EQ(result, 0);
    }
  }
}

// These two answer 1 when they can't run, unlike the operations above, which answer 0. A loop that
// reads until one of them is true therefore ends on a closed table or one without a sequence.
TEST_F(StoreEntryTest, BofAndEofAnswerOneWhenRefused) {
  scriptAllHandlers();
  for (int code : {0x02, 0x0E}) {
    SCOPED_TRACE(code);
    // Open but with no sequence set, which is what brings 33 here.
    stateWith(O);
    EXPECT_EQ(call(code), 1);
    EXPECT_EQ(runtime::errorState().code(), 33);
    discardTableState(table_.table);
    EXPECT_EQ(call(code), 1);  // closed
    EXPECT_EQ(runtime::errorState().code(), 37);
  }
}

TEST_F(StoreEntryTest, OperationsWithoutResetLeaveTheErrorState) {
  scriptAllHandlers();
  for (int code : {0x02, 0x0E, 0x17, 0x20, 0x21, 0x1B, 0x1C, 0x41, 0x49, 0x4D}) {
    SCOPED_TRACE(code);
    // A current record and a sequence are both set, so none of these codes is refused; Pointer,
    // 0x1B, would otherwise post 33.
    stateWith(O | C | Q);
    runtime::errorState().post(35);
    // 0x17 is Name, which is not scripted and has a text result, so its number is 0; the others
    // hand back the script's 7.
    EXPECT_EQ(call(code), 7 * (code != 0x17));
    EXPECT_EQ(runtime::errorState().code(), 35);
  }
  stateWith(O);
  runtime::errorState().post(35);
  call(0x12);  // Hold resets it
  EXPECT_EQ(runtime::errorState().code(), 0);
  EXPECT_EQ(runtime::errorState().declaration(), nullptr);
}

TEST_F(StoreEntryTest, OpenTakesWritableAndExclusiveFromTheMode) {
  scriptAllHandlers();
  struct ModeCase {
    std::int32_t mode;
    std::uint8_t flags;
  };
  // The low hex digit decides writing: 0 gives none, 1 and 2 set W. The high digit decides
  // exclusive use: 1, 2 and 3 set X, 0 and 4 do not. So 0x12 gives O | W | X and 0x42 gives O | W.
  const ModeCase cases[] = {{0x42, O | W}, {0x40, O},         {0x10, O | X}, {0x20, O | X},
                            {0x30, O | X}, {0x12, O | W | X}, {0x00, O},     {0x01, O | W}};
  // Open is 0x19 and Share 0x30; both follow the same rule for the mode.
  for (int code : {0x19, 0x30}) {
    for (const ModeCase& c : cases) {
      SCOPED_TRACE(c.mode);
      discardTableState(table_.table);
      DriverCall driverCall;
      driverCall.number = c.mode;
      call(code, driverCall);
      EXPECT_EQ(runtime::errorState().code(), 0);
      EXPECT_EQ(flags(), c.flags);
      EXPECT_EQ(tableStateOf(table_.table)->openMode, c.mode);
      // A successful open enters the declaration in the list of open tables, and Close takes it
      // out again.
      ASSERT_EQ(openTables().size(), 1u);
      EXPECT_EQ(openTables()[0], &table_.table);
      call(0x07);
      EXPECT_EQ(tableStateOf(table_.table), nullptr);  // Close discards the state
      EXPECT_TRUE(openTables().empty());
    }
  }
}

// Whether the state goes depends on the operation and on its error. Close, Create, Copy, Rename
// and Remove end without a state, Open and Share lose it when they fail, and error 37 discards it
// in any of these rows. The refusals 52 and 56 keep it, because the table is still open and in
// use.
TEST_F(StoreEntryTest, DiscardFollowsTheRowAndTheError) {
  scriptAllHandlers();
  struct DiscardCase {
    const char* what;
    int code;
    std::uint8_t before;
    std::int32_t handlerError;
    std::int32_t error;
    bool discarded;
  };
  const DiscardCase cases[] = {
      {"Close", 0x07, O, 0, 0, true},
      {"Close failed commit", 0x07, O, 5, 5, true},
      {"Close of a closed table", 0x07, 0, 0, 37, true},
      {"any 37", 0x18, 0, 0, 37, true},
      {"Create", 0x0A, 0, 0, 0, true},
      {"Create on an open table", 0x0A, O, 0, 52, false},
      {"Copy failed", 0x09, 0, 2, 2, true},
      {"Rename", 0x26, 0, 0, 0, true},
      {"Remove", 0x25, 0, 0, 0, true},
      {"Open failed", 0x19, 0, 2, 2, true},
      {"Share failed", 0x30, 0, 5, 5, true},
      {"Open of an open table", 0x19, O, 0, 52, false},
      {"Next failed", 0x18, O | Q, 33, 33, false},
      {"Close in a transaction", 0x07, O | T, 0, 56, false},
  };
  for (const DiscardCase& c : cases) {
    SCOPED_TRACE(c.what);
    discardTableState(table_.table);
    stateWith(c.before);
    g_handlerError = c.handlerError;
    call(c.code);
    EXPECT_EQ(runtime::errorState().code(), c.error);
    EXPECT_EQ(tableStateOf(table_.table) == nullptr, c.discarded);
  }
}

TEST_F(StoreEntryTest, CreateNeedsTheCreateAttribute) {
  scriptAllHandlers();
  // The attribute is read from the declaration at the call, so clearing it here is enough to have
  // Create refused before its handler runs.
  table_.table.attributes = 0;
  call(0x0A);
  EXPECT_EQ(runtime::errorState().code(), 54);
  EXPECT_EQ(g_handlerCalls, 0);
  EXPECT_EQ(tableStateOf(table_.table), nullptr);
}

TEST_F(StoreEntryTest, OpenRefusesAnEmptyName) {
  scriptAllHandlers();
  // The length decides that the name is empty; the call is refused with 45 before the handler and
  // leaves no state.
  table_.table.name = {"", 0};
  DriverCall driverCall;
  driverCall.number = 0x42;
  call(0x19, driverCall);
  EXPECT_EQ(runtime::errorState().code(), 45);
  EXPECT_EQ(g_handlerCalls, 0);
  EXPECT_EQ(tableStateOf(table_.table), nullptr);
}

TEST_F(StoreEntryTest, OperationsThatNeedAFileReachTheirHandlers) {
  // No data file of this name exists here: the table operations say so
  // (Copy without a new name has no target) and leave no state.
  const std::pair<int, std::int32_t> closed[] = {{0x19, 2}, {0x25, 2}, {0x09, 45}};
  // The handlers are the real ones here, so these errors come from the table operations and not
  // from a script.
  for (auto [code, error] : closed) {
    SCOPED_TRACE(code);
    DriverCall driverCall;
    driverCall.number = 0x42;
    call(code, driverCall);
    EXPECT_EQ(runtime::errorState().code(), error);
    EXPECT_EQ(tableStateOf(table_.table), nullptr);
  }
  // A state marked open that never opened a file is answered, not followed.
  for (int code : {0x18, 0x01, 0x3D, 0x20}) {
    SCOPED_TRACE(code);
    // W, C and Q are set so that the rules let all four calls through: Add needs W, Position needs
    // C, Next needs Q. The 37 then comes from the operation, which finds no file, and it discards
    // the state.
    stateWith(O | W | C | Q);
    call(code);
    EXPECT_EQ(runtime::errorState().code(), 37);
    EXPECT_EQ(tableStateOf(table_.table), nullptr);
  }
}

TEST_F(StoreEntryTest, CommitFollowsEveryOperationOnAnOpenTable) {
  scriptAllHandlers();
  // Static, so that the lambda below can use them without a capture. They keep their values if the
  // test runs again, hence the assignments that follow.
  static int commits = 0;
  static std::int32_t commitError = 0;
  commits = 0;
  tableOperations().commitAfterOperation = [](TableState&) {
    ++commits;
    return commitError;
  };
  stateWith(O | Q);
  call(0x18);
  EXPECT_EQ(commits, 1);
  call(0x23);  // refused, committed all the same
  EXPECT_EQ(commits, 2);
  commitError = 5;
  // The scripted Next succeeds and just the commit fails, yet the call counts as failed: the flags
  // fall from O | Q | C to O | Q.
  call(0x18);
  EXPECT_EQ(runtime::errorState().code(), 5);  // the commit's error is the call's
  EXPECT_EQ(flags(), O | Q);                   // Next's failure clears HasCurrent
  commitError = 0;
  // Without a state the next Name finds a closed table, so the count has to stay at 3.
  discardTableState(table_.table);
  call(0x17);
  EXPECT_EQ(commits, 3);  // closed: no commit
}

// Code 0x4A is answered before the declaration is looked at: the same broken declaration gives 75
// for the codes in the next test, but here no state is built and the old error stays.
TEST_F(StoreEntryTest, NothingCodeAnswersAtOnce) {
  TestTable broken({0x12, 0}, 12, {}, {}, storeEntry);
  runtime::errorState().post(35);
  DriverCall driverCall;
  EXPECT_EQ(storeEntry(0x4A, &broken.table, driverCall), 0);
  EXPECT_EQ(+broken.table.stateLink, nullptr);
  EXPECT_EQ(runtime::errorState().code(), 35);
}

TEST_F(StoreEntryTest, AnUnparseableDeclarationFailsEveryCall) {
  TestTable broken({0x12, 0}, 12, {}, {}, storeEntry);
  // Mixes operations that need no open table with one that is refused on a good declaration, 0x23:
  // the failed parse comes before those rules, and no state is left.
  for (int code : {0x17, 0x3C, 0x19, 0x07, 0x23}) {
    SCOPED_TRACE(code);
    DriverCall driverCall;
    storeEntry(code, &broken.table, driverCall);
    EXPECT_EQ(runtime::errorState().code(), 75);
    EXPECT_EQ(+broken.table.stateLink, nullptr);
  }
  DriverCall driverCall;
  // 0x0E answers 1 here as well, so a reading loop ends on a broken declaration too.
  EXPECT_EQ(storeEntry(0x0E, &broken.table, driverCall), 1);
  // The descriptor text is the good one; the record length alone causes the failure, and it has an
  // error of its own.
  TestTable tooLong(simpleText(), 64001, {}, {}, storeEntry);
  EXPECT_EQ(Records(tooLong.table), 0);
  EXPECT_EQ(runtime::errorState().code(), 47);
  EXPECT_EQ(runtime::errorState().declaration(), &tooLong.table);
}

TEST_F(StoreEntryTest, NameGivesTheDeclaredNameWhileClosed) {
  scriptAllHandlers();
  const char longer[] = "FOLDERS AND MORE";
  // The length counts, not the terminating zero: 6 takes "FOLDER" out of the longer text.
  table_.table.name = {longer, 6};
  EXPECT_EQ(Name(table_.table), "FOLDER");
  EXPECT_NE(tableStateOf(table_.table), nullptr);  // the first call builds the state
  Open(table_.table, 0x42);
  EXPECT_EQ(Name(table_.table), "/data/TESTTAB.VDB");
  Close(table_.table);
  // Close threw away the state with the opened file's name, so the declared name is given again.
  EXPECT_EQ(Name(table_.table), "FOLDER");
}

TEST_F(StoreEntryTest, SendAnswersRegisterAndTheOptions) {
  runtime::errorState().post(35);
  const std::string address = Send(table_.table, "REGISTER");
  EXPECT_EQ(address, std::to_string(reinterpret_cast<std::uintptr_t>(&storeRegistration())));
  EXPECT_EQ(runtime::errorState().code(), 0);
  EXPECT_EQ(tableStateOf(table_.table), nullptr);  // closed: the state is thrown away
  EXPECT_EQ(registrationOf(table_.table), &storeRegistration());

  struct SendCase {
    const char* option;
    const char* reply;
  };
  // The words are matched exactly: lower case or a trailing space makes REGISTER unknown. PNM= is
  // recognised on a closed table but has no tables to name, so its reply is empty and not the
  // message.
  const SendCase cases[] = {
      {"register", "SEND arg not recognised"},
      {"REGISTER ", "SEND arg not recognised"},
      {"", "SEND arg not recognised"},
      {"QUICKSCAN=on", "SEND arg not recognised"},
      {"PNM=", ""},
      {"PNM=A", ""},
  };
  for (const SendCase& c : cases) {
    SCOPED_TRACE(c.option);
    runtime::errorState().post(35);
    EXPECT_EQ(Send(table_.table, c.option), c.reply);
    // Send clears the error left before it even when it doesn't recognise the option.
    EXPECT_EQ(runtime::errorState().code(), 0);
    // Unlike REGISTER on a closed table, these options leave the state in place.
    EXPECT_NE(tableStateOf(table_.table), nullptr);
  }

  // TCF= is found after other text in the option; what follows it becomes the control file name of
  // the process's transaction.
  EXPECT_EQ(Send(table_.table, "x TCF=/var/tmp/ctl.tcf"), "");
  EXPECT_EQ(Transaction::process().controlFileName(), "/var/tmp/ctl.tcf");
}

TEST_F(StoreEntryTest, SendOnAnOpenTable) {
  scriptAllHandlers();
  // Acts as a file with two tables, A and B. An empty name asks for the first, a known one for the
  // next, and an empty answer marks the end, so the calls below give "A", "B" and "".
  tableOperations().tableNameAfter = [](TableState&, std::string_view after, std::string& name) {
    name = after.empty() ? "A" : after == "A" ? "B" : "";
    return 0;
  };
  Open(table_.table, 0x42);
  // Kept to show that REGISTER on an open table leaves this very state, not a new one built in its
  // place.
  TableState* state = tableStateOf(table_.table);
  EXPECT_EQ(Send(table_.table, "REGISTER"),
            std::to_string(reinterpret_cast<std::uintptr_t>(&storeRegistration())));
  EXPECT_EQ(tableStateOf(table_.table), state);  // open: kept
  EXPECT_EQ(Send(table_.table, "PNM="), "A");
  EXPECT_EQ(Send(table_.table, "PNM=A"), "B");
  EXPECT_EQ(Send(table_.table, "PNM=B"), "");
  Close(table_.table);
}

TEST_F(StoreEntryTest, RegistrationBlockDescribesTheStore) {
  const DriverRegistration& block = storeRegistration();
  // Compares 21 bytes, so the bytes after the name have to be zero as well.
  EXPECT_EQ(std::memcmp(block.driverName, "VSTORE\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 21), 0);
  // The entry lies at offset 106, which is not aligned for a pointer. The unary plus makes a copy,
  // so that EXPECT_EQ does not bind a reference to the member itself.
  EXPECT_EQ(+block.entry, &storeEntry);
  EXPECT_EQ(+block.fieldInfoSize, 37u);
  EXPECT_EQ(+block.keyInfoSize, 37u);
  EXPECT_EQ(+block.largeFieldInfoSize, 40u);
  EXPECT_EQ(+block.tableStateSize, 126u);
  for (std::uint8_t b : block.reserved) EXPECT_EQ(b, 0);
  EXPECT_EQ(offsetof(DriverRegistration, entry), 106u);
  // Depends on the pointer size: with 8 byte pointers it is 106 + 8 + 24 = 138.
  EXPECT_EQ(offsetof(DriverRegistration, fieldInfoSize), 106u + sizeof(void*) + 24);

  const auto codes = supportedOperationCodes(block.supportedCodes);
  // The first byte holds one less than the number of codes: 63 for the 64 that follow.
  EXPECT_EQ(block.supportedCodes[0], 63);
  ASSERT_EQ(codes.size(), 64u);
  // The property operations answer 80, so the list does not offer them.
  const int unlisted[] = {static_cast<int>(Op::CurrentKey),
                          static_cast<int>(Op::LargeFieldSetProperty),
                          static_cast<int>(Op::LargeFieldGetProperty)};
  std::vector<int> listed;
  for (int code = kFirstOperationCode; code <= kLastOperationCode; ++code) {
    if (operationRule(code).listed &&
        std::find(std::begin(unlisted), std::end(unlisted), code) == std::end(unlisted)) {
      listed.push_back(code);
    }
  }
  // The codes have to come in ascending order, as the loop collects them. The rule table lists 67
  // rows, and leaving out the three property operations gives the 64.
  EXPECT_EQ(std::vector<int>(codes.begin(), codes.end()), listed);
  const auto types = supportedTypeBytes(block.supportedCodes);
  const std::vector<int> expectedTypes = {0x01, 0x02, 0x03, 0x06, 0x07, 0x08, 0x09, 0x0A,
                                          0x12, 0x13, 0x14, 0x15, 0x1A, 0x16, 0x17};
  EXPECT_EQ(std::vector<int>(types.begin(), types.end()), expectedTypes);
}

TEST_F(StoreEntryTest, EveryListedRowCarriesItsCodesOperation) {
  // The operation codes the callers know are exactly the listed rows plus
  // the code that answers at once.
  const int known[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C,
                       0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,
                       0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x24, 0x25,
                       0x26, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32,
                       0x34, 0x36, 0x38, 0x39, 0x3A, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42,
                       0x43, 0x49, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F};
  std::vector<int> listed;
  for (int code = kFirstOperationCode; code <= kLastOperationCode; ++code) {
    if (operationRule(code).listed) listed.push_back(code);
  }
  // Fails in both directions: for a known code whose row is not listed and for a listed row that
  // isn't known, such as 0x23 or 0x27.
  EXPECT_EQ(listed, std::vector<int>(std::begin(known), std::end(known)));
}

TEST_F(StoreEntryTest, PerThreadDeclarationsKeepOneStatePerThread) {
  scriptAllHandlers();
  // Has to be set before the first call, because that call builds the state.
  table_.table.attributes |= TableAttribute::kPerThread;
  Open(table_.table, 0x42);
  TableState* mine = tableStateOf(table_.table);
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(+table_.keyBlocks[0].link, &mine->keys[0]);

  std::string otherName;
  // Both threads use the same declaration, but the second must not see the table that this one
  // opened. otherName is read after join(), so the two threads don't touch it at the same time.
  std::thread other([&] {
    otherName = Name(table_.table);  // a fresh state of its own: closed
    EXPECT_NE(tableStateOf(table_.table), mine);
  });
  other.join();
  EXPECT_EQ(otherName, "TESTTAB");

  EXPECT_EQ(Name(table_.table), "/data/TESTTAB.VDB");
  EXPECT_EQ(tableStateOf(table_.table), mine);
  // The key blocks are shared by the threads, so after a call from this one the link must lead to
  // this thread's state again.
  EXPECT_EQ(+table_.keyBlocks[0].link, &mine->keys[0]);
  Close(table_.table);
  EXPECT_EQ(+table_.keyBlocks[0].link, nullptr);
}

TEST_F(StoreEntryTest, StateLinksIntoTheDeclaration) {
  // The last two values are the field's type and its size of 16 bytes. Link and buffer start as
  // null and are filled in when the state is built.
  LargeFieldDeclaration memo{{"TST:MEMO", 8}, {"", 0}, nullptr, nullptr, 0x12, 16};
  LargeFieldDeclaration* list[] = {&memo};
  table_.table.largeFields = list;
  table_.table.largeFieldCount = 1;
  Name(table_.table);
  TableState* state = tableStateOf(table_.table);
  ASSERT_NE(state, nullptr);
  // The links run both ways: the key's state knows its owner, and the declaration's key block
  // points at the key's state.
  EXPECT_EQ(state->keys[0].owner, state);
  EXPECT_EQ(+table_.keyBlocks[0].link, &state->keys[0]);
  EXPECT_EQ(+memo.link, &state->largeFields[0]);
  ASSERT_NE(+memo.buffer, nullptr);
  // The buffer comes from the state and starts as 16 spaces, not zeros.
  EXPECT_EQ(std::string(memo.buffer, 16), std::string(16, ' '));
  // Called here and not left to the fixture, because memo and list are locals that are gone by the
  // time its destructor runs. Every link and the buffer must be null again, so that nothing in the
  // declaration points into the discarded state.
  discardTableState(table_.table);
  EXPECT_EQ(+table_.table.stateLink, nullptr);
  EXPECT_EQ(+table_.keyBlocks[0].link, nullptr);
  EXPECT_EQ(+memo.link, nullptr);
  EXPECT_EQ(+memo.buffer, nullptr);
}

}  // namespace
}  // namespace vellico::store
