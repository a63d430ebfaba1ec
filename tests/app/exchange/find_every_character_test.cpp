// Finding bookmarks by words in any script: the words typed and the stored
// texts are field texts, and letter case is ignored for every character.
#include <gtest/gtest.h>

#include <QString>

#include "app/find/bookmark_find.h"
#include "repository/field_text.h"

namespace vellico::app {
namespace {

std::string stored(const char* utf8) {
  return platform::encodeFieldText(QString::fromUtf8(utf8));
}

TEST(FindEveryCharacterTest, WordsOfAnyScriptMatchIgnoringLetterCase) {
  const std::string title = stored("Новости Ελληνικά 😀 Café");
  const std::string notes = stored("ДЛЯ ВСЕХ");
  const std::string folder = stored("Мир");
  const BookmarkTexts texts{title, "https://example.org/", notes, folder};
  struct Case {
    const char* typed;
    bool found;
  };
  const Case cases[] = {
      {"новости", true},     {"НОВОСТИ", true},
      {"ελληνικά", true},    {"ΕΛΛΗΝΙΚΆ", true},
      {"😀", true},           {"café", true},
      {"CAFÉ", true},        {"для всех", true},
      {"мир новости", true}, {"миры", false},
      {"😁", false},          {"&#x043d;", false},  // a typed reference is text, not the letter
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindWords(stored(c.typed)).matches(texts), c.found) << c.typed;
  }
}

TEST(FindEveryCharacterTest, LowerCasesTheCharactersOfReferencesOnly) {
  EXPECT_EQ(platform::lowerCaseReferences(stored("ПРИВЕТ World")), stored("привет World"));
  // A lower-case letter that 1252 holds is written as its byte; an '&'
  // reference stays one.
  EXPECT_EQ(platform::lowerCaseReferences("&#x212A;elvin"), "kelvin");  // the Kelvin sign
  EXPECT_EQ(platform::lowerCaseReferences("&#x0026;#x41F;"), "&#x0026;#x41F;");
}

}  // namespace
}  // namespace vellico::app
