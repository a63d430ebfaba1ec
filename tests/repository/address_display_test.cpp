// Addresses shown in their display form only where storing that form gives
// the stored bytes back.
#include "repository/address_display.h"

#include <gtest/gtest.h>

#include <string>

#include "repository/field_text.h"

namespace vellico::platform {
namespace {

struct DisplayCase {
  const char* stored;
  const char* shown;  // UTF-8
};

// Each row is checked both ways: the stored address gives the shown one, and encoding the shown
// one gives the stored bytes again, apart from trailing blanks.
TEST(AddressDisplay, ShowsTheDisplayFormWhereItStoresBackTheSame) {
  const DisplayCase cases[] = {
      {"https://ru.wikipedia.org/wiki/%D0%9C%D0%BE%D1%81%D0%BA%D0%B2%D0%B0",
       "https://ru.wikipedia.org/wiki/Москва"},
      {"https://xn--e1afmkfd.xn--p1ai/%D0%BF%D1%83%D1%82%D1%8C", "https://пример.рф/путь"},
      {"www.xn--e1afmkfd.xn--p1ai/%D0%BF", "www.пример.рф/п"},
      {"https://example.com/plain   ", "https://example.com/plain"},
      // Forms that would store back otherwise stay as stored.
      {"https://a.example/a%20b", "https://a.example/a%20b"},
      {"HTTPS://Example.COM/%D0%9C", "HTTPS://Example.COM/%D0%9C"},
      {"https://a.example/%FF", "https://a.example/%FF"},
      {"https://a.example/%E2%82%AC", "https://a.example/%E2%82%AC"},  // the euro has a 1252 byte
      {"not an address %D0%9C", "not an address %D0%9C"},
      {"", ""},
  };
  for (const DisplayCase& c : cases) {
    EXPECT_EQ(displayedAddress(c.stored).toStdString(), c.shown) << c.stored;
    const std::string shownAgain = encodeAddress(displayedAddress(c.stored));
    // Trailing blanks are cut from the expected value: the plain address ends at index 24, so 25
    // characters stay. For an empty address the search gives npos, and adding one wraps to zero,
    // which leaves an empty string.
    EXPECT_EQ(shownAgain,
              std::string(c.stored).substr(0, std::string(c.stored).find_last_not_of(' ') + 1))
        << c.stored;
  }
}

// An empty answer means the display form adds nothing to search beyond the stored text.
TEST(AddressDisplay, FindingLooksAtTheDisplayFormOnlyWhenItDiffers) {
  EXPECT_EQ(displayedAddressForFinding("https://example.com/"), "");
  EXPECT_EQ(displayedAddressForFinding("https://a.example/a%20b"), "");
  // The answer comes in the stored field form, so it is decoded before it is compared with
  // readable text.
  EXPECT_EQ(decodeFieldText(displayedAddressForFinding("https://ru.wikipedia.org/wiki/%D0%9C"))
                .toStdString(),
            "https://ru.wikipedia.org/wiki/М");
}

}  // namespace
}  // namespace vellico::platform
