// Which texts are web addresses, and which the forms and `vellico add`
// store.
#include "app/find/web_address.h"

#include <gtest/gtest.h>

#include <string>

namespace vellico::app {
namespace {

struct Case {
  std::string text;
  bool web;       // the clipboard check opens the capture window
  bool storable;  // the forms and `add` accept it
};

TEST(WebAddressTest, OneAddressAndNothingMoreIsAWebAddress) {
  const Case cases[] = {
      {"http://example.org/", true, true},
      {"https://example.org/a?b=c#d", true, true},
      {"HTTPS://EXAMPLE.ORG/", true, true},
      {"Http://example.org", true, true},
      {"www.example.org", true, true},
      {"WWW.Example.org/path", true, true},
      {" https://example.org/a", true, true},
      {"\thttp://example.org/\n", true, true},
      {"https://user@example.org:8080/x", true, true},
      {"http://[::1]:631/", true, true},
      {"https://xn--e1afmkfd.xn--p1ai/", true, true},
      {"https://&#x043F;&#x0440;.&#x0440;&#x0444;/", true, true},  // a stored host's references
      {"https://\xd0\xbf\xd1\x80.\xd1\x80\xd1\x84/", true, true},  // UTF-8
      {"httpd.conf is broken again", false, false},
      {"httpd.conf", false, false},
      {"https://example.com/a see this page, it is great", false, false},
      {"https://", false, false},
      {"http:///path", false, false},
      {"https://:80/", false, false},
      {"http://exa mple.org", false, false},
      {"http://example.org/\x01", false, false},
      {"www.", false, false},
      {"www", false, false},
      {"wwwexample.org", false, false},
      {"not an address", false, false},
      {"", false, false},
      {"   ", false, false},
      {"javascript:alert(1)", false, false},
      {"data:text/html,hi", false, false},
      {"ftp://example.org/file", false, true},
      {"file:///home/me/page.html", false, true},
      {"mailto:someone@example.org", false, true},
      {"mailto:", false, false},
      {"ftp://example.org/a b", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isWebAddress(c.text), c.web) << "'" << c.text << "'";
    EXPECT_EQ(isStorableAddress(c.text), c.storable) << "'" << c.text << "'";
    EXPECT_EQ(addressRefusal(c.text).empty(), c.storable) << "'" << c.text << "'";
  }
}

TEST(WebAddressTest, TheRefusalSaysWhatIsWrong) {
  EXPECT_EQ(addressRefusal("  "), "The address is empty.");
  EXPECT_NE(addressRefusal("see this").find("not a web address"), std::string::npos);
}

TEST(WebAddressTest, TheBlanksAroundAnAddressAreTrimmed) {
  EXPECT_EQ(trimmedAddress(" \thttps://example.org/ \r\n"), "https://example.org/");
  EXPECT_EQ(trimmedAddress("www.example.org"), "www.example.org");
  EXPECT_EQ(trimmedAddress("   "), "");
}

}  // namespace
}  // namespace vellico::app
