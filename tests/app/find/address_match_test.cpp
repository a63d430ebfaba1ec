#include "app/find/address_match.h"

#include <gtest/gtest.h>

#include <string>

namespace vellico::app {
namespace {

TEST(AddressMatchTest, SameAddressFollowsOneRule) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      // Scheme and host in any letter case.
      {"https://LWN.net", "https://lwn.net/", true},
      {"HTTPS://Example.COM/page", "https://example.com/page", true},
      {"www.Example.com/page", "www.example.com/page", true},
      // The path, query and fragment keep their case.
      {"https://example.com/Page", "https://example.com/page", false},
      {"https://example.com/?q=A", "https://example.com/?q=a", false},
      {"https://example.com/#Top", "https://example.com/#top", false},
      // A host in Unicode is the same as its IDNA form, in any case.
      {"www.bücher.de", "www.xn--bcher-kva.de", true},
      {"https://BÜCHER.de/", "https://xn--bcher-kva.de", true},
      {"https://пример.рф/путь", "https://XN--E1AFMKFD.XN--P1AI/путь", true},
      {"https://bücher.de", "https://bucher.de", false},
      // One "/" ending the address.
      {"https://example.com/a/", "https://example.com/a", true},
      {"https://example.com/a?x=1/", "https://example.com/a?x=1", true},
      {"https://example.com/a//", "https://example.com/a", false},
      {"https://example.com/?x=1", "https://example.com?x=1", false},
      // Blanks around the address do not count.
      {"  https://example.com/a \t", "https://example.com/a", true},
      // Port and user name stay; only the host's spelling is free.
      {"https://Example.com:8080/", "https://example.com:8080", true},
      {"https://example.com:8080/", "https://example.com:8081/", false},
      {"ftp://User@Example.com/", "ftp://User@example.com", true},
      {"ftp://User@example.com/", "ftp://user@example.com", false},
      {"https://[2001:DB8::1]:443/", "https://[2001:db8::1]:443", true},
      // The scheme is part of the address; none is "http://", as browsers take it.
      {"http://example.com", "https://example.com", false},
      {"www.example.com/page", "HTTP://www.example.com/page", true},
      {"www.example.com/page", "https://www.example.com/page", false},
      {"www.example.com:8080/a", "http://www.example.com:8080/a", true},
      {"mailto:someone@example.com", "http://mailto:someone@example.com", false},
      {"example.com:8080/a", "example.com:8080/a/", true},
      {"", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " | " + c.b);
    EXPECT_EQ(sameAddress(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.same);
  }
}

TEST(AddressMatchTest, StoredAddressesAreReadAsTheFieldHoldsThem) {
  // 1252 bytes ("ü" is 0xFC) with the field's padding.
  EXPECT_EQ(comparableStoredAddress("www.b\xFC"
                                    "cher.de/   "),
            comparableAddress(QStringLiteral("www.xn--bcher-kva.de")));
  EXPECT_EQ(comparableStoredAddress("https://LWN.net/      "),
            comparableAddress(QStringLiteral("https://lwn.net")));
}

// Stored addresses of the common shape are compared without Qt; the result
// is the rule's own for every shape, common or not.
TEST(AddressMatchTest, TheQuickFormOfStoredAddressesIsTheRulesOwn) {
  for (const char* stored : {"https://Example.COM/Page?q=A#Top",
                             "HTTP://LWN.net/",
                             "http://lwn.net",
                             "www.Example.com/a/",
                             "WWW.example.com:8080/a",
                             "https://example.com:8080",
                             "https://example.com:/a",
                             "https://example.com:80x/",
                             "https://xn--bcher-kva.DE/",
                             "https://a_b.example/",
                             "https://User@Example.com/",
                             "https://[2001:DB8::1]:443/",
                             "https://example.com//",
                             "https://example.com/a b",
                             "https://",
                             "http://.",
                             "www.",
                             "ftp://Example.com/",
                             "mailto:someone@example.com",
                             "example.com:8080/a/",
                             "https://example.com?x=1/",
                             "https://example.com#f/",
                             "  https://Example.com/   "}) {
    SCOPED_TRACE(stored);
    EXPECT_EQ(comparableStoredAddress(stored), comparableAddress(QString::fromLatin1(stored)));
  }
}

}  // namespace
}  // namespace vellico::app
