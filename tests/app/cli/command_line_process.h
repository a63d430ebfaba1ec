// Runs the real `vellico` program for the command-line tests: in a private
// root folder with its own HOME and XDG_DATA_HOME, and with no display of
// any kind, so a command that made a window could not start.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/table_declarations.h"
#include "runtime/error_state.h"
#include "store/operations.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/vstore/vstore_check_fixture.h"

namespace vellico::app::testing {

using Outcome = vellico::testing::ProgramOutcome;

inline std::string readWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = root_ / "data";
    std::filesystem::create_directories(root_ / "home");
    env_ = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env_.remove(name);
    env_.insert("HOME", path(root_ / "home"));
    env_.insert("XDG_DATA_HOME", path(root_ / "xdg"));
  }

  void TearDown() override {
    // Every data file any command left behind must be sound.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
      if (entry.is_directory()) tools::vstore::testing::expectSoundDataFiles(entry.path());
    }
  }

  static QString path(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

  // `vellico` (or `program`) with `arguments`, run in the root folder.
  // Standard input and output are files when named.
  Outcome vellico(const QStringList& arguments, const QString& outputFile = {},
                  const QString& program = QStringLiteral(VELLICO_PATH),
                  const QString& inputFile = {}) const {
    QProcess process;
    process.setProcessEnvironment(env_);
    process.setWorkingDirectory(path(root_));
    process.setStandardInputFile(inputFile.isEmpty() ? QProcess::nullDevice() : inputFile);
    if (!outputFile.isEmpty()) process.setStandardOutputFile(outputFile);
    process.start(program, arguments);
    return vellico::testing::finishProgram(process);
  }

  // The same with --data naming the test's data folder.
  // `add` fetches no title here: the tests' addresses name no server.
  Outcome onData(const QString& command, const QStringList& rest = {}) const {
    const QStringList noFetch = command == "add" ? QStringList{"--no-fetch"} : QStringList{};
    return vellico(QStringList{command, "--data", path(data_)} + noFetch + rest);
  }

  // Makes the data files in the data folder, holding `folders` and no
  // bookmark, as the program's first start would.
  void makeData(const std::vector<std::string>& folders) const {
    std::filesystem::create_directories(data_);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(data_);
    for (store::TableDeclaration* table : {&data::folderTable, &data::bookmarkTable}) {
      store::Create(*table);
      store::Open(*table, data::kTableOpenMode);
      ASSERT_EQ(runtime::errorState().code(), 0);
    }
    for (const std::string& name : folders) {
      data::folFolder() = name;
      store::Add(data::folderTable);
      EXPECT_EQ(runtime::errorState().code(), 0) << name;
    }
    store::Close(data::bookmarkTable);
    store::Close(data::folderTable);
    std::filesystem::current_path(previous);
  }

  struct StoredFields {
    std::string folder, title, address, notes;
  };

  // The bookmarks' fields as the data files hold them, in record order.
  std::vector<StoredFields> storedBookmarks() const {
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(data_);
    std::vector<StoredFields> rows;
    store::Open(data::bookmarkTable, data::kTableOpenMode);
    EXPECT_EQ(runtime::errorState().code(), 0);
    store::SetFile(data::bookmarkTable);
    for (store::Next(data::bookmarkTable); runtime::errorState().code() == 0;
         store::Next(data::bookmarkTable)) {
      rows.push_back(
          {std::string(data::velFolder().trimmed()), std::string(data::velTitle().trimmed()),
           std::string(data::velAddress().trimmed()), std::string(data::velNotes().trimmed())});
    }
    store::Close(data::bookmarkTable);
    std::filesystem::current_path(previous);
    return rows;
  }

  vellico::testing::TempFolder temp_{"command-line"};
  std::filesystem::path root_ = temp_.path();
  std::filesystem::path data_;
  QProcessEnvironment env_;
};

}  // namespace vellico::app::testing
