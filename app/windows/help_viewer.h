// The help viewer (HELPTXT). Shows "help.txt" of the current directory, one
// file line per list line in a fixed-pitch font, read through the text-line
// driver in slices of about 20000 bytes per 10-millisecond tick while a
// progress window shows the percentage read and offers Cancel.
#pragma once

namespace vellico::app {

// The controls, by the numbers the windows give them.
namespace HelpControl {
inline constexpr int kAsciiBox = 1;  // the list of the file's lines
inline constexpr int kClose = 2;
}  // namespace HelpControl
namespace ProgressControl {
inline constexpr int kThermometer = 1;  // the progress bar
inline constexpr int kUserString = 2;   // the line above it
inline constexpr int kPctText = 3;      // "n% Completed"
inline constexpr int kCancel = 4;
}  // namespace ProgressControl

// Called without a request; returns when the viewer is closed.
void showHelpViewer();

}  // namespace vellico::app
