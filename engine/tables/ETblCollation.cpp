// The Windows-1252 collation: case tables and sort weights, all computed at compile time.
#include "engine/tables/ETblCollation.h"

#include <array>
#include <string_view>

namespace collation {
namespace {

using Table = std::array<unsigned char, 256>;
using Weights = std::array<uint16_t, 256>;

// Starting from the identity mapping leaves unlisted bytes, such as digits and ß, as they are. The
// accented range sits 32 above its capitals (0xE9 gives 0xC9), and 0xF7 is skipped because it is
// the division sign. The four pairs set by hand do not have that distance: 0x9A to 0x8A is 16,
// 0xFF to 0x9F is 96.
constexpr Table MakeUpper() {
  Table t{};
  for (int c = 0; c < 256; ++c) t[c] = static_cast<unsigned char>(c);
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<unsigned char>(c - 32);
  for (int c = 0xE0; c <= 0xFE; ++c)
    if (c != 0xF7) t[c] = static_cast<unsigned char>(c - 32);
  t[0x9A] = 0x8A;
  t[0x9C] = 0x8C;
  t[0x9E] = 0x8E;
  t[0xFF] = 0x9F;
  return t;
}

// Must stay the mirror of MakeUpper: the same pairs the other way round, with the multiplication
// sign 0xD7 left out. The range ends at 0xDE because 0xDF (ß) has no capital here.
constexpr Table MakeLower() {
  Table t{};
  for (int c = 0; c < 256; ++c) t[c] = static_cast<unsigned char>(c);
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<unsigned char>(c + 32);
  for (int c = 0xC0; c <= 0xDE; ++c)
    if (c != 0xD7) t[c] = static_cast<unsigned char>(c + 32);
  t[0x8A] = 0x9A;
  t[0x8C] = 0x9C;
  t[0x8E] = 0x9E;
  t[0x9F] = 0xFF;
  return t;
}

constexpr Table kUpper = MakeUpper();
constexpr Table kLower = MakeLower();

constexpr bool IsControl(int c) {
  return c < 0x20 || c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

// The letters in collation order as lower/upper pairs (0 where a letter has no upper form).
// Each group starts with the plain ASCII letter; the forms after it sort beside it.
struct Pair {
  // An upper of 0 is read as "no capital", so byte 0 cannot be entered as a letter.
  unsigned char lower, upper;
};
// The order of this list is the sort order: MakeWeights hands out rising weights along it. Moving
// an entry changes the comparison, and an index order sorted before the move would no longer agree
// with it.
constexpr Pair kLetters[] = {
    {'a', 'A'},   {0xE0, 0xC0}, {0xE1, 0xC1}, {0xE2, 0xC2}, {0xE3, 0xC3}, {0xE4, 0xC4},
    {0xE5, 0xC5}, {0xE6, 0xC6}, {'b', 'B'},   {'c', 'C'},   {0xE7, 0xC7}, {'d', 'D'},
    {0xF0, 0xD0}, {'e', 'E'},   {0xE8, 0xC8}, {0xE9, 0xC9}, {0xEA, 0xCA}, {0xEB, 0xCB},
    {'f', 'F'},   {0x83, 0},    {'g', 'G'},   {'h', 'H'},   {'i', 'I'},   {0xEC, 0xCC},
    {0xED, 0xCD}, {0xEE, 0xCE}, {0xEF, 0xCF}, {'j', 'J'},   {'k', 'K'},   {'l', 'L'},
    {'m', 'M'},   {'n', 'N'},   {0xF1, 0xD1}, {'o', 'O'},   {0xF2, 0xD2}, {0xF3, 0xD3},
    {0xF4, 0xD4}, {0xF5, 0xD5}, {0xF6, 0xD6}, {0xF8, 0xD8}, {0x9C, 0x8C}, {'p', 'P'},
    {'q', 'Q'},   {'r', 'R'},   {'s', 'S'},   {0x9A, 0x8A}, {0xDF, 0},    {'t', 'T'},
    {'u', 'U'},   {0xF9, 0xD9}, {0xFA, 0xDA}, {0xFB, 0xDB}, {0xFC, 0xDC}, {'v', 'V'},
    {'w', 'W'},   {'x', 'X'},   {'y', 'Y'},   {0xFD, 0xDD}, {0xFF, 0x9F}, {'z', 'Z'},
    {0x9E, 0x8E}, {0xFE, 0xDE},
};

constexpr Weights MakeWeights() {
  Weights w{};
  std::array<bool, 256> placed{};
  uint16_t next = 0;
  // Gives the byte the next rank and marks it, which is how the symbol pass knows that control
  // characters and the two spaces are done.
  auto put = [&](int c) {
    w[c] = next++;
    placed[c] = true;
  };
  for (int c = 0; c < 256; ++c)
    if (IsControl(c)) put(c);
  put(0x20);
  put(0xA0);
  // Mark letters and digits first so that the symbol pass skips them.
  std::array<bool, 256> alnum{};
  for (int c = '0'; c <= '9'; ++c) alnum[c] = true;
  for (const Pair& p : kLetters) {
    alnum[p.lower] = true;
    if (p.upper) alnum[p.upper] = true;
  }
  // The 38 control characters took weights 0 to 37 and the two spaces 38 and 39, so '!' gets 40
  // here.
  for (int c = 0x21; c < 256; ++c)
    if (!placed[c] && !alnum[c]) put(c);
  for (int c = '0'; c <= '9'; ++c) put(c);
  for (const Pair& p : kLetters) {
    put(p.lower);
    if (p.upper) put(p.upper);
  }
  return w;
}

constexpr Weights kWeight = MakeWeights();

constexpr Weights MakeWeightsNoCase() {
  Weights w{};
  // Both cases take the capital's weight, so 'a' and 'A' tie. The weights of the lower-case forms
  // go unused, which is why this table is not a permutation.
  for (int c = 0; c < 256; ++c) w[c] = kWeight[kUpper[c]];
  return w;
}

constexpr Weights kWeightNoCase = MakeWeightsNoCase();

// Every byte must get exactly one weight (a permutation), or equal strings would not be equal bytes.
constexpr bool IsPermutation() {
  std::array<bool, 256> seen{};
  for (int c = 0; c < 256; ++c) {
    // The range test has to come first, since the weight is then used as an index into seen.
    if (kWeight[c] > 255 || seen[kWeight[c]]) return false;
    seen[kWeight[c]] = true;
  }
  return true;
}
static_assert(IsPermutation(), "collation weights must be a permutation of 0..255");

// The code points Windows-1252 puts at 0x80-0x9F; unassigned ones keep their own value.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The cast to unsigned char keeps bytes from 0x80 up from becoming negative indexes. The result is
// a weight difference or -1/1, so callers can use its sign but not its size.
inline int CompareWith(const Weights& w, std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const int d = int(w[static_cast<unsigned char>(a[i])]) - int(w[static_cast<unsigned char>(b[i])]);
    if (d != 0) return d;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

unsigned char ToUpper(unsigned char c) { return kUpper[c]; }
unsigned char ToLower(unsigned char c) { return kLower[c]; }

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& ch : out) ch = static_cast<char>(kUpper[static_cast<unsigned char>(ch)]);
  return out;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& ch : out) ch = static_cast<char>(kLower[static_cast<unsigned char>(ch)]);
  return out;
}

uint16_t Weight(unsigned char c) { return kWeight[c]; }
uint16_t WeightNoCase(unsigned char c) { return kWeightNoCase[c]; }

int Compare(std::string_view a, std::string_view b) { return CompareWith(kWeight, a, b); }
int CompareNoCase(std::string_view a, std::string_view b) { return CompareWith(kWeightNoCase, a, b); }

// substr cuts at the text's own end when n is larger. With n = 3, "abcd" and "abcx" are equal,
// while "ab" still sorts before "abc".
int CompareN(std::string_view a, std::string_view b, size_t n, bool caseInsensitive) {
  return CompareWith(caseInsensitive ? kWeightNoCase : kWeight, a.substr(0, n), b.substr(0, n));
}

// U+20AC gives 0x80 and U+0081 gives 0x81 through the table, but U+0080 is not in it and gives -1.
int FromUnicode(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == c) return 0x80 + i;
  return -1;
}

namespace {
inline uint32_t WideWeight(char16_t c, bool caseInsensitive) {
  const int b = FromUnicode(c);
  // Byte weights end at 255, so adding 256 puts these units after them: U+0100 weighs 512. Case is
  // not folded here.
  if (b < 0) return 256u + c;
  return caseInsensitive ? kWeightNoCase[b] : kWeight[b];
}
}  // namespace

int CompareWide(std::u16string_view a, std::u16string_view b, bool caseInsensitive) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    const uint32_t x = WideWeight(a[i], caseInsensitive), y = WideWeight(b[i], caseInsensitive);
    // Different units can still weigh the same, as 'a' and 'A' do without case; the scan then goes
    // on.
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

int CompareWideN(std::u16string_view a, std::u16string_view b, size_t n, bool caseInsensitive) {
  return CompareWide(a.substr(0, n), b.substr(0, n), caseInsensitive);
}

char16_t ToUnicode(unsigned char c) { return c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : char16_t(c); }

}  // namespace collation
