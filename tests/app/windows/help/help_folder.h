// A private current directory holding the help text a test writes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_folder.h"

namespace vellico::app::testing {

class HelpFolderTest : public ::testing::Test {
 protected:
  void writeHelp(const std::string& bytes) {
    std::ofstream out(folder_ / "help.txt", std::ios::binary);
    out << bytes;
  }

  vellico::testing::TempFolder temp_{"help"};
  std::filesystem::path folder_ = temp_.path();

 private:
  vellico::testing::CurrentFolder inFolder_{folder_};
};

// `count` lines of `width` characters, each ending in CR LF; line i starts
// with its number so that lines can be told apart.
inline std::string numberedLines(int count, int width) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    std::string line = std::to_string(i);
    line.resize(static_cast<std::size_t>(width), 'x');
    text += line + "\r\n";
  }
  return text;
}

}  // namespace vellico::app::testing
