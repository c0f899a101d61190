/*
 * One pass puts each byte into exactly one class, so the six class counts add up to the total, and
 * a word is counted where a separator is followed by a non-separator.
 */
#include "app/editing/TextStatistics.h"

#include <cstring>

namespace quill {

namespace {

// strchr also finds the terminating zero, so byte 0 has to be excluded first.
bool IsSpecial(unsigned char c) { return c != 0 && std::strchr("\"#$'()*+,-./:;<=>@[]^{}", c) != nullptr; }

bool IsSeparator(unsigned char c) { return c <= 32 || (c != 0 && std::strchr("(),./:;?\\", c) != nullptr); }

}  // namespace

TTextStatistics CountTextStatistics(std::string_view text) {
  TTextStatistics s;
  bool inWord = false;
  for (char ch : text) {
    // Where char is signed, bytes above 127 would be negative without this cast and would pass as
    // separators in the c <= 32 test.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 'A' && c <= 'Z') ++s.capitals;
    else if (c >= 'a' && c <= 'z') ++s.lowerCase;
    else if (c >= '0' && c <= '9') ++s.digits;
    else if (c == ' ') ++s.blanks;
    else if (IsSpecial(c)) ++s.special;
    else ++s.other;
    const bool separator = IsSeparator(c);
    if (!separator && !inWord) ++s.words;
    inWord = !separator;
  }
  s.total = static_cast<int>(text.size());
  return s;
}

}  // namespace quill
