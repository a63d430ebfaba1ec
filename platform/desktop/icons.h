// Icons: the program's own from its Qt resources, and icons read from files.
//
// A resource name is looked up case-insensitively, the way the program names
// its resources ("vellic_ico" is the resource VELLIC_ICO): the lower-cased
// name under ":/icons/", as it stands or with ".ico", ".png" or ".svg".
#pragma once

#include <QIcon>
#include <QString>

namespace vellico::platform {

// The program's icon resource `name`; a null icon when there is none.
QIcon programIcon(const QString& name);

// The image number `index` (from 0) of the icon or image file `file`; a null
// icon when the file cannot be read or has no such image.
QIcon iconFromFile(const QString& file, int index = 0);

}  // namespace vellico::platform
