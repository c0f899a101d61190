// The LIKE matcher: a table of patterns, adversarial patterns that defeat naive backtracking,
// case-insensitive matching and the wide form, a cross-check against a dynamic-programming
// reference on random inputs, and the upper-case reading of the text against an upper-case copy
// for every byte value.
#include "engine/tables/ETblLike.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/tables/ETblCollation.h"

namespace {

struct LikeCase {
  const char* text;
  const char* pattern;
  bool caseSensitive;    // result when case matters
  bool caseInsensitive;  // result without regard to case
};

TEST(LikeTest, TableOfPatterns) {
  const LikeCase cases[] = {
      {"", "%", true, true},
      {"anything", "%", true, true},
      {"", "_%", false, false},
      {"x", "_%", true, true},
      {"", "", true, true},
      {"a", "", false, false},
      {"", "_", false, false},
      {"ab", "_", false, false},
      {"ab", "__", true, true},
      {"a", "a%%", true, true},
      {"ab", "a%%", true, true},
      {"ba", "a%%", false, false},
      {"", "%%", true, true},
      {"abc", "a%c", true, true},
      {"ac", "a%c", true, true},
      {"abcb", "a%b", true, true},
      {"abcd", "a%b", false, false},
      {"Doom 3", "%doom%", false, true},
      {"DOOMSDAY", "%DOOM%", true, true},
      {"Sega", "SEGA", false, true},
      {"Sega", "Seg_", true, true},
      {"Sega", "Se", false, false},
      {"Sega", "%ga", true, true},
      {"Sega", "%g", false, false},
      {"mississippi", "%iss%ppi", true, true},
      {"mississippi", "m%s_s%i", true, true},
      {"mississippi", "%issi%issi%", false, false},
      {"\xE9t\xE9", "\xC9T\xC9", false, true},    // accented letters fold through the collation
      {"\xE9t\xE9", "et_", false, false},          // but é is not e
      {"\x9A" "ah", "\x8A%", false, true},         // š and Š
      {"\xDF", "SS", false, false},                // ß has no upper form here
      {"100%", "100%", true, true},                // no escape: % in the pattern is a wildcard
      {"a_b", "a_b", true, true},
      {"axb", "a_b", true, true},
  };
  for (const LikeCase& c : cases) {
    EXPECT_EQ(LikeMatch(c.text, c.pattern, false), c.caseSensitive) << "'" << c.text << "' like '" << c.pattern << "'";
    EXPECT_EQ(LikeMatch(c.text, c.pattern, true), c.caseInsensitive)
        << "'" << c.text << "' like '" << c.pattern << "' without case";
  }
}

TEST(LikeTest, PatternsThatExplodeNaiveBacktrackingFinish) {
  // A naive recursive matcher tries every way of splitting the text among the "%"s: for these it
  // would run for years. Each answer below is known without matching.
  const std::string as(5000, 'a');
  std::string manyStars;
  for (int k = 0; k < 200; ++k) manyStars += "%a";
  EXPECT_FALSE(LikeMatch(as, manyStars + "b"));
  EXPECT_TRUE(LikeMatch(as, manyStars + "%"));
  EXPECT_TRUE(LikeMatch(as, manyStars));
  std::string underscores;
  for (int k = 0; k < 300; ++k) underscores += "%_";
  EXPECT_FALSE(LikeMatch(std::string(299, 'x'), underscores));
  EXPECT_TRUE(LikeMatch(std::string(300, 'x'), underscores));
  EXPECT_FALSE(LikeMatch(as + "c", "%" + std::string(400, 'a') + "%b%", true));
  const std::string text = std::string(100000, 'x') + "needle";
  EXPECT_TRUE(LikeMatch(text, "%needle%"));
  EXPECT_FALSE(LikeMatch(text, "%needles%"));
}

TEST(LikeTest, WideTextMatchesTheSameWay) {
  EXPECT_TRUE(LikeMatchWide(u"", u"%"));
  EXPECT_FALSE(LikeMatchWide(u"", u"_%"));
  EXPECT_TRUE(LikeMatchWide(u"Dr\u00e9d\u0101", u"dr\u00c9%", true));
  EXPECT_FALSE(LikeMatchWide(u"Dr\u00e9d\u0101", u"dr\u00c9%", false));
  EXPECT_TRUE(LikeMatchWide(u"\u0160ah", u"\u0161AH", true));           // Š/š live at 0x8A/0x9A
  EXPECT_TRUE(LikeMatchWide(u"\u03a9mega", u"_mega"));                  // one UTF-16 unit, one "_"
  EXPECT_FALSE(LikeMatchWide(u"\u03a9mega", u"\u03c9mega", true));      // outside the code page: exact
  EXPECT_FALSE(LikeMatchWide(std::u16string(3000, u'a'), std::u16string(u"%a%a%a%a%a%a%a%a%b")));
}

// Reference: the textbook table over (text prefix, pattern prefix), "%" matching any run;
// same(patternChar, textChar) compares one literal.
bool Reference(const std::string& t, const std::string& p, const std::function<bool(char, char)>& same) {
  std::vector<std::vector<char>> ok(t.size() + 1, std::vector<char>(p.size() + 1, 0));
  ok[0][0] = 1;
  for (size_t j = 1; j <= p.size(); ++j) ok[0][j] = p[j - 1] == '%' && ok[0][j - 1];
  for (size_t i = 1; i <= t.size(); ++i)
    for (size_t j = 1; j <= p.size(); ++j) {
      const char c = p[j - 1];
      if (c == '%') ok[i][j] = ok[i - 1][j] || ok[i][j - 1];
      else ok[i][j] = (c == '_' || same(c, t[i - 1])) && ok[i - 1][j - 1];
    }
  return ok[t.size()][p.size()];
}

bool Reference(const std::string& t, const std::string& p, bool noCase) {
  return Reference(t, p, [noCase](char a, char b) { return a == b || (noCase && (a | 0x20) == (b | 0x20)); });
}

TEST(LikeTest, AgreesWithReferenceOnRandomInputs) {
  std::mt19937 rng(20070101);
  const char textAlphabet[] = "abA";
  const char patternAlphabet[] = "abA%_";
  int matches = 0;
  for (int round = 0; round < 40000; ++round) {
    const bool noCase = round % 2 == 1;
    std::string t, p;
    for (int k = int(rng() % 13); k > 0; --k) t += textAlphabet[rng() % 3];
    for (int k = int(rng() % 10); k > 0; --k) p += patternAlphabet[rng() % 5];
    const bool want = Reference(t, p, noCase);
    matches += want;
    ASSERT_EQ(LikeMatch(t, p, noCase), want) << "'" << t << "' like '" << p << "' noCase " << noCase;
  }
  EXPECT_GT(matches, 1000);  // the sample exercises both outcomes
}

// Long texts over letters whose case forms differ in every way the collation knows (a/A, é/É,
// ÿ/Ÿ at 0xFF/0x9F, ß and µ without an upper form): segments are found across the whole width of
// the block search and in the bytes after the last full block, in all three readings.
TEST(LikeTest, LongTextsAgreeWithReferenceInEveryReading) {
  std::mt19937 rng(19991231);
  const std::string alphabet = "aA\xE9\xC9\xFF\x9F\xDF\xB5x";
  const std::string patternAlphabet = alphabet + "%%%_";
  auto upper = [](char c) { return static_cast<char>(collation::ToUpper(static_cast<unsigned char>(c))); };
  const std::function<bool(char, char)> exact = [](char p, char t) { return p == t; };
  const std::function<bool(char, char)> noCase = [&](char p, char t) { return upper(p) == upper(t); };
  const std::function<bool(char, char)> upperForm = [&](char p, char t) { return p == upper(t); };
  int matches = 0;
  for (int round = 0; round < 6000; ++round) {
    std::string t, p;
    for (int k = int(rng() % 90); k > 0; --k) t += alphabet[rng() % alphabet.size()];
    for (int k = int(rng() % 7); k > 0; --k) p += patternAlphabet[rng() % patternAlphabet.size()];
    if (rng() % 2) p = "%" + p + "%";
    const bool wantExact = Reference(t, p, exact);
    const bool wantNoCase = Reference(t, p, noCase);
    const bool wantUpper = Reference(t, p, upperForm);
    matches += wantExact + wantUpper;
    ASSERT_EQ(LikeMatch(t, p, false), wantExact) << "'" << t << "' like '" << p << "'";
    ASSERT_EQ(LikeMatch(t, p, true), wantNoCase) << "'" << t << "' like '" << p << "' without case";
    ASSERT_EQ(LikeMatchUpper(t, p), wantUpper) << "upper('" << t << "') like '" << p << "'";
  }
  EXPECT_GT(matches, 1000);  // the sample exercises both outcomes
}

// Reading the text as its upper-case form gives the answer of matching its upper-case copy, for
// every text byte against every pattern byte, at every place a byte can sit in the block search
// (first, inside, last of a block, in the bytes after the last block). The case-insensitive
// match is the same as matching both upper-case copies.
TEST(LikeTest, UpperFormEqualsUpperCaseCopyForEveryByte) {
  const std::string filler(41, '.');
  int matches = 0;
  for (int tb = 0; tb < 256; ++tb) {
    for (size_t at : {size_t(0), size_t(7), size_t(15), size_t(16), size_t(40)}) {
      std::string text = filler;
      text[at] = static_cast<char>(tb);
      text[(at + 1) % text.size()] = 'q';
      const std::string upperText = collation::Upper(text);
      for (int pb = 0; pb < 256; ++pb) {
        const std::string c(1, static_cast<char>(pb));
        for (const std::string& pattern : {"%" + c + "%", "%" + c + "Q%", "%" + c + "q%", "%" + c + "_Q%", c + "%",
                                           "%" + c, "%.." + c + "%"}) {
          const bool want = LikeMatch(upperText, pattern);
          matches += want;
          ASSERT_EQ(LikeMatchUpper(text, pattern), want) << "byte " << tb << " at " << at << ", pattern '" << pattern << "'";
          ASSERT_EQ(LikeMatch(text, pattern, true), LikeMatch(upperText, collation::Upper(pattern)))
              << "byte " << tb << " at " << at << ", pattern '" << pattern << "' without case";
        }
      }
    }
  }
  EXPECT_GT(matches, 10000);
  const struct {
    const char* text;
    const char* pattern;
  } wildcards[] = {{"", "%"}, {"", "%%"}, {"", "_"}, {"", ""}, {"x", ""}, {"\xFF", "_"}, {"\xFF", "\x9F"},
                   {"\xFF", "\xFF"}, {"ab", "%%B"}, {"ab", "A%%%"}, {"a%b", "A%B"}, {"a_b", "_\x5F_"}};
  for (const auto& w : wildcards)
    EXPECT_EQ(LikeMatchUpper(w.text, w.pattern), LikeMatch(collation::Upper(w.text), w.pattern))
        << "'" << w.text << "' like '" << w.pattern << "'";
}

}  // namespace
