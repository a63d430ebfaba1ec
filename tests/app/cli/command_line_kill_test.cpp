// `vellico import` killed at moments spread over its run: the next command
// finds all of the import or none of it, the next writer takes up the files,
// and every data file then passes the whole-file check (the fixture's
// tear-down).
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/app/cli/command_line_process.h"

namespace vellico::app::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kBookmarks = 3000;

// A Netscape file with folders three deep and long whole titles.
std::string bigBookmarkFile() {
  std::string html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
  for (int f = 0; f < 30; ++f) {
    html += "<DT><H3>Outer " + std::to_string(f) + "</H3>\n<DL><p>\n";
    html += "<DT><H3>Middle</H3>\n<DL><p>\n<DT><H3>Inner</H3>\n<DL><p>\n";
    for (int b = 0; b < kBookmarks / 30; ++b) {
      html += "<DT><A HREF=\"https://kill.example/" + std::to_string(f) + "/" + std::to_string(b) +
              "\">Заголовок, который не влезает в поле, номер " + std::to_string(b) + "</A>\n";
    }
    html += "</DL><p>\n</DL><p>\n</DL><p>\n";
  }
  return html + "</DL><p>\n";
}

TEST_F(CommandLineTest, AnImportKilledAtAnyMomentLeavesAllOfItOrNone) {
  const fs::path file = root_ / "big.html";
  std::ofstream(file, std::ios::binary) << bigBookmarkFile();
  // How long a whole import takes here, to spread the kills over it.
  data_ = root_ / "whole";
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(onData("import", {path(file)}).exitCode, 0);
  const auto whole = std::chrono::steady_clock::now() - started;

  int seenNone = 0;
  int seenAll = 0;
  for (int k = 1; k <= 8; ++k) {
    SCOPED_TRACE("kill " + std::to_string(k));
    data_ = root_ / ("killed" + std::to_string(k));
    QProcess import;
    import.setProcessEnvironment(env_);
    import.start(QStringLiteral(VELLICO_PATH), {"import", "--data", path(data_), path(file)});
    ASSERT_TRUE(import.waitForStarted(60000));
    // Some kills come after the commit, or after the end: all of it is there.
    std::this_thread::sleep_for(whole * k / 6);
    import.kill();
    ASSERT_TRUE(import.waitForFinished(60000));

    const Outcome listed = onData("list", {"--json"});
    if (listed.exitCode != 0) {
      // Killed before its files held their tables: a reader finds no data.
      EXPECT_NE(listed.err.find("data"), std::string::npos) << listed.err;
      ++seenNone;
    } else {
      const qsizetype count =
          QJsonDocument::fromJson(QByteArray::fromStdString(listed.out)).array().size();
      EXPECT_TRUE(count == 0 || count == kBookmarks) << count;
      ++(count == 0 ? seenNone : seenAll);
    }
    // The next writer takes up the killed one's files: the same import
    // again completes it, without a bookmark twice.
    const Outcome again = onData("import", {path(file)});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    const Outcome after = onData("list", {"--json"});
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(after.out)).array().size(),
              kBookmarks);
    EXPECT_EQ(static_cast<int>(storedBookmarks().size()), kBookmarks);
  }
  RecordProperty("none", seenNone);
  RecordProperty("all", seenAll);
}

}  // namespace
}  // namespace vellico::app::testing
