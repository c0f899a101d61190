// The engine's one collation over the 256 code points of Windows-1252, tabulated once.
// Index orders, comparisons, LIKE, UPPER and LOWER all use it; no per-character locale call runs
// in a loop. Case-sensitive order ranks letters alphabetically with a lower-case letter before its
// upper-case form and accented letters next to their base letter; case-insensitive order compares
// the upper-case forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace collation {

// Upper and lower case of one Windows-1252 byte.
unsigned char ToUpper(unsigned char c);
unsigned char ToLower(unsigned char c);

// Sort weight of one byte in the case-sensitive and the case-insensitive order.
uint16_t Weight(unsigned char c);
uint16_t WeightNoCase(unsigned char c);

// Three-way comparisons: negative, zero or positive.
int Compare(std::string_view a, std::string_view b);
int CompareNoCase(std::string_view a, std::string_view b);
// Compares at most n leading bytes (a prefix compare).
int CompareN(std::string_view a, std::string_view b, size_t n, bool caseInsensitive);

}  // namespace collation
