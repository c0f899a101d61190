// The LIKE matcher, by segments.
//
// A pattern is a run of segments separated by "%": S0 % S1 % ... % Sk. Every segment has a fixed
// length (a literal or "_" is one character), so the text matches exactly when it begins with S0,
// ends with Sk, and S1 ... Sk-1 occur in between in that order without overlapping. Placing each
// middle segment at its leftmost occurrence never loses a match, so no choice is ever undone:
// each segment is searched once, from where the previous one ended. A search costs at most
// (text length x segment length), so the whole match at most text length x pattern length.
//
// Narrow text is compared through two byte tables, one for the text and one for the pattern:
// both the identity (case matters), both the upper-case table (case does not matter), or the
// upper-case table for the text only (the text read as its upper-case form, with no copy made).
// A middle segment without "_" is found 16 positions at a time: a position is a candidate when
// its byte and the byte a segment length further on read as the segment's first and last
// characters, and only candidates are compared in full. Each table value is read from at most
// two bytes (a letter and its lower-case form), so a candidate test is four byte comparisons.
#include "engine/tables/ETblLike.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/tables/ETblCollation.h"

namespace {

inline unsigned char U(char c) { return static_cast<unsigned char>(c); }

// ---- the matcher over segments, for either character width -----------------------------------

// Policy supplies Same(patternChar, textChar) and Find(text, from, end, segment): the leftmost
// position p in [from, end - segment length] where the segment matches, or npos.
template <typename Char, typename Policy>
bool SegmentAt(std::basic_string_view<Char> text, size_t at, std::basic_string_view<Char> seg, const Policy& policy) {
  for (size_t k = 0; k < seg.size(); ++k)
    if (seg[k] != Char('_') && !policy.Same(seg[k], text[at + k])) return false;
  return true;
}

// The plain search: skip quickly to the characters that can start the segment.
template <typename Char, typename Policy>
size_t ScanSegment(std::basic_string_view<Char> text, size_t from, size_t end, std::basic_string_view<Char> seg,
                   const Policy& policy) {
  const size_t last = end - seg.size();
  if (seg[0] == Char('_')) {
    for (size_t p = from; p <= last; ++p)
      if (SegmentAt(text, p, seg, policy)) return p;
    return std::basic_string_view<Char>::npos;
  }
  for (size_t p = from; p <= last; ++p) {
    if (!policy.Same(seg[0], text[p])) continue;
    if (SegmentAt(text, p, seg, policy)) return p;
  }
  return std::basic_string_view<Char>::npos;
}

template <typename Char, typename Policy>
bool Match(std::basic_string_view<Char> text, std::basic_string_view<Char> pattern, const Policy& policy) {
  constexpr auto npos = std::basic_string_view<Char>::npos;
  const size_t firstStar = pattern.find(Char('%'));
  if (firstStar == npos) return text.size() == pattern.size() && SegmentAt(text, 0, pattern, policy);
  const size_t lastStar = pattern.rfind(Char('%'));
  const std::basic_string_view<Char> head = pattern.substr(0, firstStar), tail = pattern.substr(lastStar + 1);
  if (text.size() < head.size() + tail.size()) return false;
  if (!SegmentAt(text, 0, head, policy)) return false;
  const size_t end = text.size() - tail.size();
  if (!SegmentAt(text, end, tail, policy)) return false;
  size_t pos = head.size();
  size_t k = firstStar + 1;
  while (k < lastStar) {
    size_t next = pattern.find(Char('%'), k);
    const std::basic_string_view<Char> seg = pattern.substr(k, next - k);
    k = next + 1;
    if (seg.empty()) continue;  // "%%" is one "%"
    if (end - pos < seg.size()) return false;
    const size_t at = policy.Find(text, pos, end, seg);
    if (at == npos) return false;
    pos = at + seg.size();
  }
  return true;
}

// ---- narrow text -----------------------------------------------------------------------------

// A byte table and, for every value, the bytes that the table maps to it. count is 3 for a
// value read from more than two bytes (no such value in the tables used here; the search then
// goes byte by byte).
struct ByteTable {
  unsigned char map[256];
  unsigned char count[256];
  unsigned char from[256][2];

  template <typename F>
  explicit ByteTable(F f) {
    std::memset(count, 0, sizeof count);
    std::memset(from, 0, sizeof from);
    for (int c = 0; c < 256; ++c) {
      const unsigned char v = f(static_cast<unsigned char>(c));
      map[c] = v;
      if (count[v] < 2) from[v][count[v]] = static_cast<unsigned char>(c);
      if (count[v] < 3) ++count[v];
    }
  }
};

const ByteTable& Identity() {
  static const ByteTable t([](unsigned char c) { return c; });
  return t;
}

const ByteTable& UpperCase() {
  static const ByteTable t([](unsigned char c) { return collation::ToUpper(c); });
  return t;
}

struct NarrowPolicy {
  const ByteTable& text;         // how a text byte reads
  const unsigned char* pattern;  // how a literal pattern byte reads

  bool Same(char p, char t) const { return pattern[U(p)] == text.map[U(t)]; }

  size_t Find(std::string_view s, size_t from, size_t end, std::string_view seg) const {
    if (seg.find('_') == std::string_view::npos) return FindLiteral(s, from, end, seg);
    return ScanSegment(s, from, end, seg, *this);
  }

  // seg has no "_" and fits in [from, end).
  size_t FindLiteral(std::string_view s, size_t from, size_t end, std::string_view seg) const {
    const size_t m = seg.size();
    const size_t last = end - m;
    const unsigned char firstChar = pattern[U(seg[0])], lastChar = pattern[U(seg[m - 1])];
    if (text.count[firstChar] == 0 || text.count[lastChar] == 0) return std::string_view::npos;
    const char* base = s.data();
    size_t p = from;
#if defined(__SSE2__)
    if (text.count[firstChar] <= 2 && text.count[lastChar] <= 2) {
      // With a single source byte both comparisons of a pair test the same byte.
      const __m128i f0 = _mm_set1_epi8(static_cast<char>(text.from[firstChar][0]));
      const __m128i f1 = _mm_set1_epi8(static_cast<char>(text.from[firstChar][text.count[firstChar] - 1]));
      const __m128i l0 = _mm_set1_epi8(static_cast<char>(text.from[lastChar][0]));
      const __m128i l1 = _mm_set1_epi8(static_cast<char>(text.from[lastChar][text.count[lastChar] - 1]));
      // Positions p .. p + 15 are all candidates to test, and the last byte read, at
      // p + 15 + m - 1, is still before end.
      while (p <= last && last - p >= 15) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + p + m - 1));
        const __m128i hit = _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(a, f0), _mm_cmpeq_epi8(a, f1)),
                                          _mm_or_si128(_mm_cmpeq_epi8(b, l0), _mm_cmpeq_epi8(b, l1)));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        while (mask != 0) {
          const size_t at = p + static_cast<size_t>(__builtin_ctz(mask));
          if (Inner(base + at, seg)) return at;
          mask &= mask - 1;
        }
        p += 16;
      }
    }
#endif
    for (; p <= last; ++p)
      if (text.map[U(base[p])] == firstChar && text.map[U(base[p + m - 1])] == lastChar && Inner(base + p, seg)) return p;
    return std::string_view::npos;
  }

  // The characters between the first and the last of seg, at t.
  bool Inner(const char* t, std::string_view seg) const {
    for (size_t k = 1; k + 1 < seg.size(); ++k)
      if (pattern[U(seg[k])] != text.map[U(t[k])]) return false;
    return true;
  }
};

template <typename Eq>
struct WidePolicy {
  Eq same;
  bool exact;

  bool Same(char16_t p, char16_t t) const { return same(p, t); }
  size_t Find(std::u16string_view s, size_t from, size_t end, std::u16string_view seg) const {
    if (exact && seg.find(u'_') == std::u16string_view::npos) {
      const size_t p = s.substr(from, end - from).find(seg);
      return p == std::u16string_view::npos ? p : from + p;
    }
    return ScanSegment(s, from, end, seg, *this);
  }
};

template <typename Eq>
bool MatchWide(std::u16string_view text, std::u16string_view pattern, bool exact, Eq same) {
  return Match(text, pattern, WidePolicy<Eq>{same, exact});
}

}  // namespace

bool LikeMatch(std::string_view text, std::string_view pattern, bool caseInsensitive) {
  const ByteTable& t = caseInsensitive ? UpperCase() : Identity();
  return Match(text, pattern, NarrowPolicy{t, t.map});
}

bool LikeMatchUpper(std::string_view text, std::string_view pattern) {
  return Match(text, pattern, NarrowPolicy{UpperCase(), Identity().map});
}

bool LikeMatchWide(std::u16string_view text, std::u16string_view pattern, bool caseInsensitive) {
  if (!caseInsensitive) return MatchWide(text, pattern, true, [](char16_t p, char16_t t) { return p == t; });
  return MatchWide(text, pattern, false, [](char16_t p, char16_t t) {
    if (p == t) return true;
    const int a = collation::FromUnicode(p), b = collation::FromUnicode(t);
    return a >= 0 && b >= 0 && collation::SameChar((unsigned char)a, (unsigned char)b, true);
  });
}
