// What the main window keeps in the profile (section "vellic"): its place
// and size, whether it was maximised, and whether bookmarks are sorted by
// title; and the desktop's autostart entry that starts Vellico with the
// session.
#pragma once

#include <string>

class QWidget;

namespace vellico::app {

inline constexpr char kWindowPlacementKey[] = "mainwindow";  // "x y width height maximised"
inline constexpr char kSortByTitleKey[] = "sortbytitle";     // "1" or "0"

bool readSortByTitle();
void writeSortByTitle(bool byTitle);

// Puts the window where the profile says, when a screen holds that place;
// otherwise, with a kept size, centres it on the primary screen. Nothing
// kept: the window stays where the platform put it.
void restoreMainWindowPlacement(QWidget& window);
// Keeps the window's normal place and size and whether it is maximised.
void saveMainWindowPlacement(const QWidget& window);

// $XDG_CONFIG_HOME/autostart/vellico.desktop (by default under ~/.config).
std::string autostartEntryPath();
bool autostartEnabled();
// Writes the entry, which starts `launcher`, or removes it. False when the
// file could not be written or removed; nothing is left half-written.
bool setAutostart(bool enabled, const std::string& launcher);
// The launcher that starts this program: the installed one beside it
// (bin/vellico for libexec/vellico/vellico), else the build tree's.
std::string installedLauncher();

}  // namespace vellico::app
