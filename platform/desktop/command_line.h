// Splitting a command line into the words of a program start, without a
// shell: nothing in the line is expanded, substituted or redirected.
//
// Words are separated by blanks (space, tab) outside double quotes. A double
// quote opens or closes a quoted part, which may hold blanks and joins the
// text around it into one word (a"b c"d is the word ab cd; "" alone is an
// empty word). \" stands for a double quote itself; every other backslash
// is kept as it is, so Windows-style paths survive. A quote left open runs
// to the end of the line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vellico::platform {

std::vector<std::string> splitCommandLine(std::string_view line);

}  // namespace vellico::platform
