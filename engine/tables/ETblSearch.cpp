// The filter language: recursive-descent parser, value preparation and the two evaluations.
#include "engine/tables/ETblSearch.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "engine/platform/ETblExcept.h"
#include "engine/tables/ETblCollation.h"
#include "engine/tables/ETblLike.h"
#include "engine/tables/ETblTableFormat.h"

namespace {

using namespace tblformat;

// Deeper nesting than this is refused rather than risking the stack.
constexpr int kMaxDepth = 500;

// Day number of 30 December 1899 when 1 January of year 1 is day 1.
constexpr int64_t kDelphiEpochDay = 693594;

// The blanks that may stand between tokens. Reader skips only these four, so a no-break space or
// another control character counts as text and is reported as unexpected.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// ASCII letters, digits and underscore only. A field name holding anything else, such as a space
// or an accented letter, can be written only in square brackets.
bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
// Folds A-Z and nothing else, whatever the locale. It serves keywords and the words true and
// false; field values get their case rules from the collation instead.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

// Types whose value travels in TSearchValue::Text. Wide strings use Wide, which is why they count
// as strings below but not as text here.
bool IsTextType(int type) { return type == ftString || type == ftMemo || type == ftFmtMemo; }
bool IsStringType(int type) { return IsTextType(type) || type == ftWideString; }
// Types compared through TSearchValue::Real. ftDate and ftTime are absent on purpose:
// PrepareSearchValue stores them as whole numbers in Integer.
bool IsRealType(int type) { return type == ftFloat || type == ftCurrency || type == ftDateTime; }

// Gives exactly one UTF-16 unit per input byte, so a length measured on the narrow text, such as
// PartialLength, also holds for the widened one. The cast keeps bytes above 127 from turning
// negative where char is signed.
std::u16string Widen(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char c : text) out.push_back(collation::ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

// Being noreturn, it lets callers use it as the failing branch without returning a value of their
// own.
[[noreturn]] void BadValue(const std::string& text, const TSearchField& field) {
  throw EEngineError("Error in TEasyDataSet.PrepareValueBuffer - invalid value \"" + text + "\" for field \"" +
                     field.Name + "\".");
}

// The whole text must be one decimal number within lo..hi. A leading "+" is removed first because
// from_chars does not accept it. Empty text, trailing characters ("12a", "1.5") and numbers too
// large for 64 bits all end in BadValue.
int64_t ParseInteger(const std::string& text, const TSearchField& field, int64_t lo, int64_t hi) {
  std::string_view s = text;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) BadValue(text, field);
  return v;
}

// A serial (days since 30 December 1899, time as fraction) split into the storage forms.
void SplitSerial(double serial, int64_t& day, int64_t& ms) {
  // Truncation goes toward zero and the fraction is taken as a magnitude, so time runs forward on
  // days before the epoch too: 2.25 gives day 693596 and 21600000 ms, and -1.25 gives day 693593
  // with the same 21600000 ms.
  const double whole = std::trunc(serial);
  day = int64_t(whole) + kDelphiEpochDay;
  ms = std::llround(std::fabs(serial - whole) * 86400000.0);
  // Rounding can reach a full day when the fraction is just under 1. The time is held at the last
  // millisecond so that it never spills past its own day.
  if (ms >= 86400000) ms = 86399999;
}

}  // namespace

// ---- reading the text ----------------------------------------------------------------------

class TSearchParser::Reader {
 public:
  // Keeps only a view of the text, so the caller's characters must outlive the Reader.
  Reader(TSearchParser& parser, std::string_view text) : p_(parser), s_(text) {}

  // Returns the index of the root node. The whole text has to be used up: in "a = 1 b = 2" the
  // condition ends after 1 and the leftover "b = 2" raises.
  int ParseAll() {
    const int root = Expression(0);
    SkipBlanks();
    if (pos_ < s_.size()) throw EEngineError("End of line expected, but \"" + Rest() + "\" found");
    return root;
  }

 private:
  void SkipBlanks() {
    while (pos_ < s_.size() && IsBlank(s_[pos_])) ++pos_;
  }
  std::string Rest() const { return std::string(s_.substr(pos_)); }

  // Matches a keyword of one or more words without regard to case; a word of letters must not
  // run on into a name. Blanks around and between the words are skipped. Leaves the position
  // unchanged when the keyword is not there.
  bool Keyword(std::string_view keyword) {
    // Taken before the leading blanks are skipped, so a failed match gives those back as well and
    // the next alternative starts from the same place.
    const size_t start = pos_;
    SkipBlanks();
    size_t k = 0;
    while (k < keyword.size()) {
      // One blank in the keyword stands for one or more in the text: "is   null" matches "is
      // null", while "isnull" does not.
      if (keyword[k] == ' ') {
        const size_t before = pos_;
        SkipBlanks();
        if (pos_ == before) break;
        ++k;
        continue;
      }
      if (pos_ >= s_.size() || AsciiLower(s_[pos_]) != keyword[k]) break;
      ++pos_;
      ++k;
    }
    // The run-on test applies only to keywords ending in a word character. "or" is refused at the
    // start of "order", yet "<" is accepted in "<5" and "(" directly before a name.
    const bool whole = k == keyword.size() && !(IsWordChar(keyword.back()) && pos_ < s_.size() && IsWordChar(s_[pos_]));
    if (!whole) {
      pos_ = start;
      return false;
    }
    SkipBlanks();
    return true;
  }

  // Guards the recursion through Factor and Expression. Each bracket or "not" adds one level and
  // Factor tests one level ahead, so 499 nested brackets pass and 500 raise.
  void Enter(int depth) {
    if (depth > kMaxDepth) throw EEngineError("TSearchParser.Parse - Expression is nested too deeply.");
  }

  // A single child is passed through without a node of its own, so an And or Or node has at least
  // two children and plain brackets leave no trace in the tree.
  int Join(NodeKind kind, std::vector<int> children) {
    if (children.size() == 1) return children.front();
    Node n;
    n.Kind = kind;
    n.Children = std::move(children);
    p_.nodes_.push_back(std::move(n));
    return int(p_.nodes_.size()) - 1;
  }

  // Lowest precedence. "a = 1 or b = 2 and c = 3" becomes Or(a, And(b, c)), because each operand
  // is a complete Term that has already taken its "and" parts.
  int Expression(int depth) {
    Enter(depth);
    std::vector<int> terms{Term(depth)};
    while (Keyword("or")) terms.push_back(Term(depth));
    return Join(NodeKind::Or, std::move(terms));
  }

  int Term(int depth) {
    std::vector<int> factors{Factor(depth)};
    while (Keyword("and")) factors.push_back(Factor(depth));
    return Join(NodeKind::And, std::move(factors));
  }

  // "not" binds to the next factor alone: "not a = 1 and b = 2" is And(Not(a), b). Negating more
  // than one condition takes brackets.
  int Factor(int depth) {
    Enter(depth + 1);
    if (Keyword("not")) {
      Node n;
      n.Kind = NodeKind::Not;
      n.Children.push_back(Factor(depth + 1));
      p_.nodes_.push_back(std::move(n));
      return int(p_.nodes_.size()) - 1;
    }
    if (Keyword("(")) {
      const int inner = Expression(depth + 1);
      if (!Keyword(")")) {
        SkipBlanks();
        throw EEngineError("Closing bracket \")\" expected, but \"" + Rest() + "\" found");
      }
      return inner;
    }
    return Condition();
  }

  // Reads field, operator and value in that order, since the value can be typed only once the
  // field is known. The node refers to its condition by index, which stays valid while the vectors
  // grow.
  int Condition() {
    TSearchCondition c;
    c.Field = Field();
    c.Op = Operator();
    std::string value;
    // The null tests take no value; whatever follows them is left for "and", "or", a closing
    // bracket or the end of the text.
    if (c.Op != TSearchCompare::IsNull && c.Op != TSearchCompare::IsNotNull) value = Value();
    // Must run before the condition is stored: it may still change the operator, and it raises on
    // a value that does not fit the field.
    p_.Prepare(c, std::move(value));
    p_.conditions_.push_back(std::move(c));
    Node n;
    n.Kind = NodeKind::Condition;
    n.Condition = int(p_.conditions_.size()) - 1;
    p_.nodes_.push_back(std::move(n));
    return int(p_.nodes_.size()) - 1;
  }

  // A name is either a run of word characters or everything up to the first "]". The bracketed
  // form is looked up exactly as written, inner blanks included, and cannot itself contain "]".
  // The schema decides whether the field exists.
  TSearchField Field() {
    SkipBlanks();
    std::string name;
    if (pos_ < s_.size() && s_[pos_] == '[') {
      ++pos_;
      const size_t close = s_.find(']', pos_);
      if (close == std::string_view::npos)
        throw EEngineError("Closing square bracket \"]\" expected, but not found in \"" + Rest() + "\"");
      name = std::string(s_.substr(pos_, close - pos_));
      pos_ = close + 1;
      bool blank = true;
      for (char ch : name) blank = blank && IsBlank(ch);
      if (blank) {
        SkipBlanks();
        throw EEngineError("Invalid field name \"" + Rest() + "\"");
      }
    } else {
      const size_t start = pos_;
      while (pos_ < s_.size() && IsWordChar(s_[pos_])) ++pos_;
      if (pos_ == start) throw EEngineError("Invalid field name \"" + Rest() + "\"");
      name = std::string(s_.substr(start, pos_ - start));
    }
    TSearchField field;
    if (!p_.schema_.FindField(name, field))
      throw EEngineError("Error in TEasyDataManager.InternalGetFieldNo - field \"" + name + "\" not found!");
    return field;
  }

  TSearchCompare Operator() {
    // Order matters for the symbols: the first match wins, so "<>" and "<=" must come before "<".
    // With "<" first, "a <= 5" would leave "= 5" to be read as a value and raise.
    static constexpr std::pair<std::string_view, TSearchCompare> kOperators[] = {
        {"=", TSearchCompare::Equal},         {"<>", TSearchCompare::NotEqual},
        {"<=", TSearchCompare::LessOrEqual},  {">=", TSearchCompare::GreaterOrEqual},
        {"<", TSearchCompare::Less},          {">", TSearchCompare::Greater},
        {"like", TSearchCompare::Like},       {"not like", TSearchCompare::NotLike},
        {"is null", TSearchCompare::IsNull},  {"is not null", TSearchCompare::IsNotNull},
    };
    for (const auto& [word, op] : kOperators)
      if (Keyword(word)) return op;
    SkipBlanks();
    throw EEngineError("Operator expected, but \"" + Rest() + "\"  found");
  }

  // Returns the raw text without its type; Prepare checks it against the field later. Three forms
  // are accepted: a quoted string, the bare words true and false, and a bare number.
  std::string Value() {
    SkipBlanks();
    if (pos_ < s_.size() && (s_[pos_] == '\'' || s_[pos_] == '"')) {
      const char quote = s_[pos_++];
      std::string out;
      for (;;) {
        if (pos_ >= s_.size()) throw EEngineError("Unterminated string " + out + Rest());
        const char ch = s_[pos_++];
        if (ch == quote) {
          // A doubled quote stands for one quote character: 'it''s' yields it's. The other kind of
          // quote needs no doubling.
          if (pos_ < s_.size() && s_[pos_] == quote) {
            out += quote;
            ++pos_;
            continue;
          }
          break;
        }
        out += ch;
      }
      SkipBlanks();
      return out;
    }
    // A bare word starting with t or f must be true or false in any case. It is returned as typed,
    // so a string field receives it as ordinary text.
    if (pos_ < s_.size() && (AsciiLower(s_[pos_]) == 't' || AsciiLower(s_[pos_]) == 'f')) {
      const size_t start = pos_;
      size_t end = pos_;
      while (end < s_.size() && IsWordChar(s_[end])) ++end;
      std::string word(s_.substr(start, end - start));
      std::string lower;
      for (char ch : word) lower += AsciiLower(ch);
      if (lower != "true" && lower != "false") throw EEngineError("Unexpected meet of \"" + Rest() + "\"  found");
      pos_ = end;
      SkipBlanks();
      return word;
    }
    const char sep = p_.formats_.DecimalSeparator;
    const size_t start = pos_;
    // Collects characters without checking their order; "1-2" is gathered whole and refused only
    // when converted to a number. An exponent is not gathered: "1e5" stops after 1 and "e5" is
    // then unexpected.
    while (pos_ < s_.size() && ((s_[pos_] >= '0' && s_[pos_] <= '9') || s_[pos_] == sep || s_[pos_] == '+' || s_[pos_] == '-'))
      ++pos_;
    if (pos_ == start) throw EEngineError("Number expected, but \"" + Rest() + "\"  found");
    std::string number(s_.substr(start, pos_ - start));
    SkipBlanks();
    return number;
  }

  TSearchParser& p_;
  std::string_view s_;
  size_t pos_ = 0;
};

// ---- the parser ----------------------------------------------------------------------------

TSearchParser::TSearchParser(const TSearchSchema& schema, TFilterOptions options)
    : schema_(schema), options_(options), ownFormats_(false) {}

// With formats supplied here, Parse keeps them; otherwise it fetches the current settings anew on
// each call.
TSearchParser::TSearchParser(const TSearchSchema& schema, TFilterOptions options, const TFormatSettings& formats)
    : schema_(schema), options_(options), formats_(formats), ownFormats_(true) {}

// Replaces any earlier expression. Blank text is accepted and leaves no root, but Matches and
// Evaluate raise for such a parser.
void TSearchParser::Parse(std::string_view text) {
  text_ = std::string(text);
  conditions_.clear();
  nodes_.clear();
  root_ = -1;
  if (!ownFormats_) formats_ = GetFormatSettings();
  bool blank = true;
  for (char ch : text) blank = blank && IsBlank(ch);
  if (blank) return;
  try {
    Reader reader(*this, text);
    root_ = reader.ParseAll();
  } catch (...) {
    // A failed parse may have stored some nodes and conditions already. They are dropped so that
    // no half-built tree can be evaluated.
    conditions_.clear();
    nodes_.clear();
    root_ = -1;
    throw;
  }
}

// PrepareValueBuffer: the value text as a typed value of the condition's field, and the
// partial-compare and case rules of the options.
void TSearchParser::Prepare(TSearchCondition& c, std::string text) {
  // The type is that of the field, not of the text. Operators may be rewritten below, so "like" is
  // determined first.
  const int type = c.Field.Type;
  const bool like = c.Op == TSearchCompare::Like || c.Op == TSearchCompare::NotLike;
  c.CaseInsensitive = (options_ & foCaseInsensitive) != 0;
  if (like && !IsStringType(type))
    throw EEngineError("Error in TEasyDataSet.PrepareValueBuffer - 'like / not like' operation call with not string field!");
  if (c.Op == TSearchCompare::IsNull || c.Op == TSearchCompare::IsNotNull) return;

  if (IsStringType(type)) {
    // A pattern is not a stored value: it keeps its full length whatever the field's size.
    if (!like) {
      // The cut comes before the "*" is looked for: with Size 5, "abcde*" becomes "abcde" and no
      // star is left to remove. The comparison is partial all the same.
      if (c.Field.Size > 0 && text.size() > size_t(c.Field.Size)) text.resize(size_t(c.Field.Size));
      if (!(options_ & foNoPartialCompare)) {
        // Only one trailing "*" is dropped. Unless foNoPartialCompare is set, the comparison is
        // marked partial with or without a star.
        if (!text.empty() && text.back() == '*') text.pop_back();
        // Both = '' and = '*' arrive here empty and turn into a null test, as <> does below. With
        // foNoPartialCompare set, an empty string remains an ordinary value.
        if (text.empty() && c.Op == TSearchCompare::Equal) {
          c.Op = TSearchCompare::IsNull;
          return;
        }
        if (text.empty() && c.Op == TSearchCompare::NotEqual) {
          c.Op = TSearchCompare::IsNotNull;
          return;
        }
        c.Partial = true;
        c.PartialLength = text.size();
      }
    }
    if (type == ftWideString)
      c.Value.Wide = Widen(text);
    else
      c.Value.Text = std::move(text);
    return;
  }

  c.Value = PrepareSearchValue(c.Field, std::move(text), formats_);
}

// Converts by field type alone, with no "*" or partial handling; those belong to Prepare. The
// result fills the member that CompareValue reads for that type.
TSearchValue PrepareSearchValue(const TSearchField& field, std::string text, const TFormatSettings& formats) {
  if (IsStringType(field.Type)) {
    TSearchValue value;
    if (field.Size > 0 && text.size() > size_t(field.Size)) text.resize(size_t(field.Size));
    if (field.Type == ftWideString)
      value.Wide = Widen(text);
    else
      value.Text = std::move(text);
    return value;
  }
  TSearchValue value;
  value.Text = text;  // kept for messages
  const int type = field.Type;
  // Tested ahead of the switch so that the declared type's narrower range is not applied to the
  // row identifier.
  if (field.Number == -1) {  // the row identifier, whatever type the schema gives it
    value.Integer = ParseInteger(text, field, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
    return value;
  }
  switch (type) {
    case ftSmallint:
      value.Integer = ParseInteger(text, field, -32768, 32767);
      return value;
    case ftWord:
      value.Integer = ParseInteger(text, field, 0, 65535);
      return value;
    case ftInteger:
    case ftAutoInc:
      value.Integer = ParseInteger(text, field, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
      return value;
    case ftLargeint:
      value.Integer = ParseInteger(text, field, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
      return value;
    // No error is raised here: every text other than "true", in any case, counts as false.
    case ftBoolean: {
      std::string lower;
      for (char ch : text) lower += AsciiLower(ch);
      value.Integer = lower == "true" ? 1 : 0;
      return value;
    }
    case ftFloat:
    case ftCurrency:
      if (!TryParseFloat(text, formats, value.Real)) BadValue(text, field);
      return value;
    case ftDate:
    case ftTime:
    case ftDateTime: {
      double serial = 0;
      if (!TryParseDateTime(text, formats, serial)) BadValue(text, field);
      int64_t day = 0, ms = 0;
      SplitSerial(serial, day, ms);
      if (type == ftDate) value.Integer = day;
      if (type == ftTime) value.Integer = ms;
      // Milliseconds on one continuous scale: serial 1.5 is day 693595 and 43200000 ms, which
      // gives 59926651200000. For ftDate the time part is dropped, and for ftTime the day.
      if (type == ftDateTime) value.Real = double(day) * 86400000.0 + double(ms);
      return value;
    }
    default:
      throw EEngineError("Error in TEasyDataSet.PrepareValueBuffer - unsupported field type!");
  }
}

// ---- evaluation ----------------------------------------------------------------------------

int TSearchParser::CompareValue(const TSearchCondition& c, const TSearchValue& v) {
  const int type = c.Field.Type;
  if (IsTextType(type)) {
    if (c.Partial) return collation::CompareN(v.Text, c.Value.Text, c.PartialLength, c.CaseInsensitive);
    return c.CaseInsensitive ? collation::CompareNoCase(v.Text, c.Value.Text) : collation::Compare(v.Text, c.Value.Text);
  }
  if (type == ftWideString) {
    if (c.Partial) return collation::CompareWideN(v.Wide, c.Value.Wide, c.PartialLength, c.CaseInsensitive);
    return collation::CompareWide(v.Wide, c.Value.Wide, c.CaseInsensitive);
  }
  if (IsRealType(type)) return (v.Real > c.Value.Real) - (v.Real < c.Value.Real);
  int64_t a = v.Integer, b = c.Value.Integer;
  if (type == ftDate) {  // day numbers below 1 count as 1
    a = a < 1 ? 1 : a;
    b = b < 1 ? 1 : b;
  }
  // Compares instead of subtracting, since the difference of two 64-bit numbers could overflow.
  return (a > b) - (a < b);
}

// Decides one condition for one record. The null tests return first, without fetching the value.
bool TSearchParser::MatchCondition(const TSearchCondition& c, const TSearchRecord& record) {
  switch (c.Op) {
    case TSearchCompare::IsNull:
      return record.IsNull(c.Field);
    case TSearchCompare::IsNotNull:
      return !record.IsNull(c.Field);
    default:
      break;
  }
  TSearchValue v;
  const bool present = record.GetValue(c.Field, v);
  switch (c.Op) {
    case TSearchCompare::Like:
    case TSearchCompare::NotLike: {
      // NULL satisfies neither LIKE nor NOT LIKE. A "not" in front differs: "not a like 'x%'"
      // negates the false result in MatchNode and so accepts a NULL record.
      if (!present) return false;
      const bool m = c.Field.Type == ftWideString ? LikeMatchWide(v.Wide, c.Value.Wide, c.CaseInsensitive)
                                                  : LikeMatch(v.Text, c.Value.Text, c.CaseInsensitive);
      return c.Op == TSearchCompare::Like ? m : !m;
    }
    default:
      break;
  }
  // As a result NULL satisfies <>, < and <= against any value, and fails =, > and >=.
  const int r = present ? CompareValue(c, v) : -1;  // NULL is below every value
  switch (c.Op) {
    case TSearchCompare::Equal: return r == 0;
    case TSearchCompare::NotEqual: return r != 0;
    case TSearchCompare::LessOrEqual: return r <= 0;
    case TSearchCompare::GreaterOrEqual: return r >= 0;
    case TSearchCompare::Less: return r < 0;
    case TSearchCompare::Greater: return r > 0;
    default: return false;
  }
}

bool TSearchParser::Matches(const TSearchRecord& record) const {
  if (IsEmpty()) throw EEngineError("TSearchParser.Parse - Expression is blank.");
  return MatchNode(root_, record);
}

// Walks the tree for one record, children in the order written, and stops at the first one that
// settles an And or Or. Later conditions may therefore never read the record.
bool TSearchParser::MatchNode(int index, const TSearchRecord& record) const {
  const Node& n = nodes_[size_t(index)];
  switch (n.Kind) {
    case NodeKind::Condition:
      return MatchCondition(conditions_[size_t(n.Condition)], record);
    case NodeKind::Not:
      return !MatchNode(n.Children.front(), record);
    case NodeKind::And:
      for (int child : n.Children)
        if (!MatchNode(child, record)) return false;
      return true;
    case NodeKind::Or:
      for (int child : n.Children)
        if (MatchNode(child, record)) return true;
      return false;
  }
  return false;
}

// Answers for the whole table at once, one byte per record. The set starts as all zeros, so a
// source needs to write only the matches.
void TSearchParser::Evaluate(TSearchSetSource& source, TSearchBits& bits) const {
  if (IsEmpty()) throw EEngineError("TSearchParser.Parse - Expression is blank.");
  bits.assign(size_t(source.RecordCount() > 0 ? source.RecordCount() : 0), 0);
  EvaluateNode(root_, source, bits);
}

void TSearchParser::EvaluateNode(int index, TSearchSetSource& source, TSearchBits& bits) const {
  const Node& n = nodes_[size_t(index)];
  switch (n.Kind) {
    case NodeKind::Condition:
      source.ConditionSet(conditions_[size_t(n.Condition)], bits);
      // Brings every nonzero mark to exactly 1. The "^= 1" of Not and the test for a decided set
      // both depend on that.
      for (uint8_t& b : bits) b = b ? 1 : 0;
      return;
    case NodeKind::Not:
      EvaluateNode(n.Children.front(), source, bits);
      for (uint8_t& b : bits) b ^= 1;
      return;
    case NodeKind::And:
    case NodeKind::Or: {
      const bool isAnd = n.Kind == NodeKind::And;
      // The first child works directly in the caller's set, which is still all zeros at this
      // point; later children get a cleared set of their own.
      EvaluateNode(n.Children.front(), source, bits);
      TSearchBits other;
      for (size_t k = 1; k < n.Children.size(); ++k) {
        // Stop once the result cannot change: nothing left for AND, everything for OR.
        bool decided = true;
        for (uint8_t b : bits)
          if (b != (isAnd ? 0 : 1)) {
            decided = false;
            break;
          }
        if (decided) return;
        other.assign(bits.size(), 0);
        EvaluateNode(n.Children[k], source, other);
        // Sets combine record by record: 1,0,1 and 1,1,0 give 1,0,0 for And and 1,1,1 for Or. Both
        // must have the same length, so a source must not resize the set it is given.
        for (size_t i = 0; i < bits.size(); ++i) bits[i] = isAnd ? (bits[i] & other[i]) : (bits[i] | other[i]);
      }
      return;
    }
  }
}

// The plain way to answer a condition: test each record in number order. Every condition evaluated
// costs a full pass. The bound on bits.size() keeps writes inside the set if the record count has
// grown since it was sized.
void TSearchScanSource::ConditionSet(const TSearchCondition& condition, TSearchBits& bits) {
  const int32_t n = RecordCount();
  for (int32_t i = 0; i < n && size_t(i) < bits.size(); ++i)
    bits[size_t(i)] = TSearchParser::MatchCondition(condition, RecordAt(i)) ? 1 : 0;
}
