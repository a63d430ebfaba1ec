// Icons by handle: the program's own icons from its Qt resources, and icons
// read from files.
//
// A resource name is looked up case-insensitively, the way the program names
// its resources ("vellic_ico" is the resource VELLIC_ICO): the lower-cased
// name under ":/icons/", as it stands or with ".ico", ".png" or ".svg".
#pragma once

#include <QIcon>

#include "platform/desktop/win_types.h"

namespace vellico::platform {

// The program's icon resource `name`; 0 when there is none. `instance` names
// the module and is the program itself here.
HICON LoadIconA(HINSTANCE instance, const char* name);

// The icon number `index` (from 0) of the icon or image file `file`; 0 when
// the file cannot be read or has no such image.
HICON ExtractIconA(HINSTANCE instance, const char* file, UINT index);

// The icon behind `icon`; a null QIcon for 0 or an unknown handle.
QIcon iconOfHandle(HICON icon);

// A handle for `icon`, for icons the program makes itself.
HICON iconHandle(const QIcon& icon);

}  // namespace vellico::platform
