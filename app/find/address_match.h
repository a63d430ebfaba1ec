// Whether two bookmark addresses are the same page, by one rule that the
// import, the capture window and the command line share: the blanks around
// an address do not count, nor the letter case of the scheme ("HTTPS://")
// and the host, nor whether the host is written in Unicode ("bücher.de") or
// in its IDNA form ("xn--bcher-kva.de"), nor one "/" ending the address; an
// address without a scheme ("www.example.com") is the one over "http://". Needs
// Qt Core (for the IDNA form) and no window.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace vellico::app {

// The address in the form that compares (UTF-8): scheme lower-cased, host in
// its lower-case IDNA form, one "/" ending the address dropped; the rest as
// it is.
std::string comparableAddress(const QString& address);

// The same for an address as the bookmark table stores it (1252 bytes,
// trailing blanks the field's padding).
std::string comparableStoredAddress(std::string_view stored);

inline bool sameAddress(const QString& a, const QString& b) {
  return comparableAddress(a) == comparableAddress(b);
}

}  // namespace vellico::app
