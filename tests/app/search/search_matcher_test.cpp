// The search engine's term matcher over Windows-1252 text.
#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

#include "app/search/SearchMatcher.h"

namespace {

using quill::MatchesSearch;
using quill::TSearchOptions;
using quill::TSearchTerm;
using quill::TTermSign;

struct MatchCase {
  const char* query;
  const char* text;
  bool wholeWord;
  bool exactWord;
  bool expected;
};

constexpr bool kWhole = true, kPart = false, kExact = true, kAnyCase = false;

const MatchCase kCases[] = {
    // Plain terms are alternatives.
    {"age empires", "Age of Kings", kWhole, kAnyCase, true},
    {"doom kings", "Age of Kings", kWhole, kAnyCase, true},
    {"doom quake", "Age of Kings", kWhole, kAnyCase, false},
    // "+" terms are all required; a signed hit is enough without any plain hit.
    {"+age +kings", "Age of Kings", kWhole, kAnyCase, true},
    {"+age +kings", "Age of Mythology", kWhole, kAnyCase, false},
    {"+age doom", "Age of Kings", kWhole, kAnyCase, true},
    // "-" terms must all be absent.
    {"+age -empires", "Age of Kings", kWhole, kAnyCase, true},
    {"+age -empires", "Age of Empires II", kWhole, kAnyCase, false},
    {"+age -empires", "Empire Earth", kWhole, kAnyCase, false},
    {"kings -empires", "Age of Empires: The Kings", kWhole, kAnyCase, false},
    // Only "-" terms: every text holding none of them.
    {"-age", "Doom 3", kWhole, kAnyCase, true},
    {"-age", "Age of Kings", kWhole, kAnyCase, false},
    {"-age -doom", "Quake", kWhole, kAnyCase, true},
    {"-age -doom", "Doom 3", kWhole, kAnyCase, false},
    // Quoted phrases: the words in sequence with one blank between them.
    {"\"age of\"", "Age of Kings", kWhole, kAnyCase, true},
    {"\"age of\"", "Age  of Kings", kWhole, kAnyCase, false},
    {"\"age of\"", "Of Age", kWhole, kAnyCase, false},
    {"+\"of kings\" -empires", "Age of Kings", kWhole, kAnyCase, true},
    {"-\"of kings\"", "Age of Kings", kWhole, kAnyCase, false},
    // A term right after a closing quote is the next term.
    {"\"age of\"+kings", "Age of Empires", kWhole, kAnyCase, false},
    {"\"age of\"+kings", "Age of Kings", kWhole, kAnyCase, true},
    // An unclosed phrase takes the rest of the query.
    {"\"of kings", "Age of Kings", kWhole, kAnyCase, true},
    {"\"kings age", "Age of Kings", kWhole, kAnyCase, false},
    {"doom \"kings age", "Kings age", kWhole, kAnyCase, true},
    // "whole word": "Barrage" holds no word "age"; off, both match.
    {"age", "Age of Kings", kWhole, kAnyCase, true},
    {"age", "Barrage", kWhole, kAnyCase, false},
    {"age", "Barrage", kPart, kAnyCase, true},
    {"age", "Barrage (Age of War)", kWhole, kAnyCase, true},  // a later occurrence counts
    {"age", "Age2", kWhole, kAnyCase, false},                 // digits are word characters
    {"ge", "\xC2ge", kWhole, kAnyCase, false},                // so are accented letters (Âge)
    {"ge", "\xC2ge", kPart, kAnyCase, true},
    // "exact word" is case-sensitive; otherwise accented letters fold too (été / ÉTÉ).
    {"age", "Age of Kings", kWhole, kExact, false},
    {"Age", "Age of Kings", kWhole, kExact, true},
    {"\xE9t\xE9", "L'\xC9T\xC9", kWhole, kAnyCase, true},
    {"\xE9t\xE9", "L'\xC9T\xC9", kWhole, kExact, false},
    // Blanks and control characters around the query and its terms; empty terms count nothing.
    {"\t age \r\n", "Age", kWhole, kAnyCase, true},
    {"", "Age", kWhole, kAnyCase, false},
    {"   ", "Age", kWhole, kAnyCase, false},
    {"- doom", "Age", kWhole, kAnyCase, false},
    {"+ \"\" doom", "Age", kWhole, kAnyCase, false},
};

TEST(SearchMatcherTest, CasesTable) {
  for (const MatchCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << "query [" << c.query << "] text [" << c.text << "] whole " << c.wholeWord
                                    << " exact " << c.exactWord);
    const TSearchOptions options{c.exactWord, c.wholeWord};
    EXPECT_EQ(MatchesSearch(std::string(c.query), std::string(c.text), options), c.expected);
  }
}

TEST(SearchMatcherTest, ParsesSignsPhrasesAndUnclosedPhrase) {
  const std::vector<TSearchTerm> terms = quill::ParseSearchQuery(std::string("  +\"age of\" -empires  kings \"x  y"));
  const std::vector<TSearchTerm> expected = {
      {TTermSign::Required, "age of", true},
      {TTermSign::Excluded, "empires", true},
      {TTermSign::None, "kings", true},
      {TTermSign::None, "x  y", true},
  };
  EXPECT_EQ(terms, expected);
}

TEST(SearchMatcherTest, QtTextIsMatchedInTheCodePage) {
  const TSearchOptions options;
  EXPECT_TRUE(MatchesSearch(QStringLiteral("+\u00E9t\u00E9 +\u20AC"), QStringLiteral("L'\u00C9T\u00C9 5 \u20AC"),
                            options));
  // A character Windows-1252 cannot hold is found nowhere, even where the text's own
  // unrepresentable characters would encode to the same substitute byte.
  EXPECT_FALSE(MatchesSearch(QStringLiteral("\u65E5"), QStringLiteral("\u4E2D"), options));
  EXPECT_TRUE(MatchesSearch(QStringLiteral("-\u65E5"), QStringLiteral("Age"), options));
}

}  // namespace
