// The benchmark's search walk cannot link the program's matcher (it needs Qt), so it carries a
// matcher of its own; both must give the same answers, or the benchmark measures another search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/search/SearchMatcher.h"
#include "bench/quillrun-bench/BenchCommon.h"

namespace {

bool ProgramMatches(const std::string& query, const std::string& text, bool exact, bool whole) {
  quill::TSearchOptions options;
  options.exactWord = exact;
  options.wholeWord = whole;
  return quill::MatchesSearch(std::string_view(query), std::string_view(text), options);
}

// Every query against every text, under all four option settings.
TEST(SearchMatcherCrossCheck, TheBenchmarkMatcherAnswersAsTheProgramDoes) {
  const std::vector<std::string> texts = {
      "Age of Empires II: The Age of Kings",
      "Ageless Dragon - lost kingdom walkthrough",
      "dragon's lair (AGE 3)",
      "Caf\xE9 \xC9toile \xE9toile",           // é É
      "\xC0 la carte: l'\xE2ge d'or",          // À â
      "\x8A" "koda \x9A" "koda \x9F" "ber \xFF" "ber",  // Š š Ÿ ÿ
      "Stra\xDF" "e der Dragon-Ritter",        // ß
      "5\xD7" "age 2\xF7" "age",               // × ÷ (not letters)
      "\xAA" "age \xBA" "age \xB5" "age",      // ª º µ (letters)
      "age\xB2 age\xB9 \xBD" "age",            // ² ¹ ½ (numbers)
      "\x83" "age \x88" "age \x8C" "uvre \x9C" "uvre",  // ƒ ˆ Œ œ
      "tab\tage\nline age",
      "",
  };
  const std::vector<std::string> queries = {
      "age",          "AGE",        "Age kings",        "+age +dragon",    "+age -dragon",
      "-dragon",      "\"lost kingdom\"", "+\"age of\" -kings", "\xC9TOILE", "\xE9toile",
      "\x9A" "koda", "\x8A" "KODA",  "\xFF" "ber",        "stra\xDF" "e",    "\xE2GE",
      "\x9C" "uvre",  "+",          "\"\"",             "-",               "dragon-ritter",
      "ritter",       "2",          "\"age",            "  age  ",         "line",
  };
  for (const std::string& q : queries)
    for (const std::string& t : texts)
      for (bool exact : {false, true})
        for (bool whole : {false, true})
          EXPECT_EQ(quill::bench::searchMatches(q, t, exact, whole), ProgramMatches(q, t, exact, whole))
              << "query \"" << q << "\" text \"" << t << "\" exact " << exact << " whole " << whole;
}

// Each byte value in turn next to a term: both matchers must draw word boundaries alike.
TEST(SearchMatcherCrossCheck, WordBoundariesAgreeForEveryByte) {
  for (int b = 1; b < 256; ++b) {
    const std::string c(1, static_cast<char>(b));
    for (const std::string& t : {c + "age", "age" + c, c + "age" + c})
      for (bool exact : {false, true})
        EXPECT_EQ(quill::bench::searchMatches("age", t, exact, true), ProgramMatches("age", t, exact, true))
            << "byte " << b << " exact " << exact;
  }
}

}  // namespace
