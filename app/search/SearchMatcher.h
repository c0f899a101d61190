// The search engine's term matcher: whether one record's searched text answers a query of
// plain, required (+), excluded (-) and quoted terms.
//
// Query language, consumed term by term from the front of the query:
//  - a term is the text up to the next blank; a leading "+" makes it required, a leading "-"
//    excluded; a term that (after its sign) starts with a double quote is a phrase reaching to
//    the next double quote, or to the end of the query when there is none, blanks included;
//  - plain terms are alternatives: one found is enough; "+" terms must all be found; "-" terms
//    must all be absent. A record matches when every "+" term is found, no "-" term is found and
//    at least one plain term was found or at least one signed term held (a "+" found or a "-"
//    absent). So a query of only "-" terms matches every text that holds none of them.
//  - a term that is empty after its sign or quotes (a lone "+", "", +"") is not a term: it is
//    skipped and counts for nothing.
//
// Options: "exact word" compares case-sensitively, otherwise letters compare by the engine's
// collation (engine/tables/ETblCollation.h), accented letters included; "whole word" accepts an
// occurrence only where the characters just before and after it, if any, are neither letters nor
// digits.
//
// The matcher works on Windows-1252 bytes, the engine's own text: the records are matched as
// they come from the tables, without converting each record's text. The query is parsed once;
// a query given as Qt text is encoded term by term, and a term holding a character Windows-1252
// cannot represent is never found (no record's text can hold it).
#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

struct TSearchOptions {
  bool exactWord = false;  // case-sensitive ("exact word", unchecked at start)
  bool wholeWord = true;   // word boundaries on both sides ("whole word", checked at start)
};

enum class TTermSign { None, Required, Excluded };

struct TSearchTerm {
  TTermSign sign = TTermSign::None;
  std::string text;       // Windows-1252 bytes
  bool findable = true;   // false when the query's term held a character outside Windows-1252

  bool operator==(const TSearchTerm&) const = default;
};

// The terms of a query, in query order (empty terms left out).
std::vector<TSearchTerm> ParseSearchQuery(std::string_view query);
std::vector<TSearchTerm> ParseSearchQuery(const QString& query);

// Whether text holds term under the options. An empty term is never found.
bool ContainsTerm(std::string_view text, std::string_view term, const TSearchOptions& options);

// A query parsed once and matched against many records.
class TSearchMatcher {
 public:
  TSearchMatcher(std::string_view query, const TSearchOptions& options);
  TSearchMatcher(const QString& query, const TSearchOptions& options);

  bool Matches(std::string_view text) const;
  const std::vector<TSearchTerm>& Terms() const { return terms_; }
  const TSearchOptions& Options() const { return options_; }

 private:
  std::vector<TSearchTerm> terms_;
  TSearchOptions options_;
};

// The matcher as one call: query and text as Windows-1252 bytes, or both as Qt text.
bool MatchesSearch(std::string_view query, std::string_view text, const TSearchOptions& options);
bool MatchesSearch(const QString& query, const QString& text, const TSearchOptions& options);

}  // namespace quill
