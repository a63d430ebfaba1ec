// Helpers for tests that start the argv recorder and read back what it got.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vellico::platform::test {

struct LaunchRecord {
  std::string directory;
  std::string displayPlatform;  // the child's QT_QPA_PLATFORM, "(unset)" when none
  std::vector<std::string> arguments;
};

// Finished records in `folder`, waiting up to 20 s for the first one.
inline std::vector<LaunchRecord> waitForRecords(const QString& folder) {
  QElapsedTimer waited;
  waited.start();
  std::vector<LaunchRecord> records;
  while (records.empty() && waited.elapsed() < 20000) {
    const QStringList names =
        QDir(folder).entryList({"run-*"}, QDir::Files).filter(QRegularExpression("^run-\\d+$"));
    for (const QString& name : names) {
      std::ifstream in((folder + "/" + name).toStdString(), std::ios::binary);
      std::stringstream content;
      content << in.rdbuf();
      LaunchRecord record;
      std::string item;
      int field = 0;
      for (const char c : content.str()) {
        if (c != '\0') {
          item += c;
          continue;
        }
        if (field == 0) {
          record.directory = item;
        } else if (field == 1) {
          record.displayPlatform = item;
        } else {
          record.arguments.push_back(item);
        }
        ++field;
        item.clear();
      }
      records.push_back(record);
    }
    if (records.empty()) ::usleep(10000);
  }
  return records;
}

}  // namespace vellico::platform::test
