// The LIKE matcher, by segments.
//
// A pattern is a run of segments separated by "%": S0 % S1 % ... % Sk. Every segment has a fixed
// length (a literal or "_" is one character), so the text matches exactly when it begins with S0,
// ends with Sk, and S1 ... Sk-1 occur in between in that order without overlapping. Placing each
// middle segment at its leftmost occurrence never loses a match, so no choice is ever undone:
// each segment is searched once, from where the previous one ended. A search costs at most
// (text length x segment length), so the whole match at most text length x pattern length.
// Case-sensitive segments without "_" are found with the library's substring search.
#include "engine/tables/ETblLike.h"

#include <cstddef>
#include <cstring>

#include "engine/tables/ETblCollation.h"

namespace {

template <typename Char, typename Same>
bool SegmentAt(std::basic_string_view<Char> text, size_t at, std::basic_string_view<Char> seg, Same& same) {
  for (size_t k = 0; k < seg.size(); ++k)
    if (seg[k] != Char('_') && !same(seg[k], text[at + k])) return false;
  return true;
}

// Leftmost position p in [from, end - seg.size()] where seg matches, or npos.
template <typename Char, typename Same>
size_t FindSegment(std::basic_string_view<Char> text, size_t from, size_t end, std::basic_string_view<Char> seg,
                   bool exact, Same& same) {
  if (end - from < seg.size()) return std::basic_string_view<Char>::npos;
  if (exact && seg.find(Char('_')) == std::basic_string_view<Char>::npos) {
    const size_t p = text.substr(from, end - from).find(seg);
    return p == std::basic_string_view<Char>::npos ? p : from + p;
  }
  const size_t last = end - seg.size();
  if (seg[0] == Char('_')) {
    for (size_t p = from; p <= last; ++p)
      if (SegmentAt(text, p, seg, same)) return p;
    return std::basic_string_view<Char>::npos;
  }
  // Skip quickly to the characters that can start the segment.
  for (size_t p = from; p <= last; ++p) {
    if (!same(seg[0], text[p])) continue;
    if (SegmentAt(text, p, seg, same)) return p;
  }
  return std::basic_string_view<Char>::npos;
}

template <typename Char, typename Same>
bool Match(std::basic_string_view<Char> text, std::basic_string_view<Char> pattern, bool exact, Same same) {
  constexpr auto npos = std::basic_string_view<Char>::npos;
  const size_t firstStar = pattern.find(Char('%'));
  if (firstStar == npos) return text.size() == pattern.size() && SegmentAt(text, 0, pattern, same);
  const size_t lastStar = pattern.rfind(Char('%'));
  const std::basic_string_view<Char> head = pattern.substr(0, firstStar), tail = pattern.substr(lastStar + 1);
  if (text.size() < head.size() + tail.size()) return false;
  if (!SegmentAt(text, 0, head, same)) return false;
  const size_t end = text.size() - tail.size();
  if (!SegmentAt(text, end, tail, same)) return false;
  size_t pos = head.size();
  size_t k = firstStar + 1;
  while (k < lastStar) {
    size_t next = pattern.find(Char('%'), k);
    const std::basic_string_view<Char> seg = pattern.substr(k, next - k);
    k = next + 1;
    if (seg.empty()) continue;  // "%%" is one "%"
    const size_t at = FindSegment(text, pos, end, seg, exact, same);
    if (at == npos) return false;
    pos = at + seg.size();
  }
  return true;
}

}  // namespace

// The collation's upper-case table, copied once so that the inner loop does not call out.
struct UpperTable {
  unsigned char map[256];
  UpperTable() {
    for (int c = 0; c < 256; ++c) map[c] = collation::ToUpper(static_cast<unsigned char>(c));
  }
};

bool LikeMatch(std::string_view text, std::string_view pattern, bool caseInsensitive) {
  if (caseInsensitive) {
    static const UpperTable upper;
    const unsigned char* map = upper.map;
    return Match(text, pattern, false, [map](char p, char t) {
      return map[static_cast<unsigned char>(p)] == map[static_cast<unsigned char>(t)];
    });
  }
  return Match(text, pattern, true, [](char p, char t) { return p == t; });
}

bool LikeMatchWide(std::u16string_view text, std::u16string_view pattern, bool caseInsensitive) {
  if (!caseInsensitive) return Match(text, pattern, true, [](char16_t p, char16_t t) { return p == t; });
  return Match(text, pattern, false, [](char16_t p, char16_t t) {
    if (p == t) return true;
    const int a = collation::FromUnicode(p), b = collation::FromUnicode(t);
    return a >= 0 && b >= 0 && collation::SameChar((unsigned char)a, (unsigned char)b, true);
  });
}
