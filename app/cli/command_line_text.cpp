/*
 * Converts between the command line's UTF-8 and the stored fields. Arguments are checked strictly
 * and come back as text, which the caller still has to encode for a field; stored fields are
 * decoded on the way out.
 */
#include "app/cli/command_line_text.h"

#include <QStringDecoder>

#include "app/cli/command_line_error.h"
#include "repository/field_text.h"

namespace vellico::app {

QString argumentText(std::string_view what, std::string_view utf8) {
  // Stateless makes a sequence cut off at the end an error, instead of holding it back for more
  // input.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
  if (decoder.hasError()) throw CommandError(std::string(what) + " is not valid UTF-8");
  return text;
}

std::string shownField(std::string_view stored) {
  return platform::decodeFieldText(stored).toUtf8().toStdString();
}

QString notesWithStoredLineEnds(QString notes) {
  // Everything becomes LF first, so an existing CR LF is not doubled: "a\r\nb\rc" turns into
  // "a\nb\nc", then "a\r\nb\r\nc".
  notes.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  notes.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  notes.replace(QLatin1String("\n"), QLatin1String("\r\n"));
  return notes;
}

std::string shownNotes(std::string_view stored) {
  QString notes = platform::decodeFieldText(stored);
  notes.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return notes.toUtf8().toStdString();
}

std::string shownAddress(std::string_view stored) {
  return platform::decodeAddress(stored).toUtf8().toStdString();
}

}  // namespace vellico::app
