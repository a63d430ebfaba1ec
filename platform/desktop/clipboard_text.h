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
// The text as a field text (repository/field_text.h): Windows-1252
// bytes, and references for the characters 1252 cannot hold.
std::string readClipboardText();

// REQUIRES: as readClipboardText.
// The same text without a copy, for a check that runs at every timer tick.
// The reference stays valid, and its text unchanged, until the next read or
// emptyClipboard(); take a copy to keep it across anything that may run the
// event loop.
const std::string& clipboardTextCopy();

// Removes the clipboard's contents; afterwards it holds no text.
void emptyClipboard();

}  // namespace vellico::platform
