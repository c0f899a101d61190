// The text statistics over Windows-1252 bytes: one table of texts and their counts.
#include <gtest/gtest.h>

#include <string>

#include "app/editing/TextStatistics.h"

namespace {

// Compares all eight counters for each text, from plain words to punctuation, control characters
// and accented letters.
TEST(TextStatistics, CountsEachByteInItsFirstClassAndRunsOfNonSeparatorsAsWords) {
  struct Case {
    std::string text;
    quill::TTextStatistics expected;  // capitals, lower, digits, blanks, special, other, total, words
  };
  // The first six counts add up to the total: "Hello, World!" gives 2+8+0+1+1+1 = 13. Class and
  // word separation are independent: "?" counts as other yet splits "%&_!?`~|" into two words,
  // while the hyphen in "kebab-case" is special and splits nothing. Accented letters count as
  // other.
  const Case cases[] = {
      {"", {0, 0, 0, 0, 0, 0, 0, 0}},
      {"Hello, World!", {2, 8, 0, 1, 1, 1, 13, 2}},
      {"snake_case kebab-case", {0, 18, 0, 1, 1, 1, 21, 2}},
      {"a.b,c/d:e;f?g\\h(i)j", {0, 10, 0, 0, 7, 2, 19, 10}},
      {"Level 12\r\nLives\t99", {2, 8, 4, 1, 0, 3, 18, 4}},
      {"\"#$'()*+,-./:;<=>@[]^{}", {0, 0, 0, 0, 23, 0, 23, 4}},
      {"%&_!?`~|", {0, 0, 0, 0, 0, 8, 8, 2}},
      {"Stra\xDF" "e \xC4rger \xE9t\xE9", {1, 9, 0, 2, 0, 4, 16, 3}},
      {"  lead and trail  ", {0, 12, 0, 6, 0, 0, 18, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const quill::TTextStatistics s = quill::CountTextStatistics(c.text);
    EXPECT_EQ(s.capitals, c.expected.capitals);
    EXPECT_EQ(s.lowerCase, c.expected.lowerCase);
    EXPECT_EQ(s.digits, c.expected.digits);
    EXPECT_EQ(s.blanks, c.expected.blanks);
    EXPECT_EQ(s.special, c.expected.special);
    EXPECT_EQ(s.other, c.expected.other);
    EXPECT_EQ(s.total, c.expected.total);
    EXPECT_EQ(s.words, c.expected.words);
  }
}

}  // namespace
