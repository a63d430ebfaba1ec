// The tests of the main window run on the app tree tests' folder fixture (a
// private current directory, XDG folders, fresh program-wide variables, the
// store's whole-file check afterwards) and add: a fresh tray state, a tray
// assumed present, the shell's opener replaced by a recorder, and helpers
// that read what the main window shows.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/windows/clipboard_monitor.h"
#include "app/windows/main_window_description.h"
#include "app/windows/tray_routines.h"
#include "platform/desktop/ansi_text.h"
#include "platform/desktop/tray_icon.h"
#include "tests/app/windows/tree/app_tree_fixture.h"
#include "tests/platform/desktop/fake_tray_icon.h"
#include "tests/platform/desktop/launch_record.h"
#include "ui/scripted_user.h"
#include "ui/window.h"

namespace vellico::app::testing {

class ShellTest : public AppTreeTest {
 protected:
  void SetUp() override {
    AppTreeTest::SetUp();
    tray() = TrayState{};
    trayIcon_ = std::make_unique<platform::test::FakeTrayIcon>();
    platform::replaceDesktopTrayIcon(trayIcon_.get());
    setCapture({});
    std::filesystem::create_directory(folder_ / "launched");
    ::setenv("VELLICO_TEST_RECORD_DIR", (folder_ / "launched").c_str(), 1);
    ::setenv("VELLICO_OPENER", ARGV_RECORDER_PATH, 1);
  }
  void TearDown() override {
    ::unsetenv("VELLICO_OPENER");
    setCapture({});
    platform::replaceDesktopTrayIcon(nullptr);
    trayIcon_.reset();
    AppTreeTest::TearDown();
  }

  // The icon the program shows while the test runs.
  platform::test::FakeTrayIcon& trayIcon() const { return *trayIcon_; }

  // What the recorder was started with, in no particular order; waits for
  // `count` starts.
  std::vector<platform::test::LaunchRecord> launches(std::size_t count = 1) const {
    const QString folder = QString::fromStdString((folder_ / "launched").string());
    std::vector<platform::test::LaunchRecord> records = platform::test::waitForRecords(folder);
    for (int tries = 0; records.size() < count && tries < 2000; ++tries) {
      ::usleep(10000);
      records = platform::test::waitForRecords(folder);
    }
    return records;
  }
  bool nothingLaunched() const { return std::filesystem::is_empty(folder_ / "launched"); }

 private:
  std::unique_ptr<platform::test::FakeTrayIcon> trayIcon_;
};

// The tree's lines as shown, depth first.
inline void collectRows(const QAbstractItemModel& model, const QModelIndex& parent,
                        std::vector<std::string>& rows) {
  for (int row = 0; row < model.rowCount(parent); ++row) {
    const QModelIndex index = model.index(row, 0, parent);
    rows.push_back(platform::qStringToAnsi(index.data().toString()));
    collectRows(model, index, rows);
  }
}
inline std::vector<std::string> treeRows(const ui::Window& window) {
  auto* view = static_cast<QAbstractItemView*>(window.widget(MainControl::kRelTree));
  std::vector<std::string> rows;
  if (view != nullptr) collectRows(*view->model(), {}, rows);
  return rows;
}

// The menu bar as shown: each menu's title, then its items.
inline std::vector<std::vector<std::string>> menuBar(const ui::Window& window) {
  std::vector<std::vector<std::string>> menus;
  auto* bar = window.handle()->findChild<QMenuBar*>();
  if (bar == nullptr) return menus;
  for (QAction* top : bar->actions()) {
    std::vector<std::string> items{platform::qStringToAnsi(top->text())};
    if (QMenu* menu = top->menu()) {
      for (QAction* item : menu->actions()) items.push_back(platform::qStringToAnsi(item->text()));
    }
    menus.push_back(std::move(items));
  }
  return menus;
}

}  // namespace vellico::app::testing
