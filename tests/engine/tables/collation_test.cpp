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

// The whole case-sensitive order of the 256 bytes, lowest first, pinned once: control characters
// and unassigned code points, space and no-break space, marks and symbols, digits, then the
// letters with lower before upper case and accented forms beside their base letter.
TEST(CollationTest, WholeByteOrderIsPinned) {
  const unsigned char kOrder[256] = {
      0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
      0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
      0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D, 0x20, 0xA0, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28,
      0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x5B, 0x5C,
      0x5D, 0x5E, 0x5F, 0x60, 0x7B, 0x7C, 0x7D, 0x7E, 0x80, 0x82, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89,
      0x8B, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9B, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5,
      0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5,
      0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xD7, 0xF7, 0x30, 0x31, 0x32, 0x33,
      0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x61, 0x41, 0xE0, 0xC0, 0xE1, 0xC1, 0xE2, 0xC2, 0xE3, 0xC3,
      0xE4, 0xC4, 0xE5, 0xC5, 0xE6, 0xC6, 0x62, 0x42, 0x63, 0x43, 0xE7, 0xC7, 0x64, 0x44, 0xF0, 0xD0,
      0x65, 0x45, 0xE8, 0xC8, 0xE9, 0xC9, 0xEA, 0xCA, 0xEB, 0xCB, 0x66, 0x46, 0x83, 0x67, 0x47, 0x68,
      0x48, 0x69, 0x49, 0xEC, 0xCC, 0xED, 0xCD, 0xEE, 0xCE, 0xEF, 0xCF, 0x6A, 0x4A, 0x6B, 0x4B, 0x6C,
      0x4C, 0x6D, 0x4D, 0x6E, 0x4E, 0xF1, 0xD1, 0x6F, 0x4F, 0xF2, 0xD2, 0xF3, 0xD3, 0xF4, 0xD4, 0xF5,
      0xD5, 0xF6, 0xD6, 0xF8, 0xD8, 0x9C, 0x8C, 0x70, 0x50, 0x71, 0x51, 0x72, 0x52, 0x73, 0x53, 0x9A,
      0x8A, 0xDF, 0x74, 0x54, 0x75, 0x55, 0xF9, 0xD9, 0xFA, 0xDA, 0xFB, 0xDB, 0xFC, 0xDC, 0x76, 0x56,
      0x77, 0x57, 0x78, 0x58, 0x79, 0x59, 0xFD, 0xDD, 0xFF, 0x9F, 0x7A, 0x5A, 0x9E, 0x8E, 0xFE, 0xDE,
  };
  std::vector<bool> seen(256, false);
  for (int i = 0; i < 256; ++i) {
    ASSERT_FALSE(seen[kOrder[i]]) << "byte listed twice: " << int(kOrder[i]);
    seen[kOrder[i]] = true;
  }
  for (int i = 0; i + 1 < 256; ++i) {
    const std::string a(1, char(kOrder[i])), b(1, char(kOrder[i + 1]));
    EXPECT_LT(collation::Weight(kOrder[i]), collation::Weight(kOrder[i + 1])) << "at position " << i;
    EXPECT_LT(collation::Compare(a, b), 0) << "at position " << i;
    // The same order decides inside longer strings.
    EXPECT_LT(collation::Compare("x" + a + "z", "x" + b + "a"), 0) << "at position " << i;
  }
}
