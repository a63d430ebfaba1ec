// HELPTXT: the help viewer. Shows "help.txt" of the current directory, one
// file line per list line in a fixed-pitch font, read through the text-line
// driver in slices of about 20000 bytes per 10-millisecond tick while a
// progress window shows the percentage read and offers Cancel.
#pragma once

namespace vellico::app {

// Called without a request; returns when the viewer is closed.
void helpTxt();

}  // namespace vellico::app
