/*
 * Decides whether a text satisfies a search query of plain, required and excluded terms. One
 * template splits both 8-bit and UTF-16 queries, and the parsed terms are kept as Windows-1252
 * bytes. Matches looks for each term with ContainsTerm, which compares bytes through tables built
 * on first use, and then combines the results by sign. A matcher parses its query once and can
 * test many texts.
 */
#include "app/search/SearchMatcher.h"

#include <QChar>
#include <array>

#include "app/platform/TextCodec.h"
#include "engine/tables/ETblCollation.h"

namespace quill {
namespace {

// Per-byte tables built once: the case-folded byte and whether the byte is a letter or digit
// (judged on the character the byte stands for, so accented letters, superscripts and the like
// count as the text control counts them).
struct TByteTables {
  std::array<unsigned char, 256> fold{};
  std::array<bool, 256> wordChar{};
  TByteTables() {
    for (int c = 0; c < 256; ++c) {
      const auto b = static_cast<unsigned char>(c);
      fold[b] = collation::ToUpper(b);
      wordChar[b] = QChar(collation::ToUnicode(b)).isLetterOrNumber();
    }
  }
};

const TByteTables& Tables() {
  static const TByteTables tables;
  return tables;
}

// With a signed char, a byte such as 0xE4 is negative and casts to a very large unsigned value, so
// accented letters are not trimmed.
template <class Ch>
bool IsTrimmed(Ch c) {
  // Blanks and control characters, as a trim removes them.
  return static_cast<unsigned>(c) <= 0x20u;
}

template <class Ch>
std::basic_string_view<Ch> Trim(std::basic_string_view<Ch> s) {
  while (!s.empty() && IsTrimmed(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsTrimmed(s.back())) s.remove_suffix(1);
  return s;
}

// One term split off the front of the query: its sign and its text (a view into the query).
template <class Ch>
struct TRawTerm {
  TTermSign sign = TTermSign::None;
  std::basic_string_view<Ch> text;
};

// Each round trims rest, takes one term off its front and passes it on. For +"red car" -blue the
// sign is at 0 and the quotes at 1 and 9, so the text is "red car", used becomes 10, then 11 with
// the blank, and "-blue" remains. The views point into the query, so onTerm must copy what it
// keeps.
template <class Ch, class OnTerm>
void SplitTerms(std::basic_string_view<Ch> query, OnTerm onTerm) {
  using View = std::basic_string_view<Ch>;
  View rest = query;
  for (;;) {
    rest = Trim(rest);
    if (rest.empty()) break;
    // Only a real blank separates words; a tab between two letters stays inside the term.
    const size_t blank = rest.find(Ch(' '));
    const View word = Trim(rest.substr(0, blank));
    if (word.empty()) break;

    TRawTerm<Ch> term;
    size_t signLength = 0;
    if (word.front() == Ch('+') || word.front() == Ch('-')) {
      term.sign = word.front() == Ch('+') ? TTermSign::Required : TTermSign::Excluded;
      signLength = 1;
    }
    const View body = word.substr(signLength);

    size_t used;
    if (!body.empty() && body.front() == Ch('"')) {
      // A phrase: from after the first double quote to the next one, or to the end.
      const size_t open = rest.find(Ch('"'));
      const size_t close = rest.find(Ch('"'), open + 1);
      // A phrase without a closing quote takes everything left of the query, blanks included.
      if (close == View::npos) {
        term.text = rest.substr(open + 1);
        used = rest.size();
      } else {
        term.text = rest.substr(open + 1, close - open - 1);
        used = close + 1;
      }
    } else {
      term.text = body;
      used = blank == View::npos ? rest.size() : blank;
    }
    // The blank after the term goes with it; anything else right after a closing quote starts
    // the next term.
    if (used < rest.size() && rest[used] == Ch(' ')) ++used;
    rest.remove_prefix(used);

    // A lone sign or an empty pair of quotes gives no term, so "- red" searches for a plain "red".
    if (!term.text.empty()) onTerm(term);
  }
}

}  // namespace

std::vector<TSearchTerm> ParseSearchQuery(std::string_view query) {
  std::vector<TSearchTerm> terms;
  SplitTerms<char>(query, [&](const TRawTerm<char>& raw) {
    terms.push_back(TSearchTerm{raw.sign, std::string(raw.text), true});
  });
  return terms;
}

std::vector<TSearchTerm> ParseSearchQuery(const QString& query) {
  std::vector<TSearchTerm> terms;
  // The view borrows the query's UTF-16 data, which stays valid because the query outlives the
  // call.
  const std::u16string_view view(reinterpret_cast<const char16_t*>(query.utf16()),
                                 static_cast<size_t>(query.size()));
  SplitTerms<char16_t>(view, [&](const TRawTerm<char16_t>& raw) {
    TSearchTerm term;
    term.sign = raw.sign;
    term.text.reserve(raw.text.size());
    for (char16_t c : raw.text) {
      const int b = collation::FromUnicode(c);
      if (b < 0) {
        // The flag keeps the placeholder byte from being looked up; otherwise it could match a
        // 0x1A that stands for some other character in a converted text.
        term.findable = false;
        term.text.push_back('\x1A');
      } else {
        term.text.push_back(static_cast<char>(b));
      }
    }
    terms.push_back(std::move(term));
  });
  return terms;
}

// Tries each start position in turn. Case is folded unless exactWord is set, and wholeWord
// separately tests the neighbouring bytes.
bool ContainsTerm(std::string_view text, std::string_view term, const TSearchOptions& options) {
  if (term.empty() || term.size() > text.size()) return false;
  const TByteTables& t = Tables();
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const auto* p = reinterpret_cast<const unsigned char*>(term.data());
  const size_t n = text.size(), m = term.size();
  const bool fold = !options.exactWord;
  const unsigned char first = fold ? t.fold[p[0]] : p[0];

  // The size test above ensures m <= n, and the bound keeps s[i + k] inside the text.
  for (size_t i = 0; i + m <= n; ++i) {
    if ((fold ? t.fold[s[i]] : s[i]) != first) continue;
    size_t k = 1;
    if (fold) {
      while (k < m && t.fold[s[i + k]] == t.fold[p[k]]) ++k;
    } else {
      while (k < m && s[i + k] == p[k]) ++k;
    }
    if (k != m) continue;
    // A hit inside a longer word does not end the search: for "car" in "scar car", position 1 is
    // rejected because of the "s" before it, and position 5 is accepted.
    if (options.wholeWord) {
      if (i > 0 && t.wordChar[s[i - 1]]) continue;
      if (i + m < n && t.wordChar[s[i + m]]) continue;
    }
    return true;
  }
  return false;
}

TSearchMatcher::TSearchMatcher(std::string_view query, const TSearchOptions& options)
    : terms_(ParseSearchQuery(query)), options_(options) {}

TSearchMatcher::TSearchMatcher(const QString& query, const TSearchOptions& options)
    : terms_(ParseSearchQuery(query)), options_(options) {}

bool TSearchMatcher::Matches(std::string_view text) const {
  bool allRequired = true, noExcluded = true, anyHit = false;
  int plainHits = 0, signedHits = 0;
  for (const TSearchTerm& term : terms_) {
    // An unfindable term counts as not found: a required one fails the text, an excluded one is
    // satisfied.
    const bool found = term.findable && ContainsTerm(text, term.text, options_);
    switch (term.sign) {
      case TTermSign::Required:
        if (found) ++signedHits;
        else allRequired = false;
        break;
      case TTermSign::Excluded:
        if (found) noExcluded = false;
        else ++signedHits;
        break;
      case TTermSign::None:
        if (found) {
          anyHit = true;
          ++plainHits;
        }
        break;
    }
  }
  // A satisfied signed term is enough here, so "-blue" alone accepts a text without "blue". A
  // query with no terms leaves anyHit false and matches nothing.
  if (plainHits > 0 || signedHits > 0) anyHit = true;
  return allRequired && anyHit && noExcluded;
}

bool MatchesSearch(std::string_view query, std::string_view text, const TSearchOptions& options) {
  return TSearchMatcher(query, options).Matches(text);
}

bool MatchesSearch(const QString& query, const QString& text, const TSearchOptions& options) {
  // The query goes in as Unicode so that the parser can mark characters Windows-1252 lacks; only
  // the text is converted beforehand.
  return TSearchMatcher(query, options).Matches(ToWindows1252String(text));
}

}  // namespace quill
