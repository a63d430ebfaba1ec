/*
 * Checks IniText on text in memory, without touching a file. Parsed text is judged by lookups,
 * values must survive encodeValue followed by decodeValue, and edits are compared with the exact
 * text serialize gives.
 */
#include "platform/desktop/ini_text.h"

#include <gtest/gtest.h>

namespace vellico::platform {
namespace {

TEST(IniTextTest, ReadsHandWrittenFiles) {
  const IniText ini = IniText::parse(
      "top=outside any section\r\n"
      "  [ vellic ]  \r\n"
      "emailclient = \"/opt/mail/mailer\" \r\n"
      "plain =  spaced out  \n"
      "; emailclient=commented out\n"
      "odd line without equals\n"
      "path=C:\\Mail\\mail.exe\n"
      "[second]\n"
      "emailclient=not this one");
  struct Case {
    const char* section;
    const char* key;
    const char* expected;  // nullptr: absent
  };
  // Section names match in any case, and unquoted values lose their outer spaces but keep their
  // backslashes. The section "" holds the lines above the first header.
  const Case cases[] = {
      {"vellic", "emailclient", "/opt/mail/mailer"},
      {"VELLIC", "plain", "spaced out"},
      {"vellic", "path", "C:\\Mail\\mail.exe"},
      {"vellic", "odd line without equals", nullptr},
      {"second", "emailclient", "not this one"},
      {"", "top", "outside any section"},
      {"vellic", "top", nullptr},
  };
  for (const Case& c : cases) {
    const auto value = ini.value(c.section, c.key);
    if (c.expected == nullptr) {
      EXPECT_FALSE(value.has_value()) << c.section << "/" << c.key;
    } else {
      EXPECT_EQ(value.value_or("<absent>"), c.expected) << c.section << "/" << c.key;
    }
  }
}

TEST(IniTextTest, EncodedValuesDecodeToThemselves) {
  const std::string values[] = {
      "", " ", "\"", "\"\"", "a\\b", "\\n", "x\ny", " q\" ", std::string("\0\x02", 2)};
  for (const std::string& value : values) {
    const std::string written = IniText::encodeValue(value);
    // A raw line break would split the value over two ini lines.
    EXPECT_EQ(written.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(IniText::decodeValue(written), value) << written;
  }
}

TEST(IniTextTest, NewKeysGoIntoTheirSection) {
  IniText ini = IniText::parse("[a]\nx=1\n[b]\ny=2\n");
  ini.setValue("A", "z", "3");
  ini.setValue("c", "w", "4");
  // "A" finds [a], so z=3 lands after x=1 and before [b]; there is no [c] yet, so it is added at
  // the end.
  EXPECT_EQ(ini.serialize(), "[a]\nx=1\nz=3\n[b]\ny=2\n[c]\nw=4\n");
}

}  // namespace
}  // namespace vellico::platform
