// The program's typed operation calls reach the text driver through the
// entry its declaration names, as the help viewer uses them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/error_state.h"
#include "store/operations.h"
#include "tests/textdrv/temp_dir.h"
#include "tests/textdrv/text_declaration.h"

namespace vellico::textdrv {
namespace {

TEST(TypedCalls, HelpViewerReadsThroughTheDeclaredEntry) {
  testing::TempDir dir;
  const std::string text = "Welcome\r\nto Vellico\r\n";
  testing::TextDeclaration help(dir.write("help.txt", text));

  store::Open(help.table, 0x10);
  ASSERT_EQ(runtime::errorState().code(), 0);
  EXPECT_EQ(store::Bytes(help.table), static_cast<std::int32_t>(text.size()));
  store::SetFile(help.table);
  std::vector<std::string> lines;
  std::int32_t bytes = 0;
  for (store::Next(help.table); runtime::errorState().code() == 0; store::Next(help.table)) {
    lines.push_back(help.line());
    bytes += store::Bytes(help.table);
  }
  EXPECT_EQ(runtime::errorState().code(), 33);
  EXPECT_EQ(lines, (std::vector<std::string>{"Welcome", "to Vellico"}));
  EXPECT_EQ(bytes, static_cast<std::int32_t>(text.size()));
  EXPECT_EQ(store::Send(help.table, "TAB"), "8");
  EXPECT_EQ(store::Send(help.table, "REGISTER"), "ASCII");
  // The answer is the driver's name, not an address: no block is found this way.
  EXPECT_EQ(store::registrationOf(help.table), nullptr);
  store::Close(help.table);
  EXPECT_EQ(runtime::errorState().code(), 0);
  store::Next(help.table);
  EXPECT_EQ(runtime::errorState().code(), 37);
}

}  // namespace
}  // namespace vellico::textdrv
