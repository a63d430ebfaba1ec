#include "repository/field_text.h"

#include <gtest/gtest.h>

namespace vellico::platform {
namespace {

QString u8(const char* text) {
  return QString::fromUtf8(text);
}

TEST(FieldTextTest, StoresWhat1252HoldsAsItsBytesAndTheRestAsReferences) {
  struct Case {
    const char* shown;
    const char* stored;
  };
  const Case cases[] = {
      {"plain AT&T \u20ac caf\u00e9", "plain AT&T \x80 caf\xe9"},
      {"\u041f\u0440\u0438", "&#x041F;&#x0440;&#x0438;"},                // Cyrillic
      {"\u03b1\u03b2", "&#x03B1;&#x03B2;"},                              // Greek
      {"\u4e2d\u6587", "&#x4E2D;&#x6587;"},                              // CJK
      {"\u05e9\u05dc\u05d5\u05dd", "&#x05E9;&#x05DC;&#x05D5;&#x05DD;"},  // Hebrew
      {"x\U0001F600", "x&#x1F600;"},                                     // emoji
      {"&#x41F; typed", "&#x0026;#x41F; typed"},  // a typed reference stays typed
      {"&#x; &#; &amp;", "&#x; &#; &amp;"},       // not references: kept
      {"\u0080", "&#x0080;"},                     // a C1 control 1252 has no byte for
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encodeFieldText(u8(c.shown)), c.stored) << c.shown;
    EXPECT_EQ(decodeFieldText(c.stored), u8(c.shown)) << c.stored;
  }
}

// Plain ASCII takes a short way; it must store exactly what the full rule
// stores, with and without a width, for texts and for addresses.
TEST(FieldTextTest, PlainAsciiIsStoredAsTheFullRuleStoresIt) {
  const char* const texts[] = {
      "plain", "", "tab\tand\r\nlines", "AT&T", "&#x41F;", "a&", "\x01\x7f", "  blanks  ",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const QString shown = QString::fromLatin1(text);
    EXPECT_EQ(encodeFieldText(shown), encodeFieldText(shown, 1000).bytes);
  }
  EXPECT_EQ(encodeAddress(QStringLiteral("  https://example.org/a b?q=1  ")),
            "https://example.org/a b?q=1");
  EXPECT_EQ(encodeAddress(QStringLiteral("https://example.org/\u00e9")),
            "https://example.org/\xe9");
}

TEST(FieldTextTest, EveryKindOfCharacterComesBackAsItWas) {
  QString all;
  for (char32_t c = 1; c < 0x3000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    all += QString::fromUcs4(&c, 1);
  }
  all += u8("\U0001F600\U0001F44D\U0001F3FD\U00010348 &#x1F600; &#x0026; & end");
  const std::string stored = encodeFieldText(all);
  EXPECT_EQ(decodeFieldText(stored), all);
  EXPECT_EQ(encodeFieldText(decodeFieldText(stored)), stored);
}

TEST(FieldTextTest, DecodesOnlyTheReferencesItWrites) {
  // "&#x41;" names a character 1252 holds: the encoder never writes it, so
  // it is text; lower-case hex digits are read like upper-case ones.
  EXPECT_EQ(decodeFieldText("&#x41; &#x43f; &#xD800; &#x110000;"),
            u8("&#x41; \u043f &#xD800; &#x110000;"));
  EXPECT_EQ(decodeFieldText("title   "), u8("title"));
  EXPECT_EQ(decodeFieldText("\x93quoted\x94"), u8("\u201cquoted\u201d"));
  // A padded field, as a notes field mostly is, and Latin-1 letters.
  EXPECT_EQ(decodeFieldText("caf\xe9 " + std::string(4995, ' ')), u8("caf\u00e9"));
  EXPECT_EQ(decodeFieldText(std::string(13, ' ')), QString());
}

TEST(FieldTextTest, CutsAtAWholeCharacterNeverInsideAReference) {
  struct Case {
    const char* shown;
    std::size_t width;
    const char* stored;
    bool cut;
  };
  const Case cases[] = {
      {"abcdef", 4, "abcd", true},
      {"abcd", 4, "abcd", false},
      {"ab\u041f\u0440", 12, "ab&#x041F;", true},  // the second reference does not fit
      {"ab\u041f", 9, "ab", true},                 // nor does the first
      {"e\u0301x", 8, "", true},                   // a letter keeps its accent or both go
      {"e\u0301x", 10, "e&#x0301;x", false},
      {"\U0001F44D\U0001F3FD", 9, "", true},  // an emoji with its skin tone is one character
      {"\u00e9\u00e9\u00e9", 2, "\xe9\xe9", true},
      // Whole pairs only, even where the boundary finder parts them (after Thai).
      {"\u0e22\U0001D11Ex", 18, "&#x0E22;&#x1D11E;x", false},
      {"\u0e22\U0001D11Ex", 12, "&#x0E22;", true},
  };
  for (const Case& c : cases) {
    const EncodedField field = encodeFieldText(u8(c.shown), c.width);
    EXPECT_EQ(field.bytes, c.stored) << c.shown << " in " << c.width;
    EXPECT_EQ(field.cut, c.cut) << c.shown << " in " << c.width;
  }
}

TEST(FieldTextTest, AddressesThat1252CannotHoldTakeTheirAsciiForm) {
  struct Case {
    const char* address;
    const char* stored;
  };
  const Case cases[] = {
      {"https://example.com/a?b=c&d=e#f", "https://example.com/a?b=c&d=e#f"},
      {"http://example.com/caf\u00e9", "http://example.com/caf\xe9"},  // 1252 holds it
      {"https://\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444/"
       "\u043f\u0443\u0442\u044c?q=\u0442#\u0440",
       "https://xn--e1afmkfd.xn--p1ai/%D0%BF%D1%83%D1%82%D1%8C?q=%D1%82#%D1%80"},
      {"https://example.com/\U0001F600", "https://example.com/%F0%9F%98%80"},
      {"https://b\u00fccher.example/\u4e2d", "https://xn--bcher-kva.example/%E4%B8%AD"},
      {"www.\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444/\u4e2d",
       "www.xn--e1afmkfd.xn--p1ai/%E4%B8%AD"},
      {"  https://example.com/\u4e2d\n", "https://example.com/%E4%B8%AD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encodeAddress(u8(c.address)), c.stored) << c.address;
  }
  EXPECT_EQ(decodeAddress("https://example.com/%E4%B8%AD   "), u8("https://example.com/%E4%B8%AD"));
  EXPECT_EQ(decodeAddress("https://x.example/?a=1&b=\x80" + std::string(1400, ' ')),
            u8("https://x.example/?a=1&b=\u20ac"));
}

TEST(FieldTextTest, CutsAStoredAddressOutsideItsEscapes) {
  struct Case {
    const char* stored;
    std::size_t width;
    const char* cut;
  };
  const Case cases[] = {
      {"http://a/bcdef", 10, "http://a/b"},
      {"http://a/%41%42", 12, "http://a/%41"},
      {"http://a/%41%42", 11, "http://a/"},  // an escape is never split
      {"http://a/%41%42", 10, "http://a/"},
      {"http://a/%D0%BF%D1%83", 18, "http://a/%D0%BF"},  // whole UTF-8 characters
      {"http://a/%D0%BF%D1%83", 15, "http://a/%D0%BF"},
      {"http://a/%E4%B8%AD", 15, "http://a/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cutStoredAddress(c.stored, c.width), c.cut) << c.stored << " in " << c.width;
  }
}

}  // namespace
}  // namespace vellico::platform
