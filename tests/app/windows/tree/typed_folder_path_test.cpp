/*
 * Runs a table of typed texts through typedFolderPath and compares the whole list of names each
 * time.
 */
#include "app/windows/typed_folder_path.h"

#include <gtest/gtest.h>

namespace vellico::app {
namespace {

TEST(TypedFolderPathTest, BothSeparatorsSplitAndBlanksAndEmptyNamesAreDropped) {
  struct Case {
    const char* typed;  // UTF-8
    QStringList names;
  };
  // A backslash keeps the slash after it inside the name, so AC\/DC is one name, while in C:\Temp
  // it stays as typed.
  const Case cases[] = {
      {"Travel › Europe › Rome", {"Travel", "Europe", "Rome"}},
      {"Travel/Europe/Rome", {"Travel", "Europe", "Rome"}},
      {"Travel›Europe / Rome", {"Travel", "Europe", "Rome"}},
      {"  Travel  /  Europe  ", {"Travel", "Europe"}},
      {"/Travel//Europe/", {"Travel", "Europe"}},
      {"AC\\/DC/Live", {"AC/DC", "Live"}},
      {"C:\\Temp", {"C:\\Temp"}},
      {"Работа/Разное", {"Работа", "Разное"}},
      {"Home", {"Home"}},
      {"   ", {}},
      {" / › ", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(typedFolderPath(QString::fromUtf8(c.typed)), c.names);
  }
}

}  // namespace
}  // namespace vellico::app
