/*
 * Checks the record of the last posted error: its code, its message, the table declaration it
 * concerns and two texts a driver may add. Each post replaces what the one before left, and a post
 * of code 0 takes its code from the last error given to recordOsError. Fixed texts come from
 * messageText; codes without one get a system text or a fallback that quotes the number.
 */
#include "runtime/error_state.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "runtime/message_texts.h"
#include "runtime/os_error.h"

namespace vellico::runtime {
namespace {

// Any address will do: the state only remembers which declaration failed.
const auto* const kTable = reinterpret_cast<const store::TableDeclaration*>(0x1000);

TEST(MessageTextsTest, EveryCodeTheStoreAndProgramName) {
  const std::pair<int, const char*> texts[] = {
      {2, "File Not Found"},
      {3, "Path Not Found"},
      {4, "Too Many Open Files"},
      {5, "Access Denied"},
      {8, "Insufficient Memory"},
      {32, "File Is Already Locked"},
      {33, "Record Not Available"},
      {35, "Record Not Found"},
      {36, "Invalid Data File"},
      {37, "File Not Open"},
      {40, "Creates Duplicate Key"},
      {43, "Record Is Already Held"},
      {45, "Invalid Filename"},
      {46, "Key File Must Be Rebuilt"},
      {47, "Invalid Record Declaration"},
      {48, "Unable To Log Transaction"},
      {52, "File Already Open"},
      {54, "No Create Attribute"},
      {56, "LOGOUT Already Active"},
      {63, "Exclusive Access Required"},
      {65, "Unable To ROLLBACK Transaction"},
      {75, "Invalid Field Type Descriptor"},
      {76, "Invalid Index String"},
      {79, "Unsupported Data Type In File"},
      {80, "Unsupported File Driver Function"},
      {81, "Unknown Error Posted"},
      {89, "Record Changed By Another Station"},
  };
  for (const auto& [code, text] : texts) {
    // Stops the test on a missing text, since the next line dereferences the optional.
    ASSERT_TRUE(messageText(code).has_value()) << code;
    EXPECT_EQ(*messageText(code), text) << code;
  }
  // 34 lies between two codes that have texts, and 112 has none here although a post of 112 does
  // give a message.
  for (int code : {0, 1, 6, 34, 90, 112, 300, -1}) {
    EXPECT_FALSE(messageText(code).has_value()) << code;
  }
}

TEST(ErrorStateTest, PostSetsCodeTextAndDeclaration) {
  struct Case {
    int code;
    std::string message;
  } cases[] = {
      {2, "File Not Found"},
      {47, "Invalid Record Declaration"},
      {33, "Record Not Available"},
      {34, "Unknown Error Posted : 34"},
      {90, "Unknown Error Posted : 90"},
      // The disk's errors in the system's words.
      {112, "No space left on device"},
      {1117, "Input/output error"},
      {0x20000000 | ENOTSUP, std::strerror(ENOTSUP)},
      {-1, "Unknown Error Posted : -1"},
      {2147483647, "Unknown Error Posted : 2147483647"},
  };
  // One state serves all cases, so a value left over from the previous post would show up in the
  // next.
  ErrorState state;
  for (const Case& c : cases) {
    state.post(c.code, kTable);
    EXPECT_EQ(state.code(), c.code);
    EXPECT_EQ(state.message(), c.message);
    EXPECT_EQ(state.declaration(), kTable);
    EXPECT_TRUE(state.driverMessage().empty());
  }
  // The loop left kTable in the state, so a null here shows that the default argument overwrites
  // it.
  state.post(5);
  EXPECT_EQ(state.declaration(), nullptr) << "a post without a table names none";
}

TEST(ErrorStateTest, PostingZeroPostsTheLastOsError) {
  ErrorState state;
  struct Case {
    int osError;
    int code;
    std::string message;
  } cases[] = {
      {2, 302, "Unknown Error Posted : 302"},
      {112, 412, "Unknown Error Posted : 412"},
      {0, 300, "Unknown Error Posted : 300"},
  };
  for (const Case& c : cases) {
    // The system error must be recorded before the post that reads it. 300 is added to it, so 112
    // becomes 412 and even 0 becomes 300. The sum is not turned back into the system's words: 412
    // gets the fallback text, while 112 posted directly reads as a full disk.
    recordOsError(c.osError);
    state.post(0, kTable);
    EXPECT_EQ(state.code(), c.code);
    EXPECT_EQ(state.message(), c.message);
  }
}

TEST(ErrorStateTest, DriverOwnErrorCarriesItsTwoTexts) {
  ErrorState state;
  const std::string longText(100, 'x');
  state.postDriverError("Disk quota of the share exceeded", longText, kTable);
  EXPECT_EQ(state.code(), 90);
  EXPECT_EQ(state.driverMessage(), "Disk quota of the share exceeded");
  EXPECT_EQ(state.driverCode(), std::string(81, 'x')) << "cut to 81 characters";
  EXPECT_EQ(state.declaration(), kTable);

  // An ordinary post after a driver error must drop both driver texts, or they would seem to
  // describe the new code.
  state.post(2, kTable);
  EXPECT_TRUE(state.driverMessage().empty()) << "the texts belong to code 90 only";
  EXPECT_TRUE(state.driverCode().empty());
}

TEST(ErrorStateTest, ClearResetsEverything) {
  ErrorState state;
  // Fills code, declaration and both driver texts first, so that clear() has something to reset.
  state.postDriverError("own", "X1", kTable);
  state.clear();
  EXPECT_EQ(state.code(), 0);
  EXPECT_TRUE(state.message().empty());
  EXPECT_EQ(state.declaration(), nullptr);
  EXPECT_TRUE(state.driverMessage().empty());
  EXPECT_TRUE(state.driverCode().empty());
}

TEST(ErrorStateTest, ProgramStateIsOneObject) {
  errorState().post(37, kTable);
  EXPECT_EQ(&errorState(), &errorState());
  EXPECT_EQ(errorState().code(), 37);
  // The object outlives this test, so it is emptied for whatever runs next in the same process.
  errorState().clear();
}

}  // namespace
}  // namespace vellico::runtime
