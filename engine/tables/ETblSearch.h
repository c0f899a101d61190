// The filter language: the text of a dataset's Filter, of a master-detail condition and of the
// Find operations, parsed by TSearchParser into a tree of conditions joined by NOT, AND and OR.
//
//   expression := term { "or" term }
//   term       := factor { "and" factor }
//   factor     := "not" factor | "(" expression ")" | condition
//   condition  := field operator [ value ]
//   field      := "[" name "]" | a run of ASCII letters, digits and "_"
//   operator   := "=" | "<>" | "<=" | ">=" | "<" | ">" | "like" | "not like" | "is null" | "is not null"
//   value      := 'text' | "text" (the quote doubled stands for itself) | true | false | number
//
// Keywords are matched without regard to case with blanks skipped around them. A keyword made of
// letters must end where the word ends: "notes = 1" is a condition on the field notes, not NOT
// applied to "es = 1". Field names are looked up through a TSearchSchema without regard to case.
//
// The value text becomes a typed value of the field (PrepareValueBuffer). Unless the options
// contain foNoPartialCompare, a value for a string, memo or wide-string field compares as a
// prefix: only as many characters as the value has, after a final "*" is removed; an empty value
// turns "=" into "is null" and "<>" into "is not null". foCaseInsensitive compares and matches
// text without regard to case. A LIKE pattern is used whole, never cut to the field's size, and
// "like" and "not like" work on string, memo, formatted-memo and wide-string fields alike.
//
// NULL sorts below every value, as in the indexes: a NULL field satisfies "<", "<=" and "<>"
// against any value, never "=", ">" or ">=". "like" and "not like" never select a NULL field.
// NOT selects exactly the records its operand does not, NULL ones included.
//
// A filter is evaluated in two ways that always agree: Matches tests one record through a
// TSearchRecord; Evaluate fills a byte-per-record set over all records of a table through a
// TSearchSetSource, which may answer single conditions from an index (see ETblSearchTable.h)
// while NOT, AND and OR are combined here. Errors are EEngineError with fixed texts that end in
// the unread rest of the filter text. Brackets and NOTs nested more than 500 deep are refused
// ("TSearchParser.Parse - Expression is nested too deeply.") so that no text can exhaust the
// stack; long flat chains of AND or OR are fine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/FormatSettings.h"

// Filter option bits of a dataset.
enum TFilterOption : uint8_t { foCaseInsensitive = 1, foNoPartialCompare = 2 };
using TFilterOptions = uint8_t;

// One byte per record position: 1 when the record is selected.
using TSearchBits = std::vector<uint8_t>;

enum class TSearchCompare { Equal, NotEqual, LessOrEqual, GreaterOrEqual, Less, Greater, Like, NotLike, IsNull, IsNotNull };

// A typed value in the storage form of its field type (field type codes of the table layer):
//   String, Memo, FmtMemo      Text (Windows-1252)
//   WideString                 Wide (UTF-16)
//   SmallInt, Integer, Word, AutoInc, LargeInt, the row identifier   Integer
//   Boolean                    Integer 0 or 1
//   Float, Currency            Real
//   Date                       Integer: day number, 1 January of year 1 being day 1
//   Time                       Integer: milliseconds since midnight
//   DateTime                   Real: day number x 86400000 + milliseconds since midnight
struct TSearchValue {
  std::string Text;
  std::u16string Wide;
  int64_t Integer = 0;
  double Real = 0;
};

// A field as the filter sees it. Number is the table's field number, -1 for the row identifier;
// Size is the declared size of a string or wide-string field in characters (0: no limit).
struct TSearchField {
  int32_t Number = 0;
  int Type = 0;
  int32_t Size = 0;
  std::string Name;
};

// Field lookup for the parser: by name without regard to case, the row identifier's name
// included. Answers false for an unknown name.
class TSearchSchema {
 public:
  virtual ~TSearchSchema() = default;
  virtual bool FindField(std::string_view name, TSearchField& field) const = 0;
};

// One record for Matches: the value of a field, false when it is NULL.
class TSearchRecord {
 public:
  virtual ~TSearchRecord() = default;
  virtual bool GetValue(const TSearchField& field, TSearchValue& value) const = 0;
  // Whether the field is NULL, without fetching its value (which may be a long BLOB).
  virtual bool IsNull(const TSearchField& field) const {
    TSearchValue ignored;
    return !GetValue(field, ignored);
  }
};

// One parsed condition.
struct TSearchCondition {
  TSearchField Field;
  TSearchCompare Op = TSearchCompare::Equal;
  bool Partial = false;        // compare only the first PartialLength characters
  size_t PartialLength = 0;
  bool CaseInsensitive = false;
  TSearchValue Value;          // unused for IsNull and IsNotNull
};

// PrepareValueBuffer: a value text as a typed value of a field. String and wide-string texts are
// cut to the field's size; numbers use the settings' decimal separator, dates and times their
// formats. Raises EEngineError for a field type without values ("... unsupported field type!")
// and for a text that does not read as the field's type.
TSearchValue PrepareSearchValue(const TSearchField& field, std::string text, const TFormatSettings& formats);

// Where Evaluate gets its sets: the table's record count and the set of one condition.
class TSearchSetSource {
 public:
  virtual ~TSearchSetSource() = default;
  virtual int32_t RecordCount() const = 0;
  // bits arrives zeroed with RecordCount() entries.
  virtual void ConditionSet(const TSearchCondition& condition, TSearchBits& bits) = 0;
};

// A set source that tests every record in turn.
class TSearchScanSource : public TSearchSetSource {
 public:
  void ConditionSet(const TSearchCondition& condition, TSearchBits& bits) override;
  // The record at a position, valid until the next call.
  virtual const TSearchRecord& RecordAt(int32_t position) = 0;
};

class TSearchParser {
 public:
  explicit TSearchParser(const TSearchSchema& schema, TFilterOptions options = 0);
  TSearchParser(const TSearchSchema& schema, TFilterOptions options, const TFormatSettings& formats);

  TFilterOptions Options() const { return options_; }
  void SetOptions(TFilterOptions options) { options_ = options; }

  // Parses a filter text under the options and format settings in force now (a parser made
  // without settings takes the shared ones); a blank text gives an empty filter. Raises EEngineError on a syntax
  // error, an unknown field or a value that does not suit its field; the filter is then empty.
  void Parse(std::string_view text);
  const std::string& Text() const { return text_; }
  bool IsEmpty() const { return root_ < 0; }

  // The conditions in the order they appear in the text.
  const std::vector<TSearchCondition>& Conditions() const { return conditions_; }

  // Whether one record passes; AND and OR stop at the first operand that decides.
  bool Matches(const TSearchRecord& record) const;
  // The set of records that pass.
  void Evaluate(TSearchSetSource& source, TSearchBits& bits) const;

  // Whether one record passes one condition.
  static bool MatchCondition(const TSearchCondition& condition, const TSearchRecord& record);
  // Three-way comparison of a non-NULL field value with a condition's value under its rules.
  static int CompareValue(const TSearchCondition& condition, const TSearchValue& fieldValue);

 private:
  enum class NodeKind { Condition, Not, And, Or };
  struct Node {
    NodeKind Kind = NodeKind::Condition;
    int Condition = -1;          // for Condition
    std::vector<int> Children;   // one for Not, two or more for And and Or
  };
  class Reader;

  void Prepare(TSearchCondition& condition, std::string text);
  bool MatchNode(int node, const TSearchRecord& record) const;
  void EvaluateNode(int node, TSearchSetSource& source, TSearchBits& bits) const;

  const TSearchSchema& schema_;
  TFilterOptions options_;
  TFormatSettings formats_;
  bool ownFormats_;
  std::string text_;
  std::vector<TSearchCondition> conditions_;
  std::vector<Node> nodes_;
  int root_ = -1;
};
