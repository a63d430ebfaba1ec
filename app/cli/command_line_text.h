// The command line's texts and the fields' stored form, by the field-text
// rule (repository/field_text.h): arguments come in as UTF-8 and are
// encoded for their fields; stored fields go out decoded to UTF-8.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace vellico::app {

// The argument `utf8` as text; `what` names it in the error (CommandError)
// when it is not valid UTF-8.
QString argumentText(std::string_view what, std::string_view utf8);

// Notes as stored: line ends as the program's notes box writes them (CR LF).
QString notesWithStoredLineEnds(QString notes);

// A stored title, folder name or notes as UTF-8.
std::string shownField(std::string_view stored);
// Stored notes as UTF-8, lines ending in LF.
std::string shownNotes(std::string_view stored);
// A stored address as UTF-8.
std::string shownAddress(std::string_view stored);

}  // namespace vellico::app
