// Handing documents and addresses to the desktop, and starting command
// lines, without a shell.
//
// open() hands the document or address, as one argument, to the desktop's
// opener: xdg-open, or the program named by the environment variable
// VELLICO_OPENER (tests point it at a recorder). run() splits its line into
// words (command_line.h) and starts the first word with the rest as
// arguments. Texts are Unicode and reach the started program as UTF-8.
#pragma once

#include <QString>
#include <vector>

namespace vellico::platform {

// Whether a program was started, and why not, in a few words.
struct LaunchOutcome {
  bool started = false;
  QString whyNot;
};

// An open whose opener ended without opening: the document as given and why.
struct FailedOpen {
  QString document;
  QString reason;
};

class Launcher {
 public:
  virtual ~Launcher() = default;
  // Opens `document`; `directory`, when not empty, is the opener's current
  // directory and must exist.
  virtual LaunchOutcome open(const QString& document, const QString& directory) = 0;
  // The opens that failed after their opener had started (no browser, a
  // document it could not open), oldest first; each is given once.
  virtual std::vector<FailedOpen> takeFailedOpens() = 0;
  // Starts the command line `commandLine`.
  virtual LaunchOutcome run(const QString& commandLine) = 0;
};

// Through posix_spawnp; the opener's end is watched from another thread.
class DesktopLauncher : public Launcher {
 public:
  LaunchOutcome open(const QString& document, const QString& directory) override;
  std::vector<FailedOpen> takeFailedOpens() override;
  LaunchOutcome run(const QString& commandLine) override;
};

// The launcher the program uses: the desktop's unless a test put another in
// its place.
Launcher& desktopLauncher();
// Puts `launcher` in the desktop's place (nullptr: the desktop's again);
// returns the one it replaces, or nullptr for the desktop's.
Launcher* replaceDesktopLauncher(Launcher* launcher);

}  // namespace vellico::platform
