#include "app/find/bookmark_find.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellico::app {
namespace {

// Fixed-width fields, padded as the tables hold them.
const BookmarkTexts kRadio{"Radio One                          ", "https://radio.example/Live",
                           "Morning news\r\nand music", "Music               "};

TEST(FindWordsTest, EveryWordMustBeFoundInSomeTextIgnoringCase) {
  const struct {
    const char* text;
    bool matches;
  } cases[] = {
      {"", true},
      {"   ", true},
      {"radio", true},        // title
      {"RADIO one", true},    // title, another case
      {"live", true},         // address
      {"NEWS", true},         // notes
      {"and music", true},    // notes and folder
      {"musi", true},         // part of a word
      {"radio jazz", false},  // one word missing
      {"one https", true},    // title and address
      {"one\thttps", true},   // a tab separates words too
      {"e                 ", true},
      {"one m", true},
      {"music  ", true},
      {"livemorning", false},  // no word reaches from one text into the next
      {"music zz", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FindWords(c.text).matches(kRadio), c.matches);
  }
}

TEST(FindWordsTest, LettersOfTheAnsiCodePageFoldToo) {
  const BookmarkTexts cafe{"Caf\xC9 M\xDCNCHEN", "", "", ""};  // "CAFÉ MÜNCHEN"
  EXPECT_TRUE(FindWords("caf\xE9 m\xFCnchen").matches(cafe));
  EXPECT_FALSE(FindWords("cafe").matches(cafe));
}

TEST(FindWordsTest, ALongerFindNarrowsOnlyWhenItHoldsEveryEarlierWord) {
  const struct {
    const char* later;
    const char* earlier;
    bool narrows;
  } cases[] = {
      {"ra", "r", true},      {"radio", "ra", true}, {"radio one", "radio", true},
      {"radio", "", true},    {"r", "ra", false},    {"one", "radio", false},
      {"radio", "dio", true}, {"", "radio", false},  {"radio on", "radio one", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.later) + " after " + c.earlier);
    EXPECT_EQ(FindWords(c.later).narrows(FindWords(c.earlier)), c.narrows);
  }
}

class BookmarkFindIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    index_.add(kRadio);
    index_.add({"Daily", "https://news.example/", "", "News"});
    index_.add({"Scores", "www.scores.example", "radio plays", ""});
    index_.add({"Recipes", "https://food.example/", "", "Kitchen"});
  }
  BookmarkFindIndex index_;
};

TEST_F(BookmarkFindIndexTest, FindsInTheOrderAddedAndTypingOnKeepsItRight) {
  // A word typed letter by letter, then changed: each result as a fresh
  // find would give it, narrowed or not.
  const struct {
    const char* text;
    std::vector<std::size_t> found;
  } steps[] = {
      {"", {0, 1, 2, 3}},  {"r", {0, 2, 3}},    {"ra", {0, 2}},    {"rad", {0, 2}},
      {"radio", {0, 2}},   {"radio mu", {0}},   {"radio", {0, 2}}, {"news", {0, 1}},
      {"news daily", {1}}, {"x", {0, 1, 2, 3}}, {"xyz", {}},       {"e", {0, 1, 2, 3}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.text);
    EXPECT_EQ(index_.find(FindWords(step.text)), step.found);
  }
}

TEST_F(BookmarkFindIndexTest, AnEntryAddedAfterAFindIsFoundByTheNextOne) {
  EXPECT_EQ(index_.find(FindWords("jazz")), std::vector<std::size_t>{});
  EXPECT_EQ(index_.add({"Jazz", "", "", ""}), 4u);
  EXPECT_EQ(index_.find(FindWords("jazz")), std::vector<std::size_t>{4});
  index_.clear();
  EXPECT_EQ(index_.size(), 0u);
  EXPECT_EQ(index_.find(FindWords("jazz")), std::vector<std::size_t>{});
}

TEST_F(BookmarkFindIndexTest, AForgottenEntryMatchesNothingAndTheOthersKeepTheirNumbers) {
  EXPECT_EQ(index_.find(FindWords("radio")), (std::vector<std::size_t>{0, 2}));
  index_.forget(0);
  // Typing on narrows from the last results: the forgotten one is not among
  // them either.
  EXPECT_EQ(index_.find(FindWords("radio p")), std::vector<std::size_t>{2});
  EXPECT_EQ(index_.find(FindWords("e")), (std::vector<std::size_t>{1, 2, 3}));
  EXPECT_EQ(index_.size(), 4u);
  index_.forget(9);  // no such entry: nothing happens
  EXPECT_EQ(index_.find(FindWords("kitchen")), std::vector<std::size_t>{3});
}

TEST(BookmarkFindIndexTexts, TextsLongerThanTheirBlockAndManySmallOnesStayWhole) {
  // Notes of two megabytes each, among many short entries: every entry is
  // found by the words at both ends of its own texts and by nothing of
  // its neighbours'.
  BookmarkFindIndex index;
  std::string longNotes = "begin";
  longNotes.append(2u << 20, 'n').append("end");
  std::vector<std::size_t> longOnes;
  for (int i = 0; i < 20000; ++i) {
    const std::string title = std::string("t").append(std::to_string(i)).append("x");
    if (i % 5000 == 17) {
      longOnes.push_back(index.add({title, "", longNotes, "Folder"}));
    } else {
      index.add({title, "https://example.org/", "short", "Folder"});
    }
  }
  EXPECT_EQ(index.size(), 20000u);
  EXPECT_EQ(index.find(FindWords("beginn nnnend")), longOnes);
  for (const int i : {0, 16, 17, 18, 10017, 19999}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(index.find(FindWords(std::string("t").append(std::to_string(i)).append("x folder"))),
              std::vector<std::size_t>{static_cast<std::size_t>(i)});
  }
  EXPECT_GE(index.textBytes(), longOnes.size() * longNotes.size());
}

}  // namespace
}  // namespace vellico::app
