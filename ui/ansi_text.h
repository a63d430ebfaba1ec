#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace vellico::ui {

// The program's texts are bytes of the Windows ANSI code page 1252; widgets
// show Unicode. Characters that 1252 cannot hold become '?'.
QString fromAnsi(std::string_view bytes);
std::string toAnsi(const QString& text);

}  // namespace vellico::ui
