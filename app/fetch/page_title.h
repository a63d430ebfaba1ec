// The title of a web page, read from the first bytes of its body: the text
// of its first <title> element, with character references decoded and runs
// of blanks made one. The page's charset is honoured: the one the
// Content-Type header names, else a <meta charset> or <meta http-equiv>
// in the page, else a byte-order mark; a page that names none is read as
// UTF-8 when it is valid UTF-8, else as Windows-1252 (as browsers do).
// Needs no window and no network.
#pragma once

#include <QByteArray>
#include <QString>

namespace vellico::app {

// Whether a Content-Type header value is a page that has a title (HTML or
// XHTML).
bool isPageType(const QByteArray& contentType);

// Whether the body read so far holds the whole <title> element, so that
// reading can stop.
bool holdsWholeTitle(const QByteArray& body);

// The page's title; empty when it has none, or none in the bytes given.
QString pageTitle(const QByteArray& body, const QByteArray& contentType);

}  // namespace vellico::app
