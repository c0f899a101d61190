// The Windows-1252 collation: case mapping, the two orders and prefix compares.
#include "engine/tables/ETblCollation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

struct CaseMap {
  unsigned char lower, upper;
};

TEST(CollationTest, CaseMappingOfEveryLetterPair) {
  std::vector<CaseMap> pairs = {{0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E}, {0xFF, 0x9F}};
  for (int c = 'a'; c <= 'z'; ++c) pairs.push_back({(unsigned char)c, (unsigned char)(c - 32)});
  for (int c = 0xE0; c <= 0xFE; ++c)
    if (c != 0xF7) pairs.push_back({(unsigned char)c, (unsigned char)(c - 32)});
  std::vector<bool> mapped(256, false);
  for (const CaseMap& p : pairs) {
    EXPECT_EQ(collation::ToUpper(p.lower), p.upper) << int(p.lower);
    EXPECT_EQ(collation::ToLower(p.upper), p.lower) << int(p.upper);
    EXPECT_EQ(collation::ToUpper(p.upper), p.upper) << int(p.upper);
    EXPECT_EQ(collation::ToLower(p.lower), p.lower) << int(p.lower);
    mapped[p.lower] = mapped[p.upper] = true;
  }
  // Everything else is left alone: digits, marks, the sharp s, the micro sign, x and division.
  for (int c = 0; c < 256; ++c) {
    if (mapped[c]) continue;
    EXPECT_EQ(collation::ToUpper((unsigned char)c), c) << c;
    EXPECT_EQ(collation::ToLower((unsigned char)c), c) << c;
  }
  EXPECT_EQ(collation::Upper("Doom 3 \xE9t\xE9 \xFF\x9A"), "DOOM 3 \xC9T\xC9 \x9F\x8A");
  EXPECT_EQ(collation::Lower("DOOMSDAY \xC4\xD7\x8C"), "doomsday \xE4\xD7\x9C");
}

struct OrderCase {
  const char* a;
  const char* b;
  int caseSensitive;    // sign of Compare(a, b)
  int caseInsensitive;  // sign of CompareNoCase(a, b)
};

TEST(CollationTest, PairsCompareAsDocumented) {
  const OrderCase cases[] = {
      {"", "", 0, 0},
      {"", "a", -1, -1},
      {"a", "A", -1, 0},          // lower before upper, equal without case
      {"A", "b", -1, -1},         // alphabetical beats case
      {"b", "A", 1, 1},
      {"B", "c", -1, -1},
      {"abc", "abd", -1, -1},
      {"ab", "abc", -1, -1},      // a prefix sorts first
      {"Doom", "doom", 1, 0},
      {"Doom 3", "DOOMSDAY", -1, -1},  // o before O with case; blank before S without
      {"e", "\xE9", -1, -1},      // e before é
      {"\xE9", "f", -1, -1},      // é before f, not after z as in byte order
      {"\xC9", "\xE9", 1, 0},     // É after é, same without case
      {"\xE4pfel", "Apfel", 1, 1},  // ä sorts after the A group member
      {"Zebra", "\xE4", 1, 1},    // ä is an a, so before Z
      {"s", "\x9A", -1, -1},      // š beside s
      {"\x9A", "t", -1, -1},
      {"\xDF", "t", -1, -1},      // ß within the s group
      {"\xFF", "z", -1, -1},      // ÿ beside y
      {"\x9F", "\xFF", 1, 0},     // Ÿ and ÿ are a case pair
      {"\x9E", "\x8E", -1, 0},    // ž and Ž
      {"z", "\xFE", -1, -1},      // thorn after z
      {"9", "a", -1, -1},         // digits before letters
      {"!", "0", -1, -1},         // marks before digits
      {" ", "!", -1, -1},         // blank before marks
      {"\x01", " ", -1, -1},      // control characters first
      {"\xD7", "0", -1, -1},      // multiplication sign is a symbol
      {"\xB2", "1", -1, -1},      // superscripts are symbols
      {"Age", "Age of Empires", -1, -1},
  };
  for (const OrderCase& c : cases) {
    EXPECT_EQ(Sign(collation::Compare(c.a, c.b)), c.caseSensitive) << c.a << " / " << c.b;
    EXPECT_EQ(Sign(collation::Compare(c.b, c.a)), -c.caseSensitive) << c.b << " / " << c.a;
    EXPECT_EQ(Sign(collation::CompareNoCase(c.a, c.b)), c.caseInsensitive) << c.a << " / " << c.b;
    EXPECT_EQ(Sign(collation::CompareNoCase(c.b, c.a)), -c.caseInsensitive) << c.b << " / " << c.a;
  }
}

TEST(CollationTest, WeightsAreATotalOrderConsistentWithCase) {
  std::vector<bool> seen(256, false);
  for (int c = 0; c < 256; ++c) {
    const uint16_t w = collation::Weight((unsigned char)c);
    ASSERT_LT(w, 256);
    EXPECT_FALSE(seen[w]) << "two bytes share weight " << w;
    seen[w] = true;
    EXPECT_EQ(collation::WeightNoCase((unsigned char)c), collation::Weight(collation::ToUpper((unsigned char)c)));
  }
  // Case pairs are adjacent in the case-sensitive order, so the case-insensitive classes are runs.
  for (int c = 0; c < 256; ++c) {
    const unsigned char u = collation::ToUpper((unsigned char)c);
    if (u != c) {
      EXPECT_EQ(collation::Weight(u), collation::Weight((unsigned char)c) + 1) << c;
    }
  }
}

TEST(CollationTest, PrefixesFormContiguousRunsInSortedOrder) {
  std::vector<std::string> words = {"ab",  "Abc", "abd", "a",   "AB", "aB",  "b", "\xE1" "b",
                                    "abz", "ab ", "Ab",  "ABC", "",   "abC", "ac"};
  for (bool noCase : {false, true}) {
    std::sort(words.begin(), words.end(), [&](const std::string& x, const std::string& y) {
      return (noCase ? collation::CompareNoCase(x, y) : collation::Compare(x, y)) < 0;
    });
    // Along the sorted order, CompareN against a key must never go from 0 back below 0.
    for (const std::string key : {"ab", "Ab", "a", "abc"}) {
      int last = -1;
      for (const std::string& w : words) {
        const int s = Sign(collation::CompareN(w, key, std::string(key).size(), noCase));
        EXPECT_GE(s, last) << "word " << w << " key " << key << " noCase " << noCase;
        last = s;
      }
    }
  }
  EXPECT_EQ(collation::CompareN("Cheats and more", "Cheats", 6, false), 0);
  EXPECT_EQ(collation::CompareN("cheats and more", "Cheats", 6, true), 0);
  EXPECT_NE(collation::CompareN("cheats and more", "Cheats", 6, false), 0);
  EXPECT_LT(collation::CompareN("Che", "Cheats", 6, false), 0);
}

TEST(CollationTest, UnicodeMappingOfTheHighBlock) {
  EXPECT_EQ(collation::FromUnicode(u'A'), 'A');
  EXPECT_EQ(collation::FromUnicode(0x20AC), 0x80);  // euro sign
  EXPECT_EQ(collation::FromUnicode(0x0178), 0x9F);  // Y with diaeresis
  EXPECT_EQ(collation::FromUnicode(0x00E9), 0xE9);
  EXPECT_EQ(collation::FromUnicode(0x0100), -1);
  EXPECT_EQ(collation::FromUnicode(0x0080), -1);  // C1 control not in the code page at 0x80
  for (int c = 0; c < 256; ++c) EXPECT_EQ(collation::FromUnicode(collation::ToUnicode((unsigned char)c)), c) << c;
}

// The five bytes the code page leaves unassigned stand for the C1 controls of the same value,
// both ways, so that every byte survives a trip through wide text.
TEST(CollationTest, UnassignedBytesMapToTheControlsOfTheirValue) {
  for (unsigned char b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
    EXPECT_EQ(collation::ToUnicode(b), char16_t(b)) << int(b);
    EXPECT_EQ(collation::FromUnicode(char16_t(b)), b) << int(b);
  }
  // The other controls of that block have no byte: their bytes carry other characters.
  for (char16_t c : {u'\u0080', u'\u0082', u'\u009F'}) EXPECT_EQ(collation::FromUnicode(c), -1) << int(c);
}

}  // namespace
