// The engine's one collation over the 256 code points of Windows-1252, tabulated once.
// Index orders, comparisons, LIKE, UPPER and LOWER all use it; no per-character locale call runs
// in a loop. Case-sensitive order ranks letters alphabetically with a lower-case letter before its
// upper-case form and accented letters next to their base letter; case-insensitive order compares
// the upper-case forms.
//
// The order of single bytes, lowest first:
//   1. NUL, the other control characters (0x01-0x1F, 0x7F) and the five unassigned code points
//      (0x81, 0x8D, 0x8F, 0x90, 0x9D), in byte order;
//   2. space, then no-break space (0xA0);
//   3. every other punctuation mark and symbol, in byte order (ASCII marks first, then the
//      Windows-1252 ones: quotes, dashes, currency signs, superscripts, fractions, x and the
//      division sign, the ordinal indicators and the micro sign);
//   4. the digits 0-9;
//   5. the letters a-z, each as: the plain lower-case letter, its upper-case form, then every
//      accented or related form beside it, lower before upper (a A à À á Á â Â ã Ã ä Ä å Å æ Æ
//      b B c C ç Ç d D ð Ð e E è È ... o O ò Ò ... ø Ø œ Œ ... s S š Š ß ... y Y ý Ý ÿ Ÿ z Z ž Ž),
//      with ƒ after f F and thorn (þ Þ) after the z group.
//
// Strings compare byte by byte on these weights, and a string that is a prefix of another sorts
// first. Because the comparison is a plain lexicographic one over per-byte weights, all strings
// sharing a prefix form one contiguous run in either order, so a prefix search in an index order
// is a binary search. Two strings are equal in the case-sensitive order only when their bytes are
// equal, and equal in the case-insensitive order when their upper-case forms are equal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace collation {

// Upper and lower case of one Windows-1252 byte: a-z, the accented letters 0xE0-0xFE (but 0xF7)
// and 0xC0-0xDE (but 0xD7), š/Š, œ/Œ, ž/Ž and ÿ/Ÿ. Every other byte, ß and µ included, maps to
// itself.
unsigned char ToUpper(unsigned char c);
unsigned char ToLower(unsigned char c);

// Whole-text case mapping with the same tables.
std::string Upper(std::string_view text);
std::string Lower(std::string_view text);

// Sort weight of one byte in the case-sensitive and the case-insensitive order. Weight is a
// permutation of 0..255; WeightNoCase(c) == Weight(ToUpper(c)).
uint16_t Weight(unsigned char c);
uint16_t WeightNoCase(unsigned char c);

// Whether two bytes are the same character, with or without regard to case.
inline bool SameChar(unsigned char a, unsigned char b, bool caseInsensitive) {
  return a == b || (caseInsensitive && ToUpper(a) == ToUpper(b));
}

// Three-way comparisons: negative, zero or positive.
int Compare(std::string_view a, std::string_view b);
int CompareNoCase(std::string_view a, std::string_view b);
// Compares at most n leading bytes (a prefix compare).
int CompareN(std::string_view a, std::string_view b, size_t n, bool caseInsensitive);

// UTF-16 text in the same order: a code unit of the code page weighs as its Windows-1252 byte,
// any other code unit after all of them, by its value. n limits both texts as in CompareN.
int CompareWide(std::u16string_view a, std::u16string_view b, bool caseInsensitive);
int CompareWideN(std::u16string_view a, std::u16string_view b, size_t n, bool caseInsensitive);

// The Windows-1252 byte for a UTF-16 code unit, or -1 when the code page has none. Lets wide
// text be compared with the same tables where it holds characters of the code page.
int FromUnicode(char16_t c);
// The UTF-16 code unit of a Windows-1252 byte (the unassigned bytes map to themselves).
char16_t ToUnicode(unsigned char c);

}  // namespace collation
