// The clipboard's text (the CLIPBOARD selection), as the program reads it.
//
// Reads come from a copy that is refreshed when the clipboard announces a
// change, so a check 100 times a second costs no round trip to the display
// server. The text reads as empty when the clipboard holds no text, when its
// owner marks it as a secret (MIME type "x-kde-passwordManagerHint" with the
// value "secret", set by password managers), and when the owner does not
// answer: Qt gives up on a silent owner after its own timeout and the text
// is then empty rather than a frozen program.
#pragma once

#include <string>

namespace vellico::platform {

// REQUIRES: a QGuiApplication exists; GUI thread.
// The text in the program's ANSI code page.
std::string readClipboardText();

// Removes the clipboard's contents; afterwards it holds no text.
void emptyClipboard();

}  // namespace vellico::platform
