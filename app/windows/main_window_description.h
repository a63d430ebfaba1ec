// The main window's description: title "Vellico", 157 by 201 units, a fixed
// frame with a minimise button, a 10-millisecond timer, the "Setup",
// "Bookmarks" and "Help" menus, the title pictures, the find entry, the tree
// control and the status line below it.
#pragma once

#include <cstdint>

#include "ui/window_description.h"

namespace vellico::app {

namespace MainControl {
// Menu items.
inline constexpr int kMonitorClip = 101;  // the monitoring switch
inline constexpr int kSetupEmail = 102;
inline constexpr int kExit = 103;
inline constexpr int kHelpWithVellico = 104;
inline constexpr int kQuorvexSoftware = 105;
inline constexpr int kAbout = 106;
inline constexpr int kNewBookmark = 107;
inline constexpr int kNewFolder = 108;
inline constexpr int kFind = 109;
inline constexpr int kSortByTitle = 110;
inline constexpr int kStartWithDesktop = 111;
inline constexpr int kFetchTitles = 112;
inline constexpr int kImportBookmarks = 120;
inline constexpr int kExportBookmarks = 121;
// Controls.
inline constexpr int kTitleBox = 1;
inline constexpr int kTitleImage = 2;
inline constexpr int kTriangle = 3;
inline constexpr int kLogo = 4;
inline constexpr int kRelTree = 5;     // the folder and bookmark tree
inline constexpr int kFindEntry = 6;   // the find entry above the tree
inline constexpr int kStatusLine = 7;  // the selected bookmark's address, below the tree
}  // namespace MainControl

// The flags and texts the main window's menu and controls are bound to.
struct MainWindowVariables {
  std::uint8_t* monitorClip;       // "Monitor Clipboard"
  std::uint8_t* sortByTitle;       // "Sort Bookmarks by Title"
  std::uint8_t* startWithDesktop;  // "Start with the Desktop"
  std::uint8_t* fetchTitles;       // "Fetch Page Titles"
  ui::TextVariable findText;       // the find entry
};

// `tree` is the tree control as the tree routines describe it.
ui::WindowDescription mainWindowDescription(const MainWindowVariables& variables,
                                            ui::ControlDescription tree);

}  // namespace vellico::app
