// The program's texts as the widgets show them, and back.
//
// Every text of the program (captions, fields, list entries, messages) is a
// field text: Windows-1252 bytes, with the characters 1252 cannot hold as
// references "&#xHHHH;" (repository/field_text.h). The widgets show
// them decoded, and what the user types comes back encoded, so every
// character is kept. A control that holds an address keeps it in its ASCII
// form instead.
#pragma once

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

namespace vellico::ui {

QString shownText(std::string_view text);
std::string storedText(const QString& text);

// At most `characters` characters of the shown text (0: all).
QString shownText(std::string_view text, std::size_t characters);

// For a variable of `capacity` bytes: what fits, cut after a whole character.
std::string storedText(const QString& text, std::size_t capacity);

// An address control's text: shown in its display form where that stores
// back the same (repository/address_display.h), stored in its ASCII form.
QString shownAddress(std::string_view text);
std::string storedAddress(const QString& text);

}  // namespace vellico::ui
