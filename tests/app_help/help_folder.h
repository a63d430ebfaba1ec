// A private current directory holding the help text a test writes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vellico::app::testing {

class HelpFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "help-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  void writeHelp(const std::string& bytes) {
    std::ofstream out(folder_ / "help.txt", std::ios::binary);
    out << bytes;
  }

  std::filesystem::path folder_;

 private:
  std::filesystem::path previous_;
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
