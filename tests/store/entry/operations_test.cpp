/*
 * Checks that each operation function packs its arguments into the right DriverCall fields and
 * passes them, with the right operation code, to the entry named in the table's declaration. A
 * recording entry takes the place of a store: it copies what it received into g_seen and answers
 * with values made from the code. One table of cases covers arguments and numeric results, and the
 * later tests cover text results and finding a store's registration block.
 */
#include "store/operations.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "store/store_entry.h"
#include "tests/store/entry/descriptor_builder.h"

namespace vellico::store {
namespace {

using testing::DescriptorBuilder;
using testing::TestTable;

// What the entry saw of the last call.
struct SeenCall {
  int code = 0;
  TableDeclaration* table = nullptr;
  KeyDeclaration* key = nullptr;
  KeyDeclaration* secondKey = nullptr;
  std::int32_t number = 0, from = 0, to = 0;
  std::vector<std::string> texts;
};
// Holds the last call alone, so a test has to look at it before it makes another one.
SeenCall g_seen;

// Both answers carry the operation code, so a mixed-up operation shows in the result too. Name has
// code 23: it answers the number 123 and the text "reply 23".
std::int32_t recordingEntry(int code, TableDeclaration* table, DriverCall& call) {
  g_seen =
      SeenCall{code, table, call.key, call.secondKey, call.number, call.from, call.to, call.texts};
  call.textResult = "reply " + std::to_string(code);
  return 100 + code;
}

// One call and what the entry should see of it. run gets the table and both keys, and a lambda
// uses those it needs; those for operations without a numeric result return 0. Fields that an
// operation doesn't set are expected to be zero or empty.
struct CallCase {
  const char* what;
  std::function<std::int32_t(TableDeclaration&, KeyDeclaration&, KeyDeclaration&)> run;
  Op op;
  int key;  // 0 none, 1 first key, 2 second key
  int secondKey;
  std::int32_t number, from, to;
  std::vector<std::string> texts;
};

TEST(Operations, BuildTheCallAndGoThroughTheDeclaredEntry) {
  TestTable t(DescriptorBuilder().text(0, "T:A", 4).done(), 4, {{1}, {1}}, {}, recordingEntry);
  KeyDeclaration& k1 = t.keyBlocks[0];
  KeyDeclaration& k2 = t.keyBlocks[1];
  using T = TableDeclaration;
  using K = KeyDeclaration;
  const std::vector<CallCase> cases = {
      {"Add",
       [](T& t, K&, K&) {
         Add(t);
         return 0;
       },
       Op::Add,
       0,
       0,
       0,
       0,
       0,
       {}},
      {"Open",
       [](T& t, K&, K&) {
         Open(t, 0x42);
         return 0;
       },
       Op::Open,
       0,
       0,
       0x42,
       0,
       0,
       {}},
      {"Share",
       [](T& t, K&, K&) {
         Share(t, 0x10);
         return 0;
       },
       Op::Share,
       0,
       0,
       0x10,
       0,
       0,
       {}},
      {"Next",
       [](T& t, K&, K&) {
         Next(t);
         return 0;
       },
       Op::Next,
       0,
       0,
       0,
       0,
       0,
       {}},
      {"Bof", [](T& t, K&, K&) { return Bof(t); }, Op::Bof, 0, 0, 0, 0, 0, {}},
      {"Records", [](T& t, K&, K&) { return Records(t); }, Op::Records, 0, 0, 0, 0, 0, {}},
      {"GetByKey",
       [](T& t, K& a, K&) {
         GetByKey(t, a);
         return 0;
       },
       Op::GetByKey,
       1,
       0,
       0,
       0,
       0,
       {}},
      {"GetByPointer",
       [](T& t, K&, K&) {
         GetByPointer(t, 17);
         return 0;
       },
       Op::GetByPointer,
       0,
       0,
       17,
       0,
       0,
       {}},
      {"GetByKeyPointer",
       [](T&, K& a, K&) {
         // Passes no table, so the declaration the entry receives has to come from the key, whose
         // table pointer TestTable has set.
         GetByKeyPointer(a, 9);
         return 0;
       },
       Op::GetByKeyPointer,
       1,
       0,
       9,
       0,
       0,
       {}},
      {"LockFor",
       [](T& t, K&, K&) {
         LockFor(t, 2);
         return 0;
       },
       Op::LockFor,
       0,
       0,
       2,
       0,
       0,
       {}},
      {"SetKey",
       [](T&, K&, K& b) {
         SetKey(b);
         return 0;
       },
       Op::SetKey,
       2,
       0,
       0,
       0,
       0,
       {}},
      {"SetKeyAtValue",
       [](T&, K& a, K& b) {
         SetKeyAtValue(a, b);
         return 0;
       },
       Op::SetKeyAtValue,
       1,
       2,
       0,
       0,
       0,
       {}},
      {"SetKeyAtValueAndPointer",
       [](T&, K& a, K& b) {
         // The keys are given in the reverse order of the SetKeyAtValue case, so an implementation
         // that sorts or swaps them fails one of the two.
         SetKeyAtValueAndPointer(b, a, 5);
         return 0;
       },
       Op::SetKeyAtValueAndPointer,
       2,
       1,
       5,
       0,
       0,
       {}},
      {"SetFileByKey",
       [](T& t, K&, K& b) {
         SetFileByKey(t, b);
         return 0;
       },
       Op::SetFileByKey,
       2,
       0,
       0,
       0,
       0,
       {}},
      {"Skip",
       [](T& t, K&, K&) {
         Skip(t, -3);
         return 0;
       },
       Op::Skip,
       0,
       0,
       -3,
       0,
       0,
       {}},
      {"KeyPointer", [](T&, K& a, K&) { return KeyPointer(a); }, Op::KeyPointer, 1, 0, 0, 0, 0, {}},
      {"Copy",
       [](T& t, K&, K&) {
         Copy(t, "NEW");
         return 0;
       },
       Op::Copy,
       0,
       0,
       0,
       0,
       0,
       {"NEW"}},
      {"ResetKey",
       [](T&, K& a, K&) {
         ResetKey(a, "pos");
         return 0;
       },
       Op::ResetKey,
       1,
       0,
       0,
       0,
       0,
       {"pos"}},
      {"BuildIndexFiltered",
       [](T&, K& a, K&) {
         BuildIndexFiltered(a, "+T:A", "T:A > 1");
         return 0;
       },
       Op::BuildIndexFiltered,
       1,
       0,
       0,
       0,
       0,
       {"+T:A", "T:A > 1"}},
      {"LargeFieldWrite",
       [](T& t, K&, K&) {
         // Three different numbers, so that exchanging number, from and to can't go unnoticed.
         LargeFieldWrite(t, 1, 3, 8, "memo");
         return 0;
       },
       Op::LargeFieldWrite,
       0,
       0,
       1,
       3,
       8,
       {"memo"}},
      {"LargeFieldSetProperty",
       [](T& t, K&, K&) {
         LargeFieldSetProperty(t, 2, "P", "V");
         return 0;
       },
       Op::LargeFieldSetProperty,
       0,
       0,
       2,
       0,
       0,
       {"P", "V"}},
      {"CurrentKey", [](T& t, K&, K&) { return CurrentKey(t); }, Op::CurrentKey, 0, 0, 0, 0, 0, {}},
  };
  // Turns the key numbers of a case into addresses: 0 means that the field must be null, 2 means
  // the second key block.
  KeyDeclaration* keys[] = {nullptr, &k1, &k2};
  for (const CallCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, a function that never reached the entry could match on values left by the case
    // before.
    g_seen = SeenCall{};
    const std::int32_t result = c.run(t.table, k1, k2);
    EXPECT_EQ(g_seen.code, static_cast<int>(c.op));
    // Holds for the functions that take just a key as well, such as SetKey and ResetKey.
    EXPECT_EQ(g_seen.table, &t.table);
    EXPECT_EQ(g_seen.key, keys[c.key]);
    EXPECT_EQ(g_seen.secondKey, keys[c.secondKey]);
    EXPECT_EQ(g_seen.number, c.number);
    EXPECT_EQ(g_seen.from, c.from);
    EXPECT_EQ(g_seen.to, c.to);
    EXPECT_EQ(g_seen.texts, c.texts);
    if (result != 0) {  // the numeric operations hand back the entry's result
      EXPECT_EQ(result, 100 + static_cast<int>(c.op));
    }
  }
}

TEST(Operations, TextResultsComeBack) {
  TestTable t(DescriptorBuilder().text(0, "T:A", 4).done(), 4, {{1}}, {}, recordingEntry);
  // The numbers in the replies are operation codes in decimal: 23 is 0x17 for Name, 61 is 0x3D for
  // Position.
  EXPECT_EQ(Name(t.table), "reply 23");
  EXPECT_EQ(Position(t.table), "reply 61");
  EXPECT_EQ(KeyPosition(t.keyBlocks[0]), "reply 62");
  EXPECT_EQ(g_seen.key, &t.keyBlocks[0]);
  EXPECT_EQ(Send(t.table, "QUICKSCAN=on"), "reply 60");
  EXPECT_EQ(g_seen.texts, std::vector<std::string>{"QUICKSCAN=on"});
  EXPECT_EQ(LargeFieldRead(t.table, 1, 2, 3), "reply 75");
  EXPECT_EQ(LargeFieldGetProperty(t.table, 1, "P"), "reply 79");
}

TEST(Operations, RegistrationOfReadsTheAnswer) {
  // Uses the real storeEntry, which answers the REGISTER request with the address of its
  // registration block as decimal text; registrationOf turns that text back into a pointer.
  TestTable store(DescriptorBuilder().text(0, "T:A", 4).done(), 4, {}, {}, storeEntry);
  EXPECT_EQ(registrationOf(store.table), &storeRegistration());
  TestTable other(DescriptorBuilder().text(0, "T:A", 4).done(), 4, {}, {}, recordingEntry);
  EXPECT_EQ(registrationOf(other.table), nullptr);  // "reply 60" is no address
}

}  // namespace
}  // namespace vellico::store
