// How a stored address is shown to a person: in its display form, with the
// host in Unicode and escaped UTF-8 in path, query and fragment decoded
// ("https://xn--e1afmkfd.xn--p1ai/%D0%BF" shows as "https://пример.рф/п").
//
// The display form is used only where it is faithful: when storing it again
// gives back exactly the stored bytes. An address that would come back
// otherwise (an escaped blank, letters in another case, a "%FF") is shown as
// it is stored, so that editing around it never changes the page it opens.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace vellico::platform {

// The address as shown; trailing blanks of the field removed.
QString displayedAddress(std::string_view stored);

// The displayed address as a field text (references for characters that
// 1252 cannot hold) when it differs from the stored one, else empty: what a
// find looks at beside the stored address.
std::string displayedAddressForFinding(std::string_view stored);

}  // namespace vellico::platform
