// Tests of what the benchmark processes share: the dump that carries the same rows to every
// peer, the parameters handed to the workers, the term matcher of the search walk and the median.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "BenchCommon.h"

namespace qb = quill::bench;

namespace {

std::string tempPath(const std::string& name) { return testing::TempDir() + "/" + name; }

// A default DumpValue is null, which the round-trip test relies on for its empty cells, so the
// flag has to be cleared here along with setting the bytes.
qb::DumpValue text(const std::string& s) {
  qb::DumpValue v;
  v.null = false;
  v.bytes = s;
  return v;
}

TEST(BenchDump, RoundTripKeepsEveryKindNullsAndRawBytes) {
  qb::DumpTable t;
  t.name = "gamelink";
  t.indexField = "Titel";
  t.fields = {{"Titel", qb::ValueKind::Text, false},
              {"n", qb::ValueKind::Integer, false},
              {"d", qb::ValueKind::Real, false},
              {"b", qb::ValueKind::Blob, false},
              {"satzz\xE4hler", qb::ValueKind::Integer, true}};
  qb::DumpValue big;
  big.null = false;
  // This is -1099511627776, negative and wider than 32 bits, so a dump that narrowed the number or
  // lost its sign would not bring it back.
  big.integer = -(1LL << 40);
  qb::DumpValue day;
  day.null = false;
  day.real = 39083.75;
  // The length 5 has to be given because the second byte is zero: built from the literal alone,
  // the string would end after "a" and the test would lose its zero, high and line-end bytes.
  const std::string binary("a\0\xFF\r\n", 5);
  t.rows = {{text("Age of Empires"), big, day, text(binary), qb::DumpValue{}},
            {qb::DumpValue{}, qb::DumpValue{}, qb::DumpValue{}, qb::DumpValue{}, qb::DumpValue{}}};
  // The second table has neither rows nor an index field, so the reader must find where the first
  // table ends and still answer a table for a bare list of fields.
  qb::DumpTable empty;
  empty.name = "options";
  empty.fields = {{"ID", qb::ValueKind::Integer, false}};

  const std::string path = tempPath("roundtrip.dump");
  qb::writeDump(path, {t, empty});
  const auto back = qb::readDump(path);
  ASSERT_EQ(back.size(), 2u);
  const qb::DumpTable& r = back[0];
  EXPECT_EQ(r.name, "gamelink");
  EXPECT_EQ(r.indexField, "Titel");
  ASSERT_EQ(r.fields.size(), 5u);
  EXPECT_EQ(r.fields[4].name, "satzz\xE4hler");
  EXPECT_TRUE(r.fields[4].autoInc);
  EXPECT_EQ(r.fields[2].kind, qb::ValueKind::Real);
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[0][0].bytes, "Age of Empires");
  EXPECT_EQ(r.rows[0][1].integer, -(1LL << 40));
  EXPECT_DOUBLE_EQ(r.rows[0][2].real, 39083.75);
  EXPECT_EQ(r.rows[0][3].bytes, binary);
  EXPECT_TRUE(r.rows[0][4].null);
  for (const auto& v : r.rows[1]) EXPECT_TRUE(v.null);
  // The lookup ignores case beyond ASCII too: 0xC4 and 0xE4 are one letter in Windows-1252, so the
  // upper-case name finds field 4. An unknown name gives -1, which a caller must check before
  // using it as an index.
  EXPECT_EQ(r.fieldPosition("SATZZ\xE4HLER"), 4);
  EXPECT_EQ(r.fieldPosition("missing"), -1);
  EXPECT_TRUE(back[1].rows.empty());
}

TEST(BenchDump, DamagedFilesAreRefused) {
  qb::DumpTable t;
  t.name = "cheat";
  t.fields = {{"Titel", qb::ValueKind::Text, false}};
  t.rows = {{text("Doom")}};
  const std::string path = tempPath("damaged.dump");
  qb::writeDump(path, {t});
  std::string bytes;
  {
    // The inner block closes the reader before rewrite opens the same path for writing.
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Each damaged file is made from the untouched bytes and replaces the previous one entirely, so
  // every case fails for its own damage and not for what an earlier case left behind.
  auto rewrite = [&](const std::string& b) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << b;
  };
  rewrite(bytes.substr(0, bytes.size() - 2));  // truncated text value
  EXPECT_THROW(qb::readDump(path), std::runtime_error);
  rewrite(bytes + "x");  // trailing bytes
  EXPECT_THROW(qb::readDump(path), std::runtime_error);
  std::string wrongMagic = bytes;
  wrongMagic[0] = 'X';
  rewrite(wrongMagic);
  EXPECT_THROW(qb::readDump(path), std::runtime_error);
  EXPECT_THROW(qb::readDump(tempPath("absent.dump")), std::runtime_error);
  // A row narrower than its table is not written.
  t.rows = {{}};
  // The single row holds no values while the table declares one field.
  EXPECT_THROW(qb::writeDump(path, {t}), std::runtime_error);
}

TEST(BenchParams, ArgumentsRoundTripAndBadOnesAreRefused) {
  qb::BenchParams p;
  p.runs = 5;
  p.quick = true;
  p.titleFilter = "o'neil";
  p.searchQuery = "age \"of empires\"";
  p.sinceDay = 39000;
  p.cheatCount = 1500;
  p.locateCount = 200;
  p.modifyCount = 300;
  p.seed = 42;
  std::vector<std::string> args = p.toArgs();
  // toArgs carries the parameters but no file names; the driver adds those for each worker, and
  // fromArgs hands them back through its two string arguments.
  args.insert(args.end(), {"--db", "x.db"});
  qb::BenchParams q;
  std::string dump, db;
  ASSERT_TRUE(q.fromArgs(args, dump, db));
  EXPECT_EQ(q.runs, 5);
  EXPECT_TRUE(q.quick);
  EXPECT_EQ(q.titleFilter, "o'neil");
  EXPECT_EQ(q.searchQuery, "age \"of empires\"");
  EXPECT_EQ(q.sinceDay, 39000);
  EXPECT_EQ(q.cheatCount, 1500);
  EXPECT_EQ(q.locateCount, 200);
  EXPECT_EQ(q.modifyCount, 300);
  EXPECT_EQ(q.seed, 42u);
  EXPECT_EQ(db, "x.db");
  // The ids to locate are derived from the parameters alone, so two processes given the same
  // arguments look up the same entries. They must also stay within 1 to cheatCount, here 1500.
  EXPECT_EQ(qb::locateIds(p), qb::locateIds(q));
  for (int id : qb::locateIds(q)) {
    EXPECT_GE(id, 1);
    EXPECT_LE(id, 1500);
  }

  // --only: one operation by name, or every one whose name begins with what precedes "*".
  struct Only {
    const char* only;
    const char* op;
    bool runs;
  } const onlyCases[] = {{"", "browse", true},          {"browse", "browse", true},   {"browse", "sql-browse", false},
                         {"sql-*", "sql-browse", true}, {"sql-*", "browse", false},   {"*", "locate", true},
                         {"sql-b*", "sql-browse", true}, {"sql-b*", "sql-lookup-id", false}};
  // An empty filter runs everything, and "*" does too because nothing precedes the star. "sql-b*"
  // leaves the prefix "sql-b", which "sql-browse" has and "sql-lookup-id" has not. Without a star
  // the whole name must agree, so "browse" does not select "sql-browse".
  for (const Only& c : onlyCases) {
    qb::BenchParams r;
    r.only = c.only;
    EXPECT_EQ(r.runs_op(c.op), c.runs) << c.only << " " << c.op;
  }

  // In order: a run count below one, one that is no number, an option without its value, an
  // unknown option, and valid runs without the required --cheats. The pair "--cheats 5" is there
  // so that the other pair is what gets refused.
  const std::vector<std::vector<std::string>> bad = {
      {"--runs", "0", "--cheats", "5"}, {"--runs", "x", "--cheats", "5"}, {"--cheats"},
      {"--bogus", "1", "--cheats", "5"}, {"--runs", "2"}};
  for (const auto& b : bad) {
    qb::BenchParams r;
    EXPECT_FALSE(r.fromArgs(b, dump, db)) << b[0];
  }
}

TEST(BenchMatcher, QueryLanguageOverTitles) {
  struct Case {
    const char* query;
    const char* text;
    // With exact set, letter case counts, so "age" misses "Age of Empires". With wholeWord set,
    // "age" is not found at the end of "Barrage". The last flag is the expected answer.
    bool exact, wholeWord, match;
  };
  const Case cases[] = {
      {"age", "Age of Empires", false, true, true},
      {"age", "Barrage", false, true, false},
      {"age", "Barrage", false, false, true},
      {"age", "Age of Empires", true, true, false},
      {"Age", "Age of Empires", true, true, true},
      {"dragon age", "Dragon Quest", false, true, true},   // plain terms are alternatives
      {"dragon age", "Doom", false, true, false},
      {"+age -empires", "Age of Kings", false, true, true},
      {"+age -empires", "Age of Empires", false, true, false},
      {"+age +kings", "Age of Empires", false, true, false},
      {"-age", "Doom", false, true, true},                 // only excluded terms
      {"-age", "Age of Kings", false, true, false},
      {"\"age of\"", "Age of Empires", false, true, true}, // a phrase: words in sequence
      {"\"age of\"", "Age Kings of", false, true, false},
      {"\"of empires", "Age of Empires", false, true, true},  // unclosed phrase: the rest
      {"   ", "Age", false, true, false},
      {"age", "Age", false, true, true},                   // whole text, both edges
      {"\xE4rger", "\xC4RGER 2", false, true, true},       // Windows-1252 letters fold
      {"rger", "\xC4rger", false, true, false},            // and count as word characters
  };
  for (const Case& c : cases)
    EXPECT_EQ(qb::searchMatches(c.query, c.text, c.exact, c.wholeWord), c.match)
        << "query [" << c.query << "] text [" << c.text << "]";
}

TEST(BenchTiming, MedianOfOddAndEvenCounts) {
  EXPECT_DOUBLE_EQ(qb::median({5, 1, 3}), 3);
  // The input is unsorted on purpose: in order it is 1, 2, 3, 4, and the median is the mean of the
  // middle two, (2 + 3) / 2 = 2.5. An empty list gives 0 instead of failing.
  EXPECT_DOUBLE_EQ(qb::median({4, 1, 3, 2}), 2.5);
  EXPECT_DOUBLE_EQ(qb::median({}), 0);
  qb::Check check;
  int calls = 0, befores = 0;
  // The last argument is preparation that runs once ahead of each of the three runs, and check
  // receives what the runs produced.
  qb::medianMs(3, [&] { ++calls; return qb::Check{7, 70, 0}; }, check, [&] { ++befores; });
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(befores, 3);
  EXPECT_EQ(check, (qb::Check{7, 70, 0}));
  // A run that produces something else than the first fails the operation.
  EXPECT_THROW(qb::medianMs(3, [&] { return qb::Check{++calls, 0, 0}; }, check), std::runtime_error);
}

TEST(BenchCheck, DigestTellsOrderAndValueBoundaries) {
  // The digest must depend on order, so "a", "b" differs from "b", "a", and on where each value
  // ends, so two values "a" and "b" differ from the single value "ab".
  qb::Check ab, ba, joined;
  ab.fold("a"), ab.fold("b");
  ba.fold("b"), ba.fold("a");
  joined.fold("ab");
  EXPECT_NE(ab.digest, ba.digest);
  EXPECT_NE(ab.digest, joined.digest);
  qb::Check again;
  again.fold("a"), again.fold("b");
  EXPECT_EQ(ab, again);
}

}  // namespace
