// Which texts are web addresses: the rule by which the clipboard check
// opens the capture window, and by which the forms and `vellico add`
// accept an address. Needs no window and no table.
//
// A text is a web address when, without the blanks around it, it is one
// address and nothing more: "http://" or "https://" (the scheme in any
// letter case) followed by a host, or "www." followed by a host; no blank
// or control character inside. A host is letters, digits, "-", "_", "."
// and characters beyond ASCII (UTF-8 bytes, or the "&#xHHHH;" references
// of the stored texts), optionally after "user@" and before ":port", or an
// IPv6 address in brackets.
#pragma once

#include <string>
#include <string_view>

namespace vellico::app {

// `text` without the ASCII blanks and line ends around it.
std::string_view trimmedAddress(std::string_view text);

bool isWebAddress(std::string_view text);

// What the forms and `vellico add` store: a web address, or an address of
// the other kinds that bookmark files carry and import keeps ("ftp://",
// "file:", "mailto:"), likewise one word.
bool isStorableAddress(std::string_view text);

// Why `text` cannot be stored as a bookmark's address, in one plain
// sentence; empty when it can.
std::string addressRefusal(std::string_view text);

}  // namespace vellico::app
