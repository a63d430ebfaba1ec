// A folder path as a person types it into a folder entry. The folder lists
// show paths as "Travel › Europe › Rome", and the command line takes
// "Travel/Europe/Rome": both separators are read, so a path copied from a
// list and one typed on a keyboard without "›" name the same folders. As on
// the command line, "\/" is a slash inside a name ("AC\/DC").
//
// Blanks around each name are dropped, and so are empty names: a stray or
// trailing separator changes nothing. A blank text is no path (Unfiled).
#pragma once

#include <QString>
#include <QStringList>

namespace vellico::app {

// The names, outermost first.
QStringList typedFolderPath(const QString& typed);

// What joins the names of a path in the folder lists.
inline const QString kShownPathSeparator = QStringLiteral(" \u203A ");

}  // namespace vellico::app
