/*
 * Keeps the main window's state between runs in two places. Sort order and placement go through
 * readSetting() and writeSetting() as short texts, so whatever is written must parse again on the
 * next start. Starting with the desktop is kept as a file in the autostart folder instead: its
 * presence is the setting, and setAutostart() creates, replaces or removes it.
 */
#include "app/windows/main_window_settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/windows/email_setup_window.h"
#include "app/windows/profile_settings.h"

namespace vellico::app {
namespace {

// Only an absolute XDG_CONFIG_HOME counts; a relative or empty one is passed over for ~/.config,
// as the base directory rules ask.
std::string configFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && *config == '/') return config;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.config";
}

// Desktop entries quote an argument holding blanks or quotes.
std::string quotedForDesktopEntry(const std::string& path) {
  if (path.find_first_of(" \t\"'\\$`") == std::string::npos) return path;
  std::string quoted = "\"";
  for (const char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += "\\\\";
    quoted += c;
  }
  return quoted + "\"";
}

// Writes `text` to `path` through a flushed temporary file and a rename.
bool writeWhole(const std::string& path, const std::string& text) {
  // The temporary lies in the same folder, so the rename stays on one file system and swaps the
  // whole file in one step.
  const std::string temporary = path + ".new";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // A short write counts as a failure. The flush comes before the rename, so that the final name
  // does not come to stand for data still on its way to the disk.
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                       ::fsync(fd) == 0;
  ::close(fd);
  // On failure the temporary goes and a file already at `path` stays as it was.
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool readSortByTitle() {
  // A missing setting reads as empty and so means not sorted by title.
  return readSetting(kSortByTitleKey) == "1";
}

void writeSortByTitle(bool byTitle) {
  writeSetting(kSortByTitleKey, byTitle ? "1" : "0");
}

void restoreMainWindowPlacement(QWidget& window) {
  std::istringstream kept(readSetting(kWindowPlacementKey));
  int x = 0, y = 0, width = 0, height = 0, maximised = 0;
  // All five numbers must be there: "40 60 300 400" without the last one, like an empty setting,
  // leaves the window alone. So does a width or height of zero or less.
  if (!(kept >> x >> y >> width >> height >> maximised) || width <= 0 || height <= 0) return;
  // Each side is raised on its own: a kept 100 by 300 with a minimum hint of 120 by 200 becomes
  // 120 by 300.
  const QSize size = QSize(width, height).expandedTo(window.minimumSizeHint());
  // The kept place is the window's inside, as normalGeometry() gave it, so
  // it goes back through setGeometry(): a start does not drift by a frame.
  const QRect wanted(QPoint(x, y), size);
  // The window's centre picks the screen. If the centre lies on none, for instance after a monitor
  // was unplugged, the window is centred on the primary screen even if a corner would still show.
  QScreen* screen = QGuiApplication::screenAt(wanted.center());
  if (screen != nullptr && screen->availableGeometry().intersects(wanted)) {
    window.setGeometry(wanted);
  } else if (QScreen* primary = QGuiApplication::primaryScreen()) {
    QRect centred(QPoint(0, 0), size);
    centred.moveCenter(primary->availableGeometry().center());
    window.setGeometry(centred);
  } else {
    window.resize(size);
  }
  // Set after the normal geometry, so that leaving the maximised state has a sensible size to
  // return to.
  if (maximised != 0) window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void saveMainWindowPlacement(const QWidget& window) {
  // For a maximised window geometry() would be the screen-filling size; normalGeometry() is the
  // one to go back to.
  const QRect normal =
      window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
  // A window that was never shown has no place of its own yet.
  if (normal.width() <= 0 || normal.height() <= 0) return;
  // The order must match what restoreMainWindowPlacement() reads: "40 60 300 400 1" is a maximised
  // window whose normal place is 40, 60.
  const std::string value = std::to_string(normal.x()) + " " + std::to_string(normal.y()) + " " +
                            std::to_string(normal.width()) + " " + std::to_string(normal.height()) +
                            " " + (window.isMaximized() ? "1" : "0");
  writeSetting(kWindowPlacementKey, value);
}

std::string autostartEntryPath() {
  return configFolder() + "/autostart/vellico.desktop";
}

bool autostartEnabled() {
  std::error_code ignored;
  // An error while looking, such as an unreadable folder, counts as not enabled.
  return std::filesystem::exists(autostartEntryPath(), ignored);
}

bool setAutostart(bool enabled, const std::string& launcher) {
  const std::string path = autostartEntryPath();
  std::error_code error;
  if (!enabled) {
    // Removing an entry that is not there sets no error, so switching off twice succeeds both
    // times.
    std::filesystem::remove(path, error);
    return !error;
  }
  // A folder that exists already is no error; the autostart folder may be missing for a new user.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  if (error) return false;
  const std::string entry =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Vellico\n"
      "Comment=Keep web bookmarks in folders and file copied addresses from the tray\n"
      "Exec=" +
      quotedForDesktopEntry(launcher) +
      "\n"
      "Icon=vellico\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n";
  return writeWhole(path, entry);
}

std::string installedLauncher() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "vellico";
  const std::filesystem::path folder = program.parent_path();
  // For /usr/libexec/vellico/vellico the first candidate is /usr/bin/vellico. The order matters:
  // the installed launcher wins over one beside the program.
  for (const std::filesystem::path& candidate :
       {folder / "../../bin/vellico", folder / "vellico-launch"}) {
    if (std::filesystem::exists(candidate, error)) {
      // Takes out the ".." parts and symbolic links, so that the caller gets a plain path.
      return std::filesystem::weakly_canonical(candidate, error).string();
    }
  }
  // Not found beside it: the launcher on the PATH.
  return "vellico";
}

}  // namespace vellico::app
