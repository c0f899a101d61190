// The record-cursor framework: values, definitions, fields, the dataset state machine, data
// sources and data links. See EDataSet.h.
#include "engine/EDataSet.h"

#include "engine/platform/FormatSettings.h"
#include "engine/platform/PlatformFile.h"
#include "engine/tables/ETblCollation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <sstream>

namespace {

// Names and case-insensitive equality use the engine's one collation.
using collation::Upper;
// Folds one byte, so SameName can compare in place without building upper-case copies.
unsigned char UpperByte(unsigned char c) { return collation::ToUpper(c); }

// Strips every byte up to and including the space from both ends, control characters as well. The
// cast to unsigned keeps bytes from 0x80 up, which may be negative as char, from counting as
// blanks.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// Succeeds only when the whole trimmed text is one integer that fits 64 bits; value means
// something only when the result is true.
bool ParseInt64(const std::string& text, int64_t& value) {
  std::string t = Trim(text);
  // from_chars does not accept a leading plus, so it is dropped first.
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  if (t.empty()) return false;
  auto r = std::from_chars(t.data(), t.data() + t.size(), value);
  // Both tests are needed: "12abc" converts without an error but stops after two characters, while
  // a number out of range is reported through ec.
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

// dsSetKey is left out on purpose of this test: a key buffer takes field values too, but it ends
// through EndKeyState and is never written as a record, so callers test for it separately.
bool IsEditState(TDataSetState s) { return s == dsEdit || s == dsInsert; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// TVariant

TVariant TVariant::Null() {
  TVariant v;
  v.type_ = varNull;
  return v;
}

// Dates share the double storage with floats and differ only in the type tag, so AsDouble gives
// back the day number unchanged.
TVariant TVariant::Date(double dayNumber) {
  TVariant v(dayNumber);
  v.type_ = varDate;
  return v;
}

TVariant TVariant::Currency(double value) {
  TVariant v(value);
  v.type_ = varCurrency;
  return v;
}

TVariant TVariant::Array(std::vector<TVariant> items) {
  TVariant v;
  v.type_ = varArray;
  v.items_ = std::move(items);
  return v;
}

// Sets the type code alone, with no value. The conversions to Int64 and Double raise an error
// naming the code when they have no case for it; AsString gives an empty text.
TVariant TVariant::OfType(int typeCode) {
  TVariant v;
  v.type_ = typeCode;
  return v;
}

// Dates count as numbers because they are stored as day numbers; booleans and text that looks like
// a number do not.
bool TVariant::IsNumeric() const {
  switch (type_) {
    case varSmallint: case varInteger: case varInt64: case varDouble: case varCurrency: case varDate:
      return true;
    default:
      return false;
  }
}

// Null and empty read as 0. A fraction is rounded to the nearest integer, halves away from zero:
// 2.5 gives 3 and -2.5 gives -3.
int64_t TVariant::AsInt64() const {
  switch (type_) {
    case varEmpty: case varNull: return 0;
    case varSmallint: case varInteger: case varInt64: case varBoolean: return int_;
    case varDouble: case varCurrency: case varDate: return static_cast<int64_t>(std::llround(float_));
    case varString: {
      int64_t v;
      // The integer form is tried first because a double holds only 53 bits exactly, so long
      // integers would lose their last digits. Only other text, such as "2.4", goes through the
      // float form and is rounded to 2.
      if (ParseInt64(text_, v)) return v;
      double d;
      if (TextToFloat(text_, d)) return static_cast<int64_t>(std::llround(d));
      throw EEngineError("Could not convert variant of type (String) into type (Int64)");
    }
    default:
      throw EEngineError("Could not convert variant of type (" + std::to_string(type_) + ") into type (Int64)");
  }
}

double TVariant::AsDouble() const {
  switch (type_) {
    case varEmpty: case varNull: return 0;
    case varSmallint: case varInteger: case varInt64: case varBoolean: return static_cast<double>(int_);
    case varDouble: case varCurrency: case varDate: return float_;
    case varString: {
      double d;
      if (TextToFloat(text_, d)) return d;
      throw EEngineError("Could not convert variant of type (String) into type (Double)");
    }
    default:
      throw EEngineError("Could not convert variant of type (" + std::to_string(type_) + ") into type (Double)");
  }
}

// Text is accepted as TRUE or FALSE in any case, as blank (false) or as an integer (nonzero is
// true); other text raises an error. TField::Convert has its own, different list of words.
bool TVariant::AsBoolean() const {
  switch (type_) {
    case varEmpty: case varNull: return false;
    case varString: {
      std::string u = Upper(Trim(text_));
      if (u == "TRUE") return true;
      if (u == "FALSE" || u.empty()) return false;
      int64_t v;
      if (ParseInt64(u, v)) return v != 0;
      throw EEngineError("Could not convert variant of type (String) into type (Boolean)");
    }
    case varDouble: case varCurrency: case varDate: return float_ != 0;
    default: return int_ != 0;
  }
}

// Null, empty and array values give an empty text. A date is written as date and time here, since
// the variant does not know the field type; TField::AsString picks the date-only or time-only
// form.
std::string TVariant::AsString() const {
  switch (type_) {
    case varEmpty: case varNull: case varArray: return {};
    case varSmallint: case varInteger: case varInt64: return std::to_string(int_);
    case varBoolean: return int_ ? "True" : "False";
    case varDouble: case varCurrency: return FloatToText(float_);
    case varDate: return DateTimeToText(float_);
    case varString: return text_;
    default: return {};
  }
}

// Moves the text out without a copy. The variant keeps its string type but its text is no longer
// defined, so call this only on a value that is about to be dropped, as TField::AsString does with
// its local.
std::string TVariant::TakeString() {
  if (type_ != varString) return AsString();
  return std::move(text_);
}

// The order of the tests sets the rules: text equals only text, an array only an array and a
// boolean only a boolean, so "1", 1 and true are three different values. What is left is compared
// as numbers.
bool TVariant::operator==(const TVariant& other) const {
  // Two nulls are equal and so are two empties, but null and empty differ from each other.
  if (IsNullOrEmpty() || other.IsNullOrEmpty()) return type_ == other.type_;
  if (type_ == varString || other.type_ == varString) return type_ == other.type_ && text_ == other.text_;
  if (type_ == varArray || other.type_ == varArray) return type_ == other.type_ && items_ == other.items_;
  if (type_ == varBoolean || other.type_ == varBoolean) return type_ == other.type_ && int_ == other.int_;
  const bool intA = type_ == varSmallint || type_ == varInteger || type_ == varInt64;
  const bool intB = other.type_ == varSmallint || other.type_ == varInteger || other.type_ == varInt64;
  // Integers of different widths are compared as 64-bit values, which keeps large ones exact; the
  // double comparison below is for pairs with a float, currency or date in them.
  if (intA && intB) return int_ == other.int_;
  return AsDouble() == other.AsDouble();
}

// ---------------------------------------------------------------------------------------------
// Text forms

std::string FloatToText(double value) { return FormatFloat(value, GetFormatSettings()); }

// Blanks around the number are allowed, and the number is read by the current format settings.
// Failure is only reported, so each caller chooses between an error and "no match".
bool TextToFloat(const std::string& text, double& value) {
  return TryParseFloat(Trim(text), GetFormatSettings(), value);
}

// Returns a whole day number and raises an error for a date that does not exist, such as February
// 30.
double EncodeDate(int year, int month, int day) {
  int32_t serial = 0;
  if (!datetime::TryEncodeDate(year, month, day, serial))
    throw EEngineError("EncodeDate - invalid date " + std::to_string(year) + "-" + std::to_string(month) + "-" +
                       std::to_string(day) + ".");
  return serial;
}

// Unlike EncodeDate this does not raise: a day number that cannot be decoded gives the values of a
// default TDateTimeParts.
void DecodeDate(double dayNumber, int& year, int& month, int& day) {
  datetime::TDateTimeParts parts;
  if (!datetime::TryDecode(dayNumber, parts)) parts = datetime::TDateTimeParts();
  year = parts.year;
  month = parts.month;
  day = parts.day;
}

double EncodeTime(int hour, int minute, int second, int millisecond) {
  double fraction = 0;
  if (!datetime::TryEncodeTime(hour, minute, second, millisecond, fraction))
    throw EEngineError("EncodeTime - invalid time.");
  return fraction;
}

std::string DateToText(double dayNumber) { return FormatDate(dayNumber, GetFormatSettings()); }
std::string TimeToText(double dayNumber) { return FormatTime(dayNumber, GetFormatSettings()); }
std::string DateTimeToText(double dayNumber) { return FormatDateTime(dayNumber, GetFormatSettings()); }

// Reports bad text by returning false. TField::Convert turns that into an error, while
// FieldValueMatches takes it as a key that matches nothing.
bool TextToDateTime(const std::string& text, double& dayNumber) {
  return TryParseDateTime(Trim(text), GetFormatSettings(), dayNumber);
}

// Folding works byte for byte and keeps the length, so names of different lengths can be rejected
// before any byte is compared.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperByte(static_cast<unsigned char>(a[i])) != UpperByte(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Accepts semicolons and commas alike, trims each name and drops empty entries: " Name; ;City,"
// gives "Name" and "City". An empty result therefore means that no field was named.
std::vector<std::string> SplitFieldList(const std::string& list) {
  std::vector<std::string> names;
  std::string current;
  for (char c : list) {
    if (c == ';' || c == ',') {
      std::string t = Trim(current);
      if (!t.empty()) names.push_back(t);
      current.clear();
    } else {
      current += c;
    }
  }
  // The last name has no separator after it, so it is added once the loop ends.
  std::string t = Trim(current);
  if (!t.empty()) names.push_back(t);
  return names;
}

// Memo and FmtMemo are both BLOB and text types, so they satisfy this test and IsTextType as well.
bool IsBlobType(TFieldType t) { return t == ftBlob || t == ftMemo || t == ftGraphic || t == ftFmtMemo; }
bool IsTextType(TFieldType t) { return t == ftString || t == ftWideString || t == ftMemo || t == ftFmtMemo; }
bool IsIntegerType(TFieldType t) {
  return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint;
}
// BCD values are handled as doubles like the other two.
bool IsFloatType(TFieldType t) { return t == ftFloat || t == ftCurrency || t == ftBCD; }
bool IsDateType(TFieldType t) { return t == ftDate || t == ftTime || t == ftDateTime; }

// The names are part of the output of the shell's .schema command, so changing one changes what
// its users read.
const char* FieldTypeName(TFieldType t) {
  switch (t) {
    case ftString: return "String";
    case ftSmallint: return "SmallInt";
    case ftInteger: return "Integer";
    case ftWord: return "Word";
    case ftBoolean: return "Boolean";
    case ftFloat: return "Float";
    case ftCurrency: return "Currency";
    case ftBCD: return "BCD";
    case ftDate: return "Date";
    case ftTime: return "Time";
    case ftDateTime: return "DateTime";
    case ftBytes: return "Bytes";
    case ftVarBytes: return "VarBytes";
    case ftAutoInc: return "AutoInc";
    case ftBlob: return "Blob";
    case ftMemo: return "Memo";
    case ftGraphic: return "Graphic";
    case ftFmtMemo: return "FmtMemo";
    case ftWideString: return "WideString";
    case ftLargeint: return "LargeInt";
    default: return "Unknown";
  }
}

// ---------------------------------------------------------------------------------------------
// TStringList

void TStringList::Add(const std::string& line) {
  lines_.push_back(line);
  Changed();
}

void TStringList::Clear() {
  // Clearing an empty list is no change and does not call OnChange.
  if (lines_.empty()) return;
  lines_.clear();
  Changed();
}

// Every line, the last one included, ends with CR LF. SetText reads this form back to the same
// lines as long as no line contains a line break itself.
std::string TStringList::Text() const {
  std::string text;
  for (const auto& l : lines_) text += l + "\r\n";
  return text;
}

// Takes CR, LF and CR LF as line ends, even mixed: "a\r\n\nb" gives "a", an empty line and "b".
// OnChange is called once at the end, also when the text is the same as before.
void TStringList::SetText(const std::string& text) {
  std::vector<std::string> lines;
  std::string current;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(current);
      current.clear();
      // The LF of a CR LF pair is skipped, or it would add an empty line after each real one.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      current += c;
    }
  }
  // Only text after the last line break makes one more line, so a final break does not add an
  // empty line.
  if (!current.empty()) lines.push_back(current);
  lines_ = std::move(lines);
  Changed();
}

void TStringList::Changed() {
  if (OnChange) OnChange();
}

// ---------------------------------------------------------------------------------------------
// Definitions and parameters

TFieldDef& TFieldDefs::Add(const std::string& name, TFieldType type, int size, bool required) {
  defs_.emplace_back(name, type, size, required);
  // Field numbers count from 1 in the order of definition. The record buffer relies on this: the
  // value of a field is at FieldNo - 1 in Values.
  defs_.back().FieldNo = static_cast<int>(defs_.size());
  return defs_.back();
}

// Ignores case and returns the first match, or -1.
int TFieldDefs::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < defs_.size(); ++i)
    if (SameName(defs_[i].Name, name)) return static_cast<int>(i);
  return -1;
}

// The result points into the list, which keeps ownership; it is null when the name is unknown.
const TFieldDef* TFieldDefs::Find(const std::string& name) const {
  int i = IndexOf(name);
  return i < 0 ? nullptr : &defs_[static_cast<size_t>(i)];
}

TIndexDef& TIndexDefs::Add(const std::string& name, const std::string& fields, TIndexOptions options) {
  TIndexDef def;
  def.Name = name;
  def.Fields = fields;
  def.Options = options;
  defs_.push_back(def);
  return defs_.back();
}

int TIndexDefs::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < defs_.size(); ++i)
    if (SameName(defs_[i].Name, name)) return static_cast<int>(i);
  return -1;
}

const TIndexDef* TIndexDefs::Find(const std::string& name) const {
  int i = IndexOf(name);
  return i < 0 ? nullptr : &defs_[static_cast<size_t>(i)];
}

// Finds the first index whose leading fields are the wanted ones in the same order. With an index
// on "City;Name", "City" and "City;Name" are found, but "Name" is not.
const TIndexDef* TIndexDefs::GetIndexForFields(const std::string& fields, bool caseInsensitive) const {
  const std::vector<std::string> wanted = SplitFieldList(fields);
  if (wanted.empty()) return nullptr;
  for (const auto& def : defs_) {
    const std::vector<std::string> have = SplitFieldList(def.Fields);
    // Besides ruling out indexes that are too short, this keeps have[i] within range below.
    if (have.size() < wanted.size()) continue;
    bool same = true;
    for (size_t i = 0; i < wanted.size() && same; ++i) same = SameName(have[i], wanted[i]);
    if (!same) continue;
    // The case rule must be equal, not just compatible, since an index with the other rule orders
    // its keys differently.
    if (((def.Options & ixCaseInsensitive) != 0) != caseInsensitive) continue;
    return &def;
  }
  return nullptr;
}

// Bound records that a value was assigned, which a NULL value alone could not tell.
void TParam::SetValue(const TVariant& value) {
  value_ = value;
  Bound = true;
}

// Sets the value to NULL and leaves Bound as it was.
void TParam::Clear() {
  value_ = TVariant::Null();
}

// Appends without looking for the same name; FindParam returns the first match, so a later
// duplicate is not reached by name.
TParam& TParams::CreateParam(TFieldType type, const std::string& name, TParamType paramType) {
  TParam p;
  p.Name = name;
  p.DataType = type;
  p.ParamType = paramType;
  params_.push_back(p);
  return params_.back();
}

TParam* TParams::FindParam(const std::string& name) {
  for (auto& p : params_)
    if (SameName(p.Name, name)) return &p;
  return nullptr;
}

TParam& TParams::ParamByName(const std::string& name) {
  if (TParam* p = FindParam(name)) return *p;
  throw EDatabaseError("Parameter '" + name + "' not found");
}

// Rebuilds the parameter list from the ":name" markers in the text, each name once and in the
// order of first appearance: "a = :x AND b = :y OR c = :x" gives x and y. Parameters that were
// there before keep their settings, so a change of the SQL text does not lose values already
// assigned.
void TParams::ParseSQL(const std::string& text) {
  std::vector<TParam> old = std::move(params_);
  params_.clear();
  // Bytes from 0x80 up count as name characters, so accented letters may occur in names. The
  // argument is unsigned because isalnum is undefined for negative values.
  auto isNameChar = [](unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; };
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\'' || c == '"') {
      char q = c;
      ++i;
      while (i < text.size() && text[i] != q) ++i;
      // Steps over the closing quote. A doubled quote inside a literal simply starts the next
      // quoted part, and an unclosed literal takes the rest of the text.
      ++i;
      continue;
    }
    if (c == ':') {
      if (i + 1 < text.size() && text[i + 1] == ':') {
        // A double colon is no parameter marker; both characters are passed over, so the second
        // cannot start a name.
        i += 2;
        continue;
      }
      size_t b = i + 1, e = b;
      while (e < text.size() && isNameChar(static_cast<unsigned char>(text[e]))) ++e;
      if (e > b) {
        std::string name = text.substr(b, e - b);
        if (!FindParam(name)) {
          TParam p;
          p.Name = name;
          // Copies the earlier parameter whole, with its value, type and spelling of the name.
          for (const auto& o : old)
            if (SameName(o.Name, name)) p = o;
          params_.push_back(p);
        }
      }
      // Continues after the name. For a colon with no name behind it, e is the next character, so
      // the loop still advances.
      i = e;
      continue;
    }
    ++i;
  }
}

// ---------------------------------------------------------------------------------------------
// BLOB streams

std::string TBlobStream::ReadAll() {
  // Reading starts at the beginning whatever the position was, and the position stays where the
  // read ended.
  Seek(0, FromBeginning);
  std::string bytes(static_cast<size_t>(Size()), '\0');
  int64_t n = Read(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Read may deliver fewer bytes than Size announced; the text is cut to what arrived.
  bytes.resize(static_cast<size_t>(n));
  return bytes;
}

void TBlobStream::WriteAll(const std::string& bytes) {
  // Truncating first keeps the tail of a longer old value from surviving behind the new bytes.
  SetSize(0);
  Seek(0, FromBeginning);
  Write(bytes.data(), static_cast<int64_t>(bytes.size()));
}

// The stream works on its own copy of the value; the field sees changes only at Commit. In bmWrite
// mode the copy starts empty and already counts as changed, so a stream that is opened and freed
// without a write still replaces the old value.
TMemoryBlobStream::TMemoryBlobStream(TField* field, TBlobStreamMode mode) : field_(field), mode_(mode) {
  if (mode_ == bmWrite) {
    dirty_ = true;  // opening for writing replaces the value
  } else {
    data_ = field_->AsString();
  }
}

// Freeing the stream stores what was written. An error cannot leave a destructor and is dropped
// here, so a caller that must know whether the value was stored calls Commit itself first.
TMemoryBlobStream::~TMemoryBlobStream() {
  try {
    Commit();
  } catch (...) {
    // The dataset left its edit state before the stream was freed; nothing can be written then.
  }
}

// Returns fewer bytes than asked for near the end, and 0 at or beyond it.
int64_t TMemoryBlobStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || position_ >= Size()) return 0;
  int64_t n = std::min(count, Size() - position_);
  std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TMemoryBlobStream::Write(const void* buffer, int64_t count) {
  if (mode_ == bmRead) throw EEngineError("TMemoryBlobStream.Write - stream is opened for reading only.");
  if (count <= 0) return 0;
  // Seek may have moved past the end; growing fills the gap with zero bytes. With 3 bytes stored
  // and the position at 5, writing 2 bytes gives a size of 7 with zeros at offsets 3 and 4.
  if (position_ + count > Size()) data_.resize(static_cast<size_t>(position_ + count));
  std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
  position_ += count;
  dirty_ = true;
  return count;
}

// A position before the start becomes 0, while one past the end is kept for a later Write. With 10
// bytes stored, an offset of -4 from the end gives 6.
int64_t TMemoryBlobStream::Seek(int64_t offset, Origin origin) {
  int64_t base = origin == FromBeginning ? 0 : origin == FromCurrent ? position_ : Size();
  position_ = std::max<int64_t>(0, base + offset);
  return position_;
}

void TMemoryBlobStream::SetSize(int64_t size) {
  if (mode_ == bmRead) throw EEngineError("TMemoryBlobStream.SetSize - stream is opened for reading only.");
  data_.resize(static_cast<size_t>(std::max<int64_t>(0, size)));
  // After a cut the position may not stay beyond the new end.
  position_ = std::min(position_, Size());
  dirty_ = true;
}

void TMemoryBlobStream::Commit() {
  if (!dirty_ || mode_ == bmRead) return;
  // Cleared before the field is set: if that raises, for example because the dataset is no longer
  // in an edit state, the destructor does not try the same write again.
  dirty_ = false;
  field_->SetAsString(data_);
}

// ---------------------------------------------------------------------------------------------
// Fields

TField::TField(TDataSet* dataSet, const TFieldDef& def)
    : dataSet_(dataSet),
      name_(def.Name),
      type_(def.DataType),
      size_(def.Size),
      fieldNo_(def.FieldNo),
      required_(def.Required) {}

bool TField::IsIndexField() const { return dataSet_ && dataSet_->GetIsIndexField(this); }

bool TField::IsNull() const { return dataSet_->FieldIsNull(this); }

// A field counts as null when there is no current record, when the record has no slot for it, or
// when its value is null or empty.
bool TDataSet::FieldIsNull(const TField* field) const {
  TVariant v;
  return !GetFieldData(field, v) || v.IsNullOrEmpty();
}

void TField::Clear() { SetValue(TVariant::Null()); }

// Folds "no value" and "empty" into Null, so the typed readers below have to test only IsNull.
TVariant TField::Value() const {
  TVariant v;
  if (!dataSet_->GetFieldData(this, v) || v.IsNullOrEmpty()) return TVariant::Null();
  return v;
}

// The conversion comes first, so a value that does not fit the field type raises before the record
// is touched.
void TField::SetValue(const TVariant& value) { dataSet_->SetFieldData(this, Convert(value)); }

// Turns any value into the form that is stored for the field's type: integers as integers, dates
// with the date tag, and types without a case of their own as text. Text input is parsed strictly
// and named in the error; other input goes through the variant conversions.
TVariant TField::Convert(const TVariant& value) const {
  if (value.IsNullOrEmpty()) return TVariant::Null();
  // An empty text clears a field of any type.
  if (value.IsText() && !IsTextType(type_) && !IsBlobType(type_) && Trim(value.AsString()).empty())
    return TVariant::Null();
  // Builds the error and leaves the throw to the caller, which keeps control flow visible in each
  // branch.
  auto invalid = [&](const char* what) -> EDatabaseError {
    return EDatabaseError("'" + value.AsString() + "' is not a valid " + what + " value");
  };
  if (IsIntegerType(type_)) {
    if (value.IsText()) {
      int64_t v;
      // Text must be a whole integer, so "2.5" is refused, although the number 2.5 is accepted
      // below and rounds to 3.
      if (!ParseInt64(value.AsString(), v)) throw invalid("integer");
      return TVariant(v);
    }
    return TVariant(value.AsInt64());
  }
  if (IsFloatType(type_)) {
    double d;
    if (value.IsText()) {
      if (!TextToFloat(value.AsString(), d)) throw invalid("floating point");
    } else {
      d = value.AsDouble();
    }
    // The currency tag is kept because FieldValueMatches and the variant's own conversions look at
    // the type code.
    return type_ == ftCurrency ? TVariant::Currency(d) : TVariant(d);
  }
  if (IsDateType(type_)) {
    double d;
    if (value.IsText()) {
      if (!TextToDateTime(value.AsString(), d)) throw EDatabaseError("'" + value.AsString() + "' is not a valid date and time");
    } else {
      d = value.AsDouble();
    }
    return TVariant::Date(d);
  }
  if (type_ == ftBoolean) {
    if (value.IsText()) {
      std::string u = Upper(Trim(value.AsString()));
      // Only these words are valid for a boolean field. "2" is refused here, while the number 2
      // becomes true through AsBoolean.
      if (u == "TRUE" || u == "T" || u == "YES" || u == "1") return TVariant(true);
      if (u == "FALSE" || u == "F" || u == "NO" || u == "0") return TVariant(false);
      throw invalid("boolean");
    }
    return TVariant(value.AsBoolean());
  }
  // The length is not checked here; SetFieldData cuts text that is longer than the field.
  return TVariant(value.AsString());
}

// The form follows the field type and not the variant: date and time fields both hold a day
// number, and only the type tells which part to show.
std::string TField::AsString() const {
  TVariant v = Value();
  if (v.IsNull()) return {};
  switch (type_) {
    case ftDate: return DateToText(v.AsDouble());
    case ftTime: return TimeToText(v.AsDouble());
    case ftDateTime: return DateTimeToText(v.AsDouble());
    case ftBoolean: return v.AsBoolean() ? "True" : "False";
    default: return v.TakeString();
  }
}

void TField::SetAsString(const std::string& value) { SetValue(TVariant(value)); }

// Narrows the 64-bit result, so read a field that may hold larger values with AsLargeInt.
int32_t TField::AsInteger() const { return static_cast<int32_t>(AsLargeInt()); }
void TField::SetAsInteger(int32_t value) { SetValue(TVariant(value)); }

int64_t TField::AsLargeInt() const {
  TVariant v = Value();
  if (v.IsNull()) return 0;
  if (v.IsText()) {
    int64_t i;
    if (!ParseInt64(v.AsString(), i)) throw EDatabaseError("'" + v.AsString() + "' is not a valid integer value");
    return i;
  }
  // A date gives its day, without the time of day: 45000.75 reads as 45000, where AsInt64 would
  // round it up to 45001.
  if (IsDateType(type_)) return static_cast<int64_t>(std::floor(v.AsDouble()));
  return v.AsInt64();
}
void TField::SetAsLargeInt(int64_t value) { SetValue(TVariant(value)); }

double TField::AsFloat() const {
  TVariant v = Value();
  if (v.IsNull()) return 0;
  if (v.IsText()) {
    double d;
    if (!TextToFloat(v.AsString(), d)) throw EDatabaseError("'" + v.AsString() + "' is not a valid floating point value");
    return d;
  }
  return v.AsDouble();
}
void TField::SetAsFloat(double value) { SetValue(TVariant(value)); }

// Null reads as 0, which is also a valid day number; use IsNull to tell them apart.
double TField::AsDateTime() const {
  TVariant v = Value();
  if (v.IsNull()) return 0;
  if (v.IsText()) {
    double d;
    if (!TextToDateTime(v.AsString(), d)) throw EDatabaseError("'" + v.AsString() + "' is not a valid date and time");
    return d;
  }
  return v.AsDouble();
}
void TField::SetAsDateTime(double value) { SetValue(TVariant::Date(value)); }

bool TField::AsBoolean() const {
  TVariant v = Value();
  if (v.IsNull()) return false;
  return v.AsBoolean();
}
void TField::SetAsBoolean(bool value) { SetValue(TVariant(value)); }

// Reads the whole value to measure it, so the cost grows with the size of the BLOB.
int64_t TBlobField::BlobSize() const { return static_cast<int64_t>(AsString().size()); }

void TBlobField::LoadFromFile(const std::string& path) {
  if (!platform::FileExists(path)) throw EEngineError("TBlobField.LoadFromFile - cannot open file \"" + path + "\".");
  // A BLOB value lives in one table file, which holds at most 2 GiB: a larger file is refused
  // before it is read.
  if (platform::FileSize(path) > tblformat::kMaxFileSize)
    throw EEngineError("TBlobField.LoadFromFile - file \"" + path + "\" is larger than a BLOB can hold (" +
                       std::to_string(tblformat::kMaxFileSize) + " bytes).");
  std::string bytes;
  if (!platform::ReadFileBytes(path, bytes))
    throw EEngineError("TBlobField.LoadFromFile - cannot read file \"" + path + "\".");
  // Goes the normal way of a field assignment, so the dataset must be in an edit state.
  SetAsString(bytes);
}

void TBlobField::SaveToFile(const std::string& path) const {
  // The value is read before the file is touched, so an error while reading it leaves an existing
  // file as it was.
  const std::string bytes = AsString();
  if (platform::DirectoryExists(path))
    throw EEngineError("TBlobField.SaveToFile - cannot create file \"" + path + "\".");
  int error = 0;
  if (!platform::WriteFileBytes(path, bytes, &error)) {
    // After a failed write, whether the file exists tells the two errors apart: without it,
    // creation failed; with it, the writing did.
    if (!platform::FileExists(path)) throw EEngineError("TBlobField.SaveToFile - cannot create file \"" + path + "\".");
    throw EEngineError("TBlobField.SaveToFile - cannot write file \"" + path + "\".");
  }
}

// Raises for an index out of range instead of returning null. The list keeps ownership of the
// field.
TField* TFields::operator[](int i) const {
  if (i < 0 || i >= Count()) throw EDatabaseError("List index out of bounds (" + std::to_string(i) + ")");
  return fields_[static_cast<size_t>(i)].get();
}

TField* TFields::FindField(const std::string& name) const {
  for (const auto& f : fields_)
    if (SameName(f->FieldName(), name)) return f.get();
  return nullptr;
}

TField* TFields::FieldByName(const std::string& name) const {
  if (TField* f = FindField(name)) return f;
  std::string text = "Field '" + name + "' not found";
  // The dataset's name goes in front when there is one, so the message tells which of several
  // datasets lacks the field.
  if (dataSet_ && !dataSet_->Name().empty()) text = dataSet_->Name() + ": " + text;
  throw EDatabaseError(text);
}

// The number is the place in the table's definitions. It differs from the index in this list when
// fields were added by hand in another order or only in part.
TField* TFields::FieldByNumber(int fieldNo) const {
  for (const auto& f : fields_)
    if (f->FieldNo() == fieldNo) return f.get();
  return nullptr;
}

int TFields::IndexOf(const TField* field) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i].get() == field) return static_cast<int>(i);
  return -1;
}

// ---------------------------------------------------------------------------------------------
// TDataSet

TDataSet::TDataSet() { fields_.dataSet_ = this; }

TDataSet::~TDataSet() {
  // Concrete datasets close themselves in their destructors; here only the sources let go.
  std::vector<TDataSource*> sources = dataSources_;
  // SetDataSet removes the source from dataSources_, so the loop has to run over a copy.
  for (TDataSource* s : sources) s->SetDataSet(nullptr);
}

// Setting the same state again does nothing and keeps modified_. A real change starts with
// modified_ false and tells the sources after the new state is in place, so they read the new one.
void TDataSet::SetState(TDataSetState value) {
  if (state_ == value) return;
  state_ = value;
  modified_ = false;
  DataEvent(deUpdateState);
}

void TDataSet::CheckActive() const {
  if (!Active()) throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

void TDataSet::CheckInactive() const {
  if (state_ != dsInactive) throw EDatabaseError("Cannot perform this operation on an open dataset");
}

// Adds a persistent field. Once there is one, opening no longer creates fields from the
// definitions but binds the existing ones to them by name, and they survive a close.
TField& TDataSet::AddField(const TFieldDef& def) {
  CheckInactive();
  if (fields_.FindField(def.Name)) throw EDatabaseError("Duplicate field name '" + def.Name + "'");
  std::unique_ptr<TField> f;
  if (IsBlobType(def.DataType)) {
    f = std::make_unique<TBlobField>(this, def);
  } else {
    f = std::make_unique<TField>(this, def);
  }
  f->index_ = fields_.Count();
  fields_.fields_.push_back(std::move(f));
  return *fields_.fields_.back();
}

std::vector<std::string> TDataSet::FieldNames() const {
  std::vector<std::string> names;
  for (int i = 0; i < fields_.Count(); ++i) names.push_back(fields_[i]->FieldName());
  return names;
}

// Makes one field per definition, in the same order, for a dataset that was given no fields of its
// own.
void TDataSet::CreateFields() {
  for (int i = 0; i < fieldDefs_.Count(); ++i) {
    const TFieldDef& def = fieldDefs_[i];
    std::unique_ptr<TField> f;
    if (IsBlobType(def.DataType)) {
      f = std::make_unique<TBlobField>(this, def);
    } else {
      f = std::make_unique<TField>(this, def);
    }
    f->index_ = fields_.Count();
    fields_.fields_.push_back(std::move(f));
  }
}

void TDataSet::BindFields() {
  // Persistent fields take their numbers from the definitions of the opened table.
  for (auto& f : fields_.fields_) {
    const TFieldDef* def = fieldDefs_.Find(f->FieldName());
    // Raised while the dataset is opening, so SetActive undoes the whole open.
    if (!def) throw EDatabaseError((name_.empty() ? "" : name_ + ": ") + "Field '" + f->FieldName() + "' not found");
    f->fieldNo_ = def->FieldNo;
    f->type_ = def->DataType;
    f->size_ = def->Size;
  }
}

void TDataSet::DestroyFields() { fields_.fields_.clear(); }

void TDataSet::ClearBuffers() {
  buffer_ = TRecordBuffer();
  hasRecord_ = false;
  // Both flags true is the mark of a dataset with no record to stand on.
  eof_ = bof_ = true;
}

// Opening runs in a fixed order: cursor, definitions, fields, first record, and only then the
// layout event and AfterOpen. Closing tells the sources first and takes the cursor, fields and
// buffers down after that. Asking for the state that already holds does nothing.
void TDataSet::SetActive(bool value) {
  TOperationScope scope(this);
  if (value) {
    if (state_ != dsInactive) return;
    if (BeforeOpen) BeforeOpen(*this);
    // Set directly and not through SetState, so no event goes out while the fields are incomplete.
    // TDataSource::State reports dsOpening as inactive for the same reason.
    state_ = dsOpening;
    // Remembers who made the fields: those created here are destroyed at close, while persistent
    // ones stay.
    defaultFields_ = fields_.Count() == 0;
    try {
      InternalOpen();
      // The definitions come after InternalOpen and before the fields, which are created from them
      // or bound to them.
      InternalInitFieldDefs();
      if (defaultFields_) {
        CreateFields();
      } else {
        BindFields();
      }
      DoAfterOpenFields();
    } catch (...) {
      // Undoes a failed open. The cursor is closed only if it was reached, and an error from
      // closing it is swallowed so that the caller gets the one that made the open fail.
      state_ = dsInactive;
      try {
        if (IsCursorOpen()) InternalClose();
      } catch (...) {
      }
      if (defaultFields_) DestroyFields();
      ClearBuffers();
      throw;
    }
    state_ = dsInactive;
    SetState(dsBrowse);
    ClearBuffers();
    InternalFirst();
    TRecordBuffer tmp;
    // InternalFirst leaves the cursor before the first record, so gmNext fetches the first. If
    // there is none, the cleared buffers already describe an empty dataset.
    if (GetRecord(tmp, gmNext, false) == grOK) {
      buffer_ = std::move(tmp);
      hasRecord_ = true;
      eof_ = false;
    }
    bof_ = true;
    // The state event above went out before a record was loaded; this one makes links bind again
    // now that the fields have values.
    DataEvent(deLayoutChange);
    if (AfterOpen) AfterOpen(*this);
    if (hasRecord_) DoAfterScroll();
  } else {
    if (state_ == dsInactive) return;
    if (BeforeClose) BeforeClose(*this);
    // Sources and links learn of the close while the cursor and the field objects still exist, so
    // they can drop their references to them.
    SetState(dsInactive);
    InternalClose();
    if (defaultFields_) DestroyFields();
    defaultFields_ = false;
    ClearBuffers();
    modified_ = false;
    if (AfterClose) AfterClose(*this);
  }
}

// A closed dataset counts as empty. One that is inserting does not, even if its table has no
// records yet.
bool TDataSet::IsEmpty() {
  if (!Active()) return true;
  return !hasRecord_ && state_ != dsInsert;
}

void TDataSet::DoBeforeScroll() {
  if (BeforeScroll) BeforeScroll(*this);
}

void TDataSet::DoAfterScroll() {
  if (AfterScroll) AfterScroll(*this);
}

void TDataSet::First() {
  TOperationScope scope(this);
  // Settles a pending edit first, by Post or Cancel, so moving away never drops a changed record
  // silently.
  CheckBrowseMode();
  DoBeforeScroll();
  InternalFirst();
  TRecordBuffer tmp;
  hasRecord_ = GetRecord(tmp, gmNext, true) == grOK;
  buffer_ = hasRecord_ ? std::move(tmp) : TRecordBuffer();
  bof_ = true;
  // With a record only bof_ is true; without one both flags are.
  eof_ = !hasRecord_;
  DataEvent(deDataSetChange);
  DoAfterScroll();
}

void TDataSet::Last() {
  TOperationScope scope(this);
  CheckBrowseMode();
  DoBeforeScroll();
  // Mirror of First: the cursor goes behind the last record and gmPrior fetches it.
  InternalLast();
  TRecordBuffer tmp;
  hasRecord_ = GetRecord(tmp, gmPrior, true) == grOK;
  buffer_ = hasRecord_ ? std::move(tmp) : TRecordBuffer();
  eof_ = true;
  bof_ = !hasRecord_;
  DataEvent(deDataSetChange);
  DoAfterScroll();
}

void TDataSet::Next() { MoveBy(1); }
void TDataSet::Prior() { MoveBy(-1); }

// Moves up to distance records and returns the signed number really moved. On record 2 of 5,
// MoveBy(10) stops at record 5, sets eof_ and returns 3; MoveBy(-10) returns -1. BeforeScroll and
// AfterScroll run even when nothing moved.
int TDataSet::MoveBy(int distance) {
  TOperationScope scope(this);
  CheckBrowseMode();
  int moved = 0;
  DoBeforeScroll();
  if (hasRecord_ && ((distance > 0 && !eof_) || (distance < 0 && !bof_))) {
    const TGetMode mode = distance > 0 ? gmNext : gmPrior;
    const int step = distance > 0 ? 1 : -1;
    while (distance != 0) {
      // Each step works on a copy, so a failed fetch leaves the last good record current.
      TRecordBuffer tmp = buffer_;
      if (GetRecord(tmp, mode, false) != grOK) {
        if (step > 0) {
          // The flag is set only by a step that finds nothing. Arriving on the last record leaves
          // eof_ false, which lets a loop "until eof" still handle that record.
          eof_ = true;
        } else {
          bof_ = true;
        }
        break;
      }
      buffer_ = std::move(tmp);
      if (step > 0) {
        bof_ = false;
      } else {
        eof_ = false;
      }
      moved += step;
      // step has the sign of distance, so this brings it closer to 0 in both directions.
      distance -= step;
    }
    // The receivers get a pointer to the local count, valid only during this call.
    if (moved != 0) DataEvent(deDataSetScroll, &moved);
  }
  DoAfterScroll();
  return moved;
}

// Runs fn with another record and state in place and puts everything back afterwards, also when fn
// raises. The state is assigned directly, so sources and links notice nothing. The record passed
// in must not be buffer_ itself, whose content is moved away before the record is copied.
void TDataSet::WithTemporaryRecord(TDataSetState state, const TRecordBuffer& record, const std::function<void()>& fn) {
  const TDataSetState oldState = state_;
  TRecordBuffer oldBuffer = std::move(buffer_);
  const bool oldHas = hasRecord_;
  const bool oldModified = modified_;
  state_ = state;
  buffer_ = record;
  hasRecord_ = true;
  auto restore = [&] {
    state_ = oldState;
    buffer_ = std::move(oldBuffer);
    hasRecord_ = oldHas;
    modified_ = oldModified;
  };
  try {
    fn();
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// Puts a key buffer in the place of the current record, so that ordinary field assignments fill
// the key. The record is kept in the same two members that Edit and BeginInsertAppend use, so the
// dataset must not be in an edit state.
void TDataSet::BeginKeyState(const TRecordBuffer& key) {
  savedBuffer_ = buffer_;
  savedHasRecord_ = hasRecord_;
  buffer_ = key;
  hasRecord_ = true;
  SetState(dsSetKey);
}

// Gives back the filled key and restores the record that was current. Cancel ignores the result
// and so discards the key.
TRecordBuffer TDataSet::EndKeyState() {
  TRecordBuffer key = std::move(buffer_);
  buffer_ = savedBuffer_;
  hasRecord_ = savedHasRecord_;
  SetState(dsBrowse);
  return key;
}

// The underlying cursor may stand elsewhere than the record in buffer_; this brings it back. A new
// record has no bookmark yet and is skipped.
void TDataSet::UpdateCursorPos() {
  if (hasRecord_ && buffer_.HasBookmark) InternalSetToRecord(buffer_);
}

// Loads the record at the cursor, or else the next, or else the one before. After a delete this
// shows the following record, or the new last one if the last was deleted. The cursor must be
// positioned beforehand.
void TDataSet::ResyncBuffer() {
  TRecordBuffer tmp;
  if (GetRecord(tmp, gmCurrent, false) == grOK) {
    buffer_ = std::move(tmp);
    hasRecord_ = true;
    eof_ = bof_ = false;
    return;
  }
  TRecordBuffer next;
  if (GetRecord(next, gmNext, false) == grOK) {
    buffer_ = std::move(next);
    hasRecord_ = true;
    eof_ = bof_ = false;
    return;
  }
  TRecordBuffer prior;
  if (GetRecord(prior, gmPrior, false) == grOK) {
    buffer_ = std::move(prior);
    hasRecord_ = true;
    eof_ = bof_ = false;
    return;
  }
  // No record is left in either direction.
  ClearBuffers();
}

void TDataSet::Resync() {
  TOperationScope scope(this);
  CheckActive();
  UpdateCursorPos();
  ResyncBuffer();
  DataEvent(deDataSetChange);
}

// Expects the dataset to be browsing already; SetRecNo and Locate make sure of that.
void TDataSet::GotoRecNo(int recNo) {
  DoBeforeScroll();
  DoSetRecNo(recNo);
  ResyncBuffer();
  DataEvent(deDataSetChange);
  DoAfterScroll();
}

// Record numbers start at 1. A number outside the range, or that of the current record, is ignored
// without an error or a scroll event.
void TDataSet::SetRecNo(int value) {
  TOperationScope scope(this);
  CheckBrowseMode();
  // Bounded by the visible records, not by the table.
  if (value < 1 || value > GetRecordCount() || value == GetRecNo()) return;
  GotoRecNo(value);
}

void TDataSet::Refresh() {
  TOperationScope scope(this);
  CheckBrowseMode();
  if (BeforeRefresh) BeforeRefresh(*this);
  // The cursor is put on the current record before the refresh, so that ResyncBuffer finds it
  // again, or a neighbour if it is gone.
  UpdateCursorPos();
  InternalRefresh();
  ResyncBuffer();
  DataEvent(deDataSetChange);
  if (AfterRefresh) AfterRefresh(*this);
}

// Runs op until it succeeds or the handler gives up. Without a handler, or when the handler sets
// anything other than daRetry, the original exception goes on with its own type.
template <typename Op>
void TDataSet::CheckOperation(Op op, const TDataSetErrorEvent& onError) {
  for (;;) {
    try {
      op();
      return;
    } catch (const std::exception& e) {
      TDataAction action = daFail;
      if (onError) onError(*this, e, action);
      if (action == daRetry) continue;
      throw;
    }
  }
}

// Does nothing if an edit is already under way, and turns into Insert when there is no record to
// edit.
void TDataSet::Edit() {
  TOperationScope scope(this);
  if (IsEditState(state_)) return;
  if (!hasRecord_) {
    Insert();
    return;
  }
  CheckBrowseMode();
  if (!GetCanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
  if (BeforeEdit) BeforeEdit(*this);
  UpdateCursorPos();
  // Comes before the state change: if it fails, the dataset is still browsing and nothing has to
  // be undone.
  CheckOperation([this] { InternalEdit(); }, OnEditError);
  // Saved after InternalEdit, so if that brings a newer version of the record into buffer_, Cancel
  // goes back to the newer one.
  savedBuffer_ = buffer_;
  savedHasRecord_ = hasRecord_;
  SetState(dsEdit);
  DataEvent(deRecordChange);
  if (AfterEdit) AfterEdit(*this);
}

void TDataSet::Insert() { BeginInsertAppend(false); }
void TDataSet::Append() { BeginInsertAppend(true); }

// Insert and Append differ only in where the cursor stands when InternalInsert is called: at the
// current record or at the end.
void TDataSet::BeginInsertAppend(bool append) {
  TOperationScope scope(this);
  CheckBrowseMode();
  if (!GetCanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
  if (BeforeInsert) BeforeInsert(*this);
  // What Cancel returns to, including the case that there was no record.
  savedBuffer_ = buffer_;
  savedHasRecord_ = hasRecord_;
  if (append) {
    InternalLast();
  } else {
    UpdateCursorPos();
  }
  TRecordBuffer fresh;
  InternalInitRecord(fresh);
  buffer_ = std::move(fresh);
  hasRecord_ = true;
  eof_ = bof_ = false;
  InternalInsert();
  // The state changes before OnNewRecord runs, because the handler can assign defaults to fields
  // only in an insert state.
  SetState(dsInsert);
  try {
    DoOnNewRecord();
  } catch (...) {
    // A failing handler ends the insert: the earlier record comes back and its place in the cursor
    // is restored before the error goes on.
    buffer_ = savedBuffer_;
    hasRecord_ = savedHasRecord_;
    UpdateCursorPos();
    SetState(dsBrowse);
    if (hasRecord_) ResyncBuffer();
    throw;
  }
  // Defaults set by OnNewRecord do not count as changes. If the user adds nothing, CheckBrowseMode
  // cancels the new record instead of posting it.
  modified_ = false;
  DataEvent(deDataSetChange);
  if (AfterInsert) AfterInsert(*this);
}

void TDataSet::DoOnNewRecord() {
  if (OnNewRecord) OnNewRecord(*this);
}

// A new record has all fields NULL and no bookmark, which is how UpdateCursorPos and GetBookmark
// know that it has no place in the table.
void TDataSet::InternalInitRecord(TRecordBuffer& buffer) {
  buffer.Values.assign(static_cast<size_t>(fieldDefs_.Count()), TVariant::Null());
  buffer.HasBookmark = false;
  buffer.Bookmark = 0;
  buffer.BookmarkFlag = bfInserted;
}

// Asks the links to write values still held in controls into the fields, through
// TDataLink::UpdateRecord.
void TDataSet::UpdateRecord() {
  if (!IsEditState(state_) && state_ != dsSetKey) throw EDatabaseError("Dataset not in edit or insert mode");
  DataEvent(deUpdateRecord);
}

// Stores the pending record. In key state it ends the key entry instead, while browsing it does
// nothing, and on a closed dataset it raises.
void TDataSet::Post() {
  TOperationScope scope(this);
  if (state_ == dsSetKey) {
    KeyStatePosted();
    // KeyStatePosted may have ended the key state already; ending it twice would replace the
    // buffer again.
    if (state_ == dsSetKey) EndKeyState();
    return;
  }
  if (!IsEditState(state_)) {
    CheckActive();
    return;
  }
  // Controls deliver their values first and detail datasets settle their own edits next, so
  // BeforePost and InternalPost see the final record.
  UpdateRecord();
  DataEvent(deCheckBrowseMode);
  if (BeforePost) BeforePost(*this);
  // If this raises, the dataset stays in its edit state with the buffer intact, and the user can
  // correct the values and post again.
  CheckOperation([this] { InternalPost(); }, OnPostError);
  SetState(dsBrowse);
  // The record is read again from the cursor. If it is no longer visible there, a neighbour
  // becomes current.
  ResyncBuffer();
  DataEvent(deDataSetChange);
  if (AfterPost) AfterPost(*this);
}

void TDataSet::Cancel() {
  TOperationScope scope(this);
  if (state_ == dsSetKey) {
    EndKeyState();
    return;
  }
  if (!IsEditState(state_)) return;
  DataEvent(deCheckBrowseMode);
  if (BeforeCancel) BeforeCancel(*this);
  // Runs while the dataset is still in the edit state and buffer_ still holds the edited record;
  // the saved one comes back after it.
  InternalCancel();
  buffer_ = savedBuffer_;
  hasRecord_ = savedHasRecord_;
  SetState(dsBrowse);
  if (hasRecord_) {
    UpdateCursorPos();
    ResyncBuffer();
  } else {
    // The insert began on an empty dataset, so there is no record to return to.
    ClearBuffers();
  }
  DataEvent(deDataSetChange);
  if (AfterCancel) AfterCancel(*this);
}

// Removes the current record. During an insert there is nothing stored yet, so the insert is
// cancelled instead. Changes typed into an existing record are dropped with it and not posted.
void TDataSet::Delete() {
  TOperationScope scope(this);
  CheckActive();
  if (state_ == dsInsert) {
    Cancel();
    return;
  }
  if (!hasRecord_) throw EDatabaseError("Cannot perform this operation on an empty dataset");
  if (!GetCanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
  DataEvent(deCheckBrowseMode);
  if (BeforeDelete) BeforeDelete(*this);
  DoBeforeScroll();
  UpdateCursorPos();
  CheckOperation([this] { InternalDelete(); }, OnDeleteError);
  SetState(dsBrowse);
  ResyncBuffer();
  DataEvent(deDataSetChange);
  if (AfterDelete) AfterDelete(*this);
  DoAfterScroll();
}

// Brings the dataset to browsing before it moves or changes: a changed record is posted, an
// unchanged edit or insert is cancelled. Since posting can fail, callers must run this before they
// alter anything themselves.
void TDataSet::CheckBrowseMode() {
  TOperationScope scope(this);
  CheckActive();
  DataEvent(deCheckBrowseMode);
  if (IsEditState(state_)) {
    // Must come before the test of modified_, because a control that hands over its value now is
    // what may set it.
    UpdateRecord();
    if (modified_) {
      Post();
    } else {
      Cancel();
    }
  } else if (state_ == dsSetKey) {
    Post();
  }
}

// Assigns values to fields by position; values beyond the last field are ignored. An empty variant
// leaves the field as OnNewRecord set it, while a Null one clears it. If an assignment or the post
// raises, the insert is still pending.
void TDataSet::InsertRecord(const std::vector<TVariant>& values) {
  Insert();
  for (size_t i = 0; i < values.size() && static_cast<int>(i) < fields_.Count(); ++i)
    if (!values[i].IsEmpty()) fields_[static_cast<int>(i)]->SetValue(values[i]);
  Post();
}

void TDataSet::AppendRecord(const std::vector<TVariant>& values) {
  Append();
  for (size_t i = 0; i < values.size() && static_cast<int>(i) < fields_.Count(); ++i)
    if (!values[i].IsEmpty()) fields_[static_cast<int>(i)]->SetValue(values[i]);
  Post();
}

// Raises for the first required data field without a value. Read-only fields are passed over
// because SetFieldData would refuse a value for them.
void TDataSet::CheckRequiredFields() {
  for (int i = 0; i < fields_.Count(); ++i) {
    TField* f = fields_[i];
    if (f->Required() && !f->ReadOnly() && f->FieldKind() == fkData && f->IsNull())
      throw EDatabaseError("Field '" + f->FieldName() + "' must have a value");
  }
}

bool TDataSet::GetFieldData(const TField* field, TVariant& value) const {
  if (!hasRecord_) return false;
  const int idx = field->FieldNo() - 1;
  // A record with fewer slots than the field's number is read as having no value there.
  if (idx < 0 || idx >= static_cast<int>(buffer_.Values.size())) return false;
  value = buffer_.Values[static_cast<size_t>(idx)];
  return !value.IsNullOrEmpty();
}

// Writes into the buffer only; the table changes at Post. The states listed are those in which
// buffer_ is meant to be filled.
void TDataSet::SetFieldData(TField* field, const TVariant& value) {
  switch (state_) {
    case dsEdit: case dsInsert: case dsSetKey: case dsCalcFields: case dsFilter: case dsNewValue:
    case dsInternalCalc:
      break;
    default:
      throw EDatabaseError("Dataset not in edit or insert mode");
  }
  // In key state a read-only field may be set, since the value is a search key and not new data.
  if (field->ReadOnly() && state_ != dsSetKey)
    throw EDatabaseError("Field '" + field->FieldName() + "' cannot be modified");
  const int idx = field->FieldNo() - 1;
  if (idx < 0) throw EDatabaseError("Field '" + field->FieldName() + "' has no data in the record");
  // Slots added between the old end and this field become NULL.
  if (idx >= static_cast<int>(buffer_.Values.size())) buffer_.Values.resize(static_cast<size_t>(idx) + 1, TVariant::Null());
  TVariant v = value;
  if (IsTextType(field->DataType()) || field->DataType() == ftBlob || field->DataType() == ftGraphic) {
    std::string text = v.AsString();
    if (text.empty()) {
      v = TVariant::Null();  // an empty text is stored as NULL
    } else if ((field->DataType() == ftString || field->DataType() == ftWideString) && field->Size() > 0 &&
               static_cast<int>(text.size()) > field->Size()) {
      // Text too long is cut without an error: with a size of 5, "Toronto" is stored as "Toron".
      v = TVariant(text.substr(0, static_cast<size_t>(field->Size())));
    }
  }
  buffer_.Values[static_cast<size_t>(idx)] = v;
  // Sent after the value is stored, so handlers read the new one. DataEvent also marks the record
  // as modified here.
  DataEvent(deFieldChange, field);
}

TBookmark TDataSet::GetBookmark() {
  // A record being inserted has no place to come back to, so it yields no bookmark.
  if (!Active() || !hasRecord_ || !buffer_.HasBookmark || state_ == dsInsert) return std::nullopt;
  return buffer_.Bookmark;
}

// No bookmark means no move and no events.
void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  TOperationScope scope(this);
  if (!bookmark) return;
  CheckBrowseMode();
  DoBeforeScroll();
  InternalGotoBookmark(bookmark);
  ResyncBuffer();
  DataEvent(deDataSetChange);
  DoAfterScroll();
}

// Looks through the visible records one by one, so the cost grows with their number, and a record
// hidden from view is not valid.
bool TDataSet::BookmarkValid(const TBookmark& bookmark) {
  if (!bookmark || !Active()) return false;
  TRecordBuffer b;
  for (int i = 0; FetchAt(i, b); ++i)
    if (b.Bookmark == *bookmark) return true;
  return false;
}

// Orders by position among the visible records, not by the bookmark values. Bookmarks 9 and 4
// found at positions 0 and 3 give -1. A missing bookmark comes before any other, and one that is
// not found keeps position -1, before those that are.
int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
  if (!a && !b) return 0;
  if (!a) return -1;
  if (!b) return 1;
  if (*a == *b) return 0;
  int pa = -1, pb = -1;
  TRecordBuffer buf;
  for (int i = 0; FetchAt(i, buf) && (pa < 0 || pb < 0); ++i) {
    if (buf.Bookmark == *a) pa = i;
    if (buf.Bookmark == *b) pb = i;
  }
  return pa < pb ? -1 : pa > pb ? 1 : 0;
}

// Calls nest. Only the outermost one records the state, so that EnableControls can tell whether it
// changed in between.
void TDataSet::DisableControls() {
  if (disableCount_ == 0) {
    disableState_ = state_;
    enableEvent_ = deDataSetChange;
  }
  ++disableCount_;
}

void TDataSet::EnableControls() {
  if (disableCount_ == 0) return;
  // Controls come back only with the call that matches the first DisableControls; calls beyond
  // that are ignored above.
  if (--disableCount_ != 0) return;
  if (disableState_ != state_) DataEvent(deUpdateState);
  // One event stands for all that were held back. It is a layout change if the dataset was closed
  // or changed its layout meanwhile, and a plain data change otherwise.
  if (disableState_ != dsInactive && state_ != dsInactive) DataEvent(enableEvent_);
}

void TDataSet::SetFilter(const std::string& text) {
  filter_ = text;
  // While filtering is off, or the dataset is closed, the text is only kept for later.
  if (Active() && filtered_) FilterChanged();
}

void TDataSet::SetFiltered(bool value) {
  if (filtered_ == value) return;
  filtered_ = value;
  if (Active()) FilterChanged();
}

void TDataSet::SetFilterOptions(TFilterOptions options) {
  filterOptions_ = options;
  if (Active() && filtered_) FilterChanged();
}

// The set of visible records changes, so a pending edit is settled, the cursor rebuilt and the
// first matching record made current.
void TDataSet::FilterChanged() {
  CheckBrowseMode();
  InternalRefresh();
  First();
}

// Reading works in any state, writing only during an edit or insert. The stream holds a plain
// pointer to the field, so free it before the field goes away, and before Post if its data is to
// be part of the record.
std::unique_ptr<TBlobStream> TDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  if (mode != bmRead && !IsEditState(state_)) throw EDatabaseError("Dataset not in edit or insert mode");
  return std::make_unique<TMemoryBlobStream>(field, mode);
}

// Takes numbers from 1, while FetchAt counts from 0. The current record in buffer_ and its flags
// are not changed.
bool TDataSet::ReadRecordAt(int recNo, std::vector<TVariant>& values) {
  TOperationScope scope(this);
  if (!Active() || recNo < 1) return false;
  TRecordBuffer b;
  if (!FetchAt(recNo - 1, b)) return false;
  values = std::move(b.Values);
  return true;
}

// Climbs from the source to its dataset, then to the source that one follows, and so on. The walk
// ends because TDataSource::SetDataSet refuses circles.
bool TDataSet::IsLinkedTo(const TDataSource* source) const {
  for (const TDataSource* s = source; s; ) {
    const TDataSet* ds = s->DataSet();
    if (!ds) return false;
    if (ds == this) return true;
    s = ds->GetDataSource();
  }
  return false;
}

// With restart it goes to the first or last record, otherwise one step from the current one. The
// result is kept in found_ as well.
bool TDataSet::FindRecord(bool restart, bool goForward) {
  CheckBrowseMode();
  if (restart) {
    if (goForward) {
      First();
    } else {
      Last();
    }
    found_ = hasRecord_;
  } else if (goForward) {
    found_ = MoveBy(1) != 0;
  } else {
    found_ = MoveBy(-1) != 0;
  }
  return found_;
}

// Compares by the field's type, converting the key to it. A key that cannot be converted from text
// simply does not match; it is no error.
bool TDataSet::FieldValueMatches(TFieldType type, const TVariant& fieldValue, const TVariant& key,
                                 TLocateOptions options) {
  // A NULL key matches a NULL field and nothing else.
  if (key.IsNullOrEmpty()) return fieldValue.IsNullOrEmpty();
  if (fieldValue.IsNullOrEmpty()) return false;  // a NULL field never matches a value
  if (IsTextType(type) || type == ftBlob || type == ftGraphic || type == ftBytes || type == ftVarBytes) {
    std::string f = fieldValue.AsString();
    std::string k = key.AsString();
    if (options & loCaseInsensitive) {
      f = Upper(f);
      k = Upper(k);
    }
    // A partial key compares only the key's length; a key longer than the value never matches.
    if (options & loPartialKey) return f.size() >= k.size() && f.compare(0, k.size(), k) == 0;
    return f == k;
  }
  if (type == ftBoolean) return fieldValue.AsBoolean() == key.AsBoolean();
  if (IsIntegerType(type) && !key.IsText()) {
    // A fractional key is compared as a double. As an integer it would be rounded, and 2.5 would
    // match a field holding 3.
    if (key.Type() == varDouble || key.Type() == varCurrency)
      return static_cast<double>(fieldValue.AsInt64()) == key.AsDouble();
    return fieldValue.AsInt64() == key.AsInt64();
  }
  double k;
  if (key.IsText()) {
    if (IsDateType(type)) {
      if (!TextToDateTime(key.AsString(), k)) return false;
    } else if (!TextToFloat(key.AsString(), k)) {
      return false;
    }
  } else {
    k = key.AsDouble();
  }
  return fieldValue.AsDouble() == k;
}

// Returns the position from 0 of the first visible record that matches all key fields, or -1. It
// reads record after record, so the cost grows with their number.
int TDataSet::FindRecordIndex(const std::string& keyFields, const TVariant& keyValues, TLocateOptions options) {
  const std::vector<std::string> names = SplitFieldList(keyFields);
  if (names.empty()) throw EDatabaseError("Locate - no key fields given");
  std::vector<TField*> keys;
  for (const auto& n : names) keys.push_back(FieldByName(n));
  std::vector<TVariant> values;
  // An array gives one value for each key field; a single value stands for a list of one.
  if (keyValues.IsArray()) {
    values = keyValues.Items();
  } else {
    values.push_back(keyValues);
  }
  if (values.size() != keys.size()) throw EDatabaseError("Locate - the number of key values does not match the key fields");
  for (const auto& v : values)
    if (v.IsEmpty()) throw EDatabaseError("TDataSet.Locate - Unsupported variant type 0");
  // Only the last value is tested: for the values (NULL, 5) the search goes on and finds a record
  // whose first field is NULL and whose second is 5.
  if (values.back().IsNull()) return -1;  // a NULL key finds nothing
  TRecordBuffer b;
  for (int i = 0; FetchAt(i, b); ++i) {
    bool all = true;
    for (size_t k = 0; k < keys.size() && all; ++k) {
      const int idx = keys[k]->FieldNo() - 1;
      const TVariant fv = idx >= 0 && idx < static_cast<int>(b.Values.size()) ? b.Values[static_cast<size_t>(idx)] : TVariant::Null();
      all = FieldValueMatches(keys[k]->DataType(), fv, values[k], options);
    }
    if (all) return i;
  }
  return -1;
}

bool TDataSet::Locate(const std::string& keyFields, const TVariant& keyValues, TLocateOptions options) {
  TOperationScope scope(this);
  CheckBrowseMode();
  // The search reads into its own buffer, so when nothing is found the current record stays where
  // it was.
  const int index = FindRecordIndex(keyFields, keyValues, options);
  if (index < 0) return false;
  GotoRecNo(index + 1);
  return true;
}

// Reads fields of the first matching record without moving to it. The comparison is exact, with no
// options. One result field gives a plain value, several give an array, and no match gives Null.
TVariant TDataSet::Lookup(const std::string& keyFields, const TVariant& keyValues, const std::string& resultFields) {
  TOperationScope scope(this);
  CheckBrowseMode();
  const int index = FindRecordIndex(keyFields, keyValues, 0);
  if (index < 0) return TVariant::Null();
  TRecordBuffer b;
  if (!FetchAt(index, b)) return TVariant::Null();
  std::vector<TVariant> result;
  for (const auto& n : SplitFieldList(resultFields)) {
    TField* f = FieldByName(n);
    const int idx = f->FieldNo() - 1;
    TVariant v = idx >= 0 && idx < static_cast<int>(b.Values.size()) ? b.Values[static_cast<size_t>(idx)] : TVariant::Null();
    result.push_back(v.IsNullOrEmpty() ? TVariant::Null() : v);
  }
  if (result.size() == 1) return result[0];
  return TVariant::Array(std::move(result));
}

// Passes an event on to all attached sources. While controls are disabled only the detail links
// get it, and the rest is made up for by EnableControls.
void TDataSet::DataEvent(TDataEvent event, const void* info) {
  if (event == deFieldChange) {
    const TField* f = static_cast<const TField*>(info);
    // Assignments in key, filter or calculation states do not count as changes to the record.
    if (f && f->FieldKind() == fkData && IsEditState(state_)) modified_ = true;
  }
  // A copy, because handlers may attach or detach sources while the event is under way.
  std::vector<TDataSource*> sources = dataSources_;
  if (disableCount_ == 0) {
    for (TDataSource* s : sources) s->DataEvent(event, info);
    return;
  }
  // Remembers that a plain data change will not be enough later, since the fields themselves may
  // have been replaced.
  if ((event == deUpdateState && state_ == dsInactive) || event == deLayoutChange) enableEvent_ = deLayoutChange;
  // Detail datasets follow their master even while its controls are disabled.
  for (TDataSource* s : sources) s->NotifyLinks(event, info);
}

// ---------------------------------------------------------------------------------------------
// TDataSource

TDataSource::~TDataSource() {
  // A source being freed tells its links, not its own handlers.
  OnStateChange = nullptr;
  OnDataChange = nullptr;
  OnUpdateData = nullptr;
  // The handlers are already cut off, but the links still hear that the source has become
  // inactive.
  SetDataSet(nullptr);
  std::vector<TDataLink*> links = links_;
  for (TDataLink* l : links) {
    // Links may outlive the source. Clearing their pointer keeps their destructors from calling
    // RemoveLink on a freed object.
    l->dataSource_ = nullptr;
    l->active_ = false;
    l->editing_ = false;
  }
  links_.clear();
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
  if (dataSet_ == dataSet) return;
  // Refuse a dataset that follows this source, directly or through its masters.
  for (const TDataSet* ds = dataSet; ds; ) {
    const TDataSource* s = ds->GetDataSource();
    // Raised before anything has changed, so the old connection stays whole. Without this check,
    // walks up the chain such as IsLinkedTo would not end.
    if (s == this) throw EDatabaseError("Circular datalinks are not allowed");
    ds = s ? s->DataSet() : nullptr;
  }
  if (dataSet_) {
    auto& v = dataSet_->dataSources_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  dataSet_ = dataSet;
  if (dataSet_) dataSet_->dataSources_.push_back(this);
  // Comes last, when the source and both datasets agree on who is attached.
  DataEvent(deUpdateState, nullptr);
}

// A disabled source reports itself as inactive, so its links behave as if the dataset were closed.
void TDataSource::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  DataEvent(deUpdateState, nullptr);
}

TDataSetState TDataSource::State() const {
  if (!enabled_ || !dataSet_) return dsInactive;
  return dataSet_->State() == dsOpening ? dsInactive : dataSet_->State();
}

// Starts an edit only from browsing and only if autoEdit_ allows it; in other cases it returns
// without an error.
void TDataSource::Edit() {
  if (autoEdit_ && State() == dsBrowse) dataSet_->Edit();
}

void TDataSource::AddLink(TDataLink* link) {
  links_.push_back(link);
}

void TDataSource::RemoveLink(TDataLink* link) {
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

void TDataSource::NotifyLinks(TDataEvent event, const void* info) {
  // Only links that belong to other datasets (details, parameter sources).
  std::vector<TDataLink*> links = links_;
  for (TDataLink* l : links) {
    // A link called earlier in the loop may have removed or freed this one. Only the pointer is
    // compared, so that is found out without touching the link.
    if (std::find(links_.begin(), links_.end(), l) == links_.end()) continue;
    if (dynamic_cast<TDetailDataLink*>(l)) l->DataEvent(event, info);
  }
}

void TDataSource::DataEvent(TDataEvent event, const void* info) {
  // A state change is handled before the test for an inactive source below, as links must also
  // hear that the source became inactive.
  if (event == deUpdateState) {
    const TDataSetState now = State();
    if (now == state_) {
      // The state may be the same while a link's editing flag is not; let links check.
      std::vector<TDataLink*> links = links_;
      for (TDataLink* l : links)
        if (std::find(links_.begin(), links_.end(), l) != links_.end()) l->DataEvent(event, info);
      return;
    }
    // Updated before the links are told, so that an event raised by one of them is judged by the
    // new state.
    state_ = now;
    std::vector<TDataLink*> links = links_;
    for (TDataLink* l : links)
      if (std::find(links_.begin(), links_.end(), l) != links_.end()) l->DataEvent(event, info);
    if (OnStateChange) OnStateChange(*this);
    return;
  }
  if (state_ == dsInactive) return;
  // Links come before the source's handlers, so OnDataChange runs when the controls and details
  // have already followed.
  std::vector<TDataLink*> links = links_;
  for (TDataLink* l : links)
    if (std::find(links_.begin(), links_.end(), l) != links_.end()) l->DataEvent(event, info);
  switch (event) {
    case deFieldChange:
      if (OnDataChange) OnDataChange(*this, const_cast<TField*>(static_cast<const TField*>(info)));
      break;
    case deRecordChange: case deDataSetChange: case deDataSetScroll: case deLayoutChange:
      // A null field tells the handler that the whole record may have changed, not one field.
      if (OnDataChange) OnDataChange(*this, nullptr);
      break;
    case deUpdateRecord:
      if (OnUpdateData) OnUpdateData(*this);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// TDataLink

TDataLink::~TDataLink() {
  // Only takes itself off the list. UpdateState is not called, since its notifications would no
  // longer reach a derived class from this destructor.
  if (dataSource_) dataSource_->RemoveLink(this);
  dataSource_ = nullptr;
}

void TDataLink::SetDataSource(TDataSource* source) {
  if (dataSource_ == source) return;
  if (dataSource_) dataSource_->RemoveLink(this);
  dataSource_ = source;
  if (dataSource_) dataSource_->AddLink(this);
  // Compares the new source's state with the flags, so moving between two active sources causes no
  // ActiveChanged.
  UpdateState();
}

TDataSet* TDataLink::DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }

// The source's dataset sends its state event before Edit returns, so editing_ already tells
// whether the edit began.
bool TDataLink::Edit() {
  if (!readOnly_ && dataSource_) dataSource_->Edit();
  return editing_;
}

void TDataLink::UpdateRecord() {
  // UpdateData usually assigns a field, which comes back as deFieldChange. The flag makes
  // DataEvent ignore that, so the control is not refreshed from the field while it is still
  // handing over its value.
  updating_ = true;
  try {
    UpdateData();
  } catch (...) {
    updating_ = false;
    throw;
  }
  updating_ = false;
}

// Turns the source's state into the two flags and reports only real changes. Each flag is set
// before its notification, so the receiver reads the new value.
void TDataLink::UpdateState() {
  const TDataSetState state = dataSource_ ? dataSource_->State() : dsInactive;
  const bool active = state != dsInactive;
  if (active != active_) {
    active_ = active;
    // A link that turns inactive stops editing without an EditingChanged call; ActiveChanged
    // covers both.
    if (!active) editing_ = false;
    ActiveChanged();
  }
  // Filling a search key counts as editing, so controls accept input then as well.
  const bool editing = active_ && !readOnly_ && (state == dsEdit || state == dsInsert || state == dsSetKey);
  if (editing != editing_) {
    editing_ = editing;
    EditingChanged();
  }
}

void TDataLink::DataEvent(TDataEvent event, const void* info) {
  switch (event) {
    case deUpdateState:
      UpdateState();
      break;
    case deFieldChange: case deRecordChange:
      if (!updating_) RecordChanged(const_cast<TField*>(static_cast<const TField*>(info)));
      break;
    case deDataSetChange:
      if (active_) DataSetChanged();
      break;
    case deDataSetScroll:
      // The pointer leads to the count in MoveBy; it is read at once and passed on by value.
      if (active_) DataSetScrolled(info ? *static_cast<const int*>(info) : 0);
      break;
    case deLayoutChange:
      if (active_) LayoutChanged();
      break;
    case deUpdateRecord:
      UpdateRecord();
      break;
    case deCheckBrowseMode:
      CheckBrowseMode();
      break;
    case deFocusControl:
      FocusControl(const_cast<TField*>(static_cast<const TField*>(info)));
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// TMasterDataLink

void TMasterDataLink::SetFieldNames(const std::string& names) {
  if (fieldNames_ == names) return;
  fieldNames_ = names;
  // Binds the new names at once if the master is open, which also makes the detail follow them.
  ActiveChanged();
}

void TMasterDataLink::BindFields() {
  fields_.clear();
  TDataSet* master = DataSet();
  if (!master) return;
  // An unknown name raises an error from FieldByName.
  for (const auto& n : SplitFieldList(fieldNames_)) fields_.push_back(master->FieldByName(n));
}

void TMasterDataLink::ActiveChanged() {
  // The old pointers go first in every case, because the master destroys its own fields when it
  // closes.
  fields_.clear();
  // An open master with no field names counts as no master, so the detail is released through
  // OnMasterDisable.
  if (Active() && !SplitFieldList(fieldNames_).empty()) {
    BindFields();
    if (OnMasterChange) OnMasterChange();
  } else if (OnMasterDisable) {
    OnMasterDisable();
  }
}

void TMasterDataLink::CheckBrowseMode() {
  // The master is about to move, post or delete; the detail settles its pending edit while it
  // still belongs to the old master record.
  if (detail_ && detail_->Active()) detail_->CheckBrowseMode();
}

// The field objects may be new after a layout change, so they are looked up again.
void TMasterDataLink::LayoutChanged() { ActiveChanged(); }

void TMasterDataLink::RecordChanged(TField* field) {
  // Values entered in the master's key state are search values, and the detail must not follow
  // them.
  if (!DataSource() || DataSource()->State() == dsSetKey) return;
  TDataSet* master = DataSet();
  if (!master || !master->Active() || fields_.empty()) return;
  // A change to a field outside the link does not affect the detail. A null field means the whole
  // record and always counts.
  if (field && std::find(fields_.begin(), fields_.end(), field) == fields_.end()) return;
  if (OnMasterChange) OnMasterChange();
}
