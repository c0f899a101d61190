// The filter language over a small in-memory table: grammar, partial compare, case and NULL rules
// as one table of cases (each checked through both Matches and Evaluate), then the error texts.
#include "engine/tables/ETblSearch.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/ETblExcept.h"
#include "engine/tables/ETblCollation.h"
#include "engine/tables/ETblTableFormat.h"

namespace {

using namespace tblformat;

// Field numbers of the fixture table.
enum : int32_t { kTitel, kArt, kZahl, kPreis, kDatum, kAktiv, kNotiz, kNotes, kWide, kBild, kZeit, kStamp };

// Day numbers (1 January of year 1 is day 1) and milliseconds of a few dates.
constexpr int64_t kDay20061231 = 693594 + 39082;
constexpr int64_t kDay20070101 = 693594 + 39083;
// 63 days after 1 January 2007: 31 of January, 28 of February and 4 more lead to 5 March.
constexpr int64_t kDay20070305 = 693594 + 39146;

// One record of the fixture. The identifier is kept outside the map because RowRecord answers
// field -1 from it, so it can't be NULL.
struct Row {
  int64_t id;
  std::map<int32_t, TSearchValue> values;  // absent: NULL
};

// This helper and the three below each fill one member of TSearchValue and leave the others as
// constructed. Text serves string, memo and blob fields alike.
TSearchValue Text(const std::string& s) {
  TSearchValue v;
  v.Text = s;
  return v;
}
// Besides plain integers this carries booleans as 0 or 1, dates as day numbers and times as
// milliseconds of the day, so 8 * 3600000 is 08:00.
TSearchValue Int(int64_t i) {
  TSearchValue v;
  v.Integer = i;
  return v;
}
// Also carries date-times, as the day number times 86400000 plus the milliseconds since midnight;
// noon adds 12 * 3600000.
TSearchValue Real(double d) {
  TSearchValue v;
  v.Real = d;
  return v;
}
TSearchValue Wide(const std::u16string& s) {
  TSearchValue v;
  v.Wide = s;
  return v;
}

// Presents one Row as a record the parser can read. It only points at the row, so the row must be
// set before the first GetValue and must outlive the use.
class RowRecord : public TSearchRecord {
 public:
  const Row* row = nullptr;
  bool GetValue(const TSearchField& field, TSearchValue& value) const override {
    // -1 is the number the schema gives the ID field, which has no entry in the map and needs its
    // own branch.
    if (field.Number == -1) {
      value = Int(row->id);
      return true;
    }
    auto it = row->values.find(field.Number);
    // False is how a NULL is reported; value is left untouched then.
    if (it == row->values.end()) return false;
    value = it->second;
    return true;
  }
};

// Plays both parts a parser needs: the schema that resolves field names while parsing, and the
// source of records that Evaluate scans.
class FixtureTable : public TSearchSchema, public TSearchScanSource {
 public:
  FixtureTable() {
    // The spelling here is what messages about a bad value show: a filter on zahl is reported as
    // field "Zahl". Sizes count too, since a literal for art is cut to 15 characters.
    fields_ = {{kTitel, ftString, 20, "Titel"},  {kArt, ftString, 15, "art"},    {kZahl, ftInteger, 0, "Zahl"},
               {kPreis, ftFloat, 0, "preis"},    {kDatum, ftDate, 0, "datum"},   {kAktiv, ftBoolean, 0, "aktiv"},
               {kNotiz, ftMemo, 0, "notiz"},     {kNotes, ftString, 5, "notes"}, {kWide, ftWideString, 10, "wtitel"},
               {kBild, ftBlob, 0, "bild"},       {kZeit, ftTime, 0, "zeit"},     {kStamp, ftDateTime, 0, "stamp"},
               {-1, ftAutoInc, 0, "ID"}};
    // Position n holds identifier n + 1, and the tests that compare whole bit lists rely on this
    // order. Record 3 is mostly NULL, while record 5 has a memo that is empty yet not NULL.
    rows_ = {
        {1,
         {{kTitel, Text("Doom 3")}, {kArt, Text("Cheats")}, {kZahl, Int(5)}, {kPreis, Real(1.5)},
          {kDatum, Int(kDay20070101)}, {kAktiv, Int(1)}, {kNotiz, Text("god mode: iddqd")}, {kNotes, Text("x")},
          {kWide, Wide(u"Dr\u00e9d")}, {kZeit, Int(8 * 3600000)},
          {kStamp, Real(double(kDay20070101) * 86400000.0 + 12 * 3600000.0)}}},
        {2,
         {{kTitel, Text("DOOMSDAY")}, {kArt, Text("Cheats and more")}, {kZahl, Int(10)}, {kPreis, Real(2.25)},
          {kDatum, Int(kDay20061231)}, {kAktiv, Int(0)}, {kNotiz, Text("no cheats")}, {kWide, Wide(u"DR\u00c9D II")},
          {kBild, Text("\x89PNG")}, {kZeit, Int(20 * 3600000)}}},
        {3, {{kTitel, Text("Age of Empires")}, {kNotes, Text("y")}}},
        {4,
         {{kTitel, Text("It's age")}, {kArt, Text("Trainer")}, {kZahl, Int(-3)}, {kPreis, Real(0)},
          {kDatum, Int(kDay20070305)}, {kAktiv, Int(1)}, {kNotiz, Text("Trainer 100%")}}},
        {5, {{kArt, Text("cheats")}, {kZahl, Int(7)}, {kAktiv, Int(0)}, {kNotiz, Text("")}}},
    };
  }

  // The first name equal without regard to case wins, so zahl and ZAHL both find "Zahl". On false
  // the output parameter is unchanged.
  bool FindField(std::string_view name, TSearchField& field) const override {
    for (const TSearchField& f : fields_)
      if (collation::CompareNoCase(f.Name, name) == 0) {
        field = f;
        return true;
      }
    return false;
  }
  int32_t RecordCount() const override { return int32_t(rows_.size()); }
  // Each call rebinds and returns the same record_, so a reference obtained earlier shows the new
  // row after the next call.
  const TSearchRecord& RecordAt(int32_t position) override {
    record_.row = &rows_[size_t(position)];
    return record_;
  }
  const std::vector<Row>& Rows() const { return rows_; }

 private:
  std::vector<TSearchField> fields_;
  std::vector<Row> rows_;
  RowRecord record_;
};

struct FilterCase {
  const char* filter;
  TFilterOptions options;
  std::set<int64_t> ids;  // identifiers of the records that must pass
};

TEST(SearchParserTest, FiltersSelectTheRightRecords) {
  constexpr TFilterOptions kCase = foCaseInsensitive, kWhole = foNoPartialCompare;
  // For art > 'Cheats' a partial compare treats "Cheats and more" as equal, so record 2 drops out,
  // while whole values make it greater and keep it. For not (zahl > 0 or zahl < 0) the NULL of
  // record 3 counts as less than 0, so no record is left to pass.
  const FilterCase cases[] = {
      // Partial compare: a string value is a prefix unless whole values are asked for.
      {"art = 'Cheats'", 0, {1, 2}},
      {"art = 'Cheats'", kWhole, {1}},
      {"art = 'Cheats'", kCase, {1, 2, 5}},
      {"art = 'Cheats'", kCase | kWhole, {1, 5}},
      {"art = 'Cheats*'", 0, {1, 2}},
      {"art = 'Cheats*'", kWhole, {}},  // the asterisk is literal then
      {"art = ''", 0, {3}},             // empty value: is null
      {"art <> ''", 0, {1, 2, 4, 5}},   // empty value: is not null
      {"art = ''", kWhole, {}},
      {"art = 'Cheats and more than that'", kWhole, {2}},  // cut to the field's 15 characters
      {"art > 'Cheats'", 0, {4}},  // "cheats" sorts before "Cheats"
      {"art > 'Cheats'", kWhole, {2, 4}},
      {"wtitel = 'dr\xE9'", kCase, {1, 2}},
      {"wtitel = 'Dr\xE9'", 0, {1}},
      {"notiz = 'god'", 0, {1}},
      // NULL is below every value.
      {"zahl > 5", 0, {2, 5}},
      {"zahl >= 5", 0, {1, 2, 5}},
      {"zahl < 5", 0, {3, 4}},
      {"zahl <= 5", 0, {1, 3, 4}},
      {"zahl <> 5", 0, {2, 3, 4, 5}},
      {"zahl = -3", 0, {4}},
      {"zahl = +10", 0, {2}},
      {"zahl is null", 0, {3}},
      {"ZAHL IS NOT NULL", 0, {1, 2, 4, 5}},
      {"not zahl = 5", 0, {2, 3, 4, 5}},  // NOT includes the NULL record
      {"not not zahl = 5", 0, {1}},
      {"aktiv = false", 0, {2, 5}},
      {"aktiv = TRUE", 0, {1, 4}},
      {"bild is not null", 0, {2}},
      // LIKE never selects NULL; case only with the option.
      {"titel like '%doom%'", 0, {}},
      {"titel like '%doom%'", kCase, {1, 2}},
      {"titel like '%'", 0, {1, 2, 3, 4}},
      {"titel like '_%'", 0, {1, 2, 3, 4}},
      {"titel not like 'D%'", 0, {3, 4}},
      {"notiz like '%100%%'", 0, {4}},
      {"notiz like '%'", 0, {1, 2, 4, 5}},
      {"notiz not like '%cheats%'", 0, {1, 4, 5}},
      {"titel like 'Doom 3 and a pattern longer than the field%'", 0, {}},
      {"titel like '%age%%%%%%%%%%%%%%%%%%%%%%%%%%%%'", kCase, {3, 4}},
      // Other types.
      {"preis >= 1.5", 0, {1, 2}},
      {"preis = 2.25", 0, {2}},
      {"datum >= '2007-01-01'", 0, {1, 4}},
      {"datum < '2007-01-01'", 0, {2, 3, 5}},
      {"datum = '2007-03-05 10:30:00'", 0, {4}},  // a date field ignores the time
      {"zeit > '12:00:00'", 0, {2}},
      {"stamp = '2007-01-01 12:00:00'", 0, {1}},
      {"stamp > '2007-01-01 12:00:01'", 0, {}},
      {"id = 3", 0, {3}},
      {"Id >= 4", 0, {4, 5}},
      // Grammar: precedence, brackets, keyword case and spacing, quotes.
      {"zahl = 5 or zahl = 7", 0, {1, 5}},
      {"zahl = 5 OR zahl = 10 AND aktiv = true", 0, {1}},
      {"(zahl = 5 or zahl = 10) and aktiv = false", 0, {2}},
      {"zahl=5or zahl=7", 0, {1, 5}},
      {"(zahl=5)and(aktiv=true)", 0, {1}},
      {"  [Zahl]   =   7  ", 0, {5}},
      {"not (zahl > 0 or zahl < 0)", 0, {}},
      {"titel = 'It''s'", 0, {4}},
      {"titel = \"It's\"", 0, {4}},
      {"titel = \"say \"\"hi\"\"\"", 0, {}},
      {"notes = 'x'", 0, {1}},             // "notes" is a field, not NOT + "es"
      {"not notes is null", 0, {1, 3}},
      {"notes = 'x' or notes = 'y'", 0, {1, 3}},
  };
  FixtureTable table;
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(std::string(c.filter) + " / options " + std::to_string(c.options));
    TSearchParser parser(table, c.options);
    // An ASSERT leaves the whole test at the first filter that fails to parse, as the checks below
    // would have no conditions to work on.
    ASSERT_NO_THROW(parser.Parse(c.filter));
    std::set<int64_t> matched, evaluated;
    RowRecord record;
    for (const Row& row : table.Rows()) {
      record.row = &row;
      if (parser.Matches(record)) matched.insert(row.id);
    }
    TSearchBits bits;
    parser.Evaluate(table, bits);
    // Fatal, because the loop below uses bit positions as indexes into Rows().
    ASSERT_EQ(bits.size(), table.Rows().size());
    for (size_t i = 0; i < bits.size(); ++i)
      if (bits[i]) evaluated.insert(table.Rows()[i].id);
    EXPECT_EQ(matched, c.ids) << "Matches";
    EXPECT_EQ(evaluated, c.ids) << "Evaluate";
  }
}

struct ErrorCase {
  const char* filter;
  const char* message;
};

TEST(SearchParserTest, ErrorsCarryTheirTextsAndTheUnreadRest) {
  // Many messages quote the text not yet consumed when the parser gave up: after zahl = 5 only ")"
  // remains. In an unterminated string the doubled quote is already reduced, so 'it''s is shown as
  // it's. The compare is exact, spaces included.
  const ErrorCase cases[] = {
      {"(zahl = 5", "Closing bracket \")\" expected, but \"\" found"},
      {"(zahl = 5 xyz", "Closing bracket \")\" expected, but \"xyz\" found"},
      {"zahl = 5 )", "End of line expected, but \")\" found"},
      {"zahl = 5x", "End of line expected, but \"x\" found"},
      {"zahl = 5 andy", "End of line expected, but \"andy\" found"},
      {"[zahl = 5", "Closing square bracket \"]\" expected, but not found in \"zahl = 5\""},
      {"[ ] = 5", "Invalid field name \"= 5\""},
      {"= 5", "Invalid field name \"= 5\""},
      {"zahl = 5 and", "Invalid field name \"\""},
      {"nosuch = 5", "Error in TEasyDataManager.InternalGetFieldNo - field \"nosuch\" not found!"},
      {"[no such] = 5", "Error in TEasyDataManager.InternalGetFieldNo - field \"no such\" not found!"},
      {"zahl ! 5", "Operator expected, but \"! 5\"  found"},
      {"zahl", "Operator expected, but \"\"  found"},
      {"zahl likes '5'", "Operator expected, but \"likes '5'\"  found"},
      {"titel = 'abc", "Unterminated string abc"},
      {"titel = 'it''s", "Unterminated string it's"},
      {"aktiv = tru", "Unexpected meet of \"tru\"  found"},
      {"aktiv = trueish", "Unexpected meet of \"trueish\"  found"},
      {"zahl = abc", "Number expected, but \"abc\"  found"},
      {"zahl = ", "Number expected, but \"\"  found"},
      {"zahl like '5'", "Error in TEasyDataSet.PrepareValueBuffer - 'like / not like' operation call with not string field!"},
      {"bild = 'x'", "Error in TEasyDataSet.PrepareValueBuffer - unsupported field type!"},
      {"bild like 'x'", "Error in TEasyDataSet.PrepareValueBuffer - 'like / not like' operation call with not string field!"},
      {"zahl = 1.5", "Error in TEasyDataSet.PrepareValueBuffer - invalid value \"1.5\" for field \"Zahl\"."},
      {"datum = 'soon'", "Error in TEasyDataSet.PrepareValueBuffer - invalid value \"soon\" for field \"datum\"."},
  };
  FixtureTable table;
  for (const ErrorCase& c : cases) {
    TSearchParser parser(table);
    try {
      parser.Parse(c.filter);
      ADD_FAILURE() << c.filter << ": no error";
    } catch (const EEngineError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.filter;
      // A failed parse must not leave the conditions it had read so far, or a later Evaluate could
      // run half a filter.
      EXPECT_TRUE(parser.IsEmpty()) << c.filter;
    }
  }
}

TEST(SearchParserTest, BlankFilterIsEmptyAndCannotBeEvaluated) {
  FixtureTable table;
  TSearchParser parser(table);
  // A valid filter goes first so that the check shows the blank text clearing earlier conditions,
  // not just a new parser being empty.
  parser.Parse("zahl = 5");
  parser.Parse("  \t ");
  EXPECT_TRUE(parser.IsEmpty());
  TSearchBits bits;
  try {
    parser.Evaluate(table, bits);
    ADD_FAILURE() << "no error";
  } catch (const EEngineError& e) {
    EXPECT_STREQ(e.what(), "TSearchParser.Parse - Expression is blank.");
  }
}

TEST(SearchParserTest, DeepNestingIsRefusedAndLongChainsWork) {
  FixtureTable table;
  TSearchParser parser(table);
  // One string opens 100000 brackets, the other stacks 100000 NOTs. The brackets are never closed,
  // so getting the nesting message and not the one about a missing bracket shows that the limit
  // acts on the way down.
  for (const std::string& deep : {std::string(100000, '(') + "zahl = 5", [] {
         std::string s;
         for (int i = 0; i < 100000; ++i) s += "not ";
         return s + "zahl = 5";
       }()}) {
    try {
      parser.Parse(deep);
      ADD_FAILURE() << "no error";
    } catch (const EEngineError& e) {
      EXPECT_STREQ(e.what(), "TSearchParser.Parse - Expression is nested too deeply.");
    }
  }
  // A long flat OR chain is no deeper than one level.
  std::string chain = "zahl = 7";
  // Makes 50001 conditions at one level. The parser has just refused two filters, so this also
  // shows that it can be used again.
  for (int i = 0; i < 50000; ++i) chain += " or zahl = 5";
  parser.Parse(chain);
  TSearchBits bits;
  parser.Evaluate(table, bits);
  // Positions 0 and 4 are identifiers 1 and 5, with zahl 5 and 7.
  EXPECT_EQ(bits, (TSearchBits{1, 0, 0, 0, 1}));
}

TEST(SearchParserTest, DecimalSeparatorAndDateFormatComeFromTheFormatSettings) {
  FixtureTable table;
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  // The slash stands for DateSeparator, so 05.03.2007 is read as day 5 of month 3.
  fs.ShortDateFormat = "dd/mm/yyyy";
  fs.DateSeparator = '.';
  TSearchParser parser(table, 0, fs);
  parser.Parse("preis = 2,25 or datum = '05.03.2007'");
  ASSERT_EQ(parser.Conditions().size(), 2u);
  EXPECT_DOUBLE_EQ(parser.Conditions()[0].Value.Real, 2.25);
  EXPECT_EQ(parser.Conditions()[1].Value.Integer, kDay20070305);
  TSearchBits bits;
  parser.Evaluate(table, bits);
  // Position 1 matches by price and position 3 by date.
  EXPECT_EQ(bits, (TSearchBits{0, 1, 0, 1, 0}));
}

}  // namespace
