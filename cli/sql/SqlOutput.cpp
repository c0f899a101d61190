// Row output of quillrun-sql (see SqlOutput.h).
#include "cli/sql/SqlOutput.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/platform/FormatSettings.h"

namespace sqlshell {

namespace {

// A growing byte buffer written through a pointer: room is asked for first, then filled and
// committed, so that an escaped run costs one copy and two stores, with no size check per byte
// and no zero fill ahead of the bytes.
class TOutBuffer {
 public:
  char* Room(size_t n) {
    if (size_ + n > capacity_) Grow(size_ + n);
    return data_.get() + size_;
  }
  void Commit(char* end) { size_ = static_cast<size_t>(end - data_.get()); }
  void append(const char* p, size_t n) {
    std::memcpy(Room(n), p, n);
    size_ += n;
  }
  void append(const char* p, const char* end) { append(p, static_cast<size_t>(end - p)); }
  TOutBuffer& operator+=(char c) {
    *Room(1) = c;
    ++size_;
    return *this;
  }
  TOutBuffer& operator+=(const char* text) {
    append(text, std::strlen(text));
    return *this;
  }
  void reserve(size_t n) {
    if (n > capacity_) Grow(n);
  }
  const char* data() const { return data_.get(); }
  size_t size() const { return size_; }
  void clear() { size_ = 0; }
  std::string str() const { return std::string(data_.get(), size_); }

 private:
  void Grow(size_t need) {
    const size_t capacity = std::max({need, capacity_ * 2, size_t(4096)});
    std::unique_ptr<char[]> bigger(new char[capacity]);
    if (size_) std::memcpy(bigger.get(), data_.get(), size_);
    data_ = std::move(bigger);
    capacity_ = capacity;
  }
  std::unique_ptr<char[]> data_;
  size_t size_ = 0, capacity_ = 0;
};

// The letter after the backslash of an escaped byte.
inline char EscapeLetter(char c) { return c == '\t' ? 't' : c == '\n' ? 'n' : '\\'; }

// Appends the text with tab, newline and backslash escaped. Where the processor allows, sixteen
// bytes are copied at a time and then the output advanced only past the bytes before the first
// one that needs escaping, so that an escape costs a few instructions and no call (memo texts
// have a line break every few dozen bytes).
void AppendEscaped(TOutBuffer& out, std::string_view text) {
  const char* const data = text.data();
  const size_t n = text.size();
  char* d = out.Room(2 * n + 16);  // at most two bytes out per byte in, and one block's overrun
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i tab = _mm_set1_epi8('\t'), newline = _mm_set1_epi8('\n'), backslash = _mm_set1_epi8('\\');
  while (i + 16 <= n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
    const int hits = _mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, newline)), _mm_cmpeq_epi8(v, backslash)));
    if (!hits) {
      i += 16;
      d += 16;
      continue;
    }
    const size_t k = static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(hits)));
    d += k;
    i += k;
    *d++ = '\\';
    *d++ = EscapeLetter(data[i++]);
  }
#endif
  for (; i < n; ++i) {
    const char c = data[i];
    if (c == '\t' || c == '\n' || c == '\\') {
      *d++ = '\\';
      *d++ = EscapeLetter(c);
    } else {
      *d++ = c;
    }
  }
  out.Commit(d);
}

void AppendInteger(TOutBuffer& out, int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

// The shortest text that reads back to the same double.
void AppendFloat(TOutBuffer& out, double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void AppendDigits(TOutBuffer& out, int value, int width) {
  char buffer[8];
  for (int i = width - 1; i >= 0; --i, value /= 10) buffer[i] = static_cast<char>('0' + value % 10);
  out.append(buffer, static_cast<size_t>(width));
}

// A day number as "YYYY-MM-DD", "HH:MM:SS" or both; a serial outside the calendar is written as
// its number, so nothing is lost.
void AppendDayNumber(TOutBuffer& out, double serial, bool date, bool time) {
  datetime::TDateTimeParts p;
  if (!datetime::TryDecode(serial, p) || p.year < 0 || p.year > 9999) {
    AppendFloat(out, serial);
    return;
  }
  if (date) {
    AppendDigits(out, p.year, 4);
    out += '-';
    AppendDigits(out, p.month, 2);
    out += '-';
    AppendDigits(out, p.day, 2);
  }
  if (date && time) out += ' ';
  if (time) {
    AppendDigits(out, p.hour, 2);
    out += ':';
    AppendDigits(out, p.minute, 2);
    out += ':';
    AppendDigits(out, p.second, 2);
  }
}

void AppendHex(TOutBuffer& out, std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  char* d = out.Room(bytes.size() * 2);
  for (unsigned char c : bytes) {
    *d++ = kDigits[c >> 4];
    *d++ = kDigits[c & 15];
  }
  out.Commit(d);
}

// One value in its output form; the value's text is taken, not copied.
void AppendValue(TOutBuffer& out, TFieldType type, TVariant& value) {
  if (value.IsNullOrEmpty()) {
    out += "\\N";
    return;
  }
  switch (type) {
    case ftBoolean:
      out += value.AsBoolean() ? "TRUE" : "FALSE";
      return;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
      AppendInteger(out, value.AsInt64());
      return;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
      AppendFloat(out, value.AsDouble());
      return;
    case ftDate:
      AppendDayNumber(out, value.AsDouble(), true, false);
      return;
    case ftTime:
      AppendDayNumber(out, value.AsDouble(), false, true);
      return;
    case ftDateTime:
      AppendDayNumber(out, value.AsDouble(), true, true);
      return;
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
      AppendHex(out, value.IsText() ? value.TakeString() : value.AsString());
      return;
    default:
      break;
  }
  // Text fields, and values of a field type this program does not know: by the value's own kind.
  switch (value.Type()) {
    case varBoolean: out += value.AsBoolean() ? "TRUE" : "FALSE"; return;
    case varDouble:
    case varCurrency: AppendFloat(out, value.AsDouble()); return;
    case varDate: AppendDayNumber(out, value.AsDouble(), true, true); return;
    case varSmallint:
    case varInteger:
    case varInt64: AppendInteger(out, value.AsInt64()); return;
    default:
      if (value.IsText()) AppendEscaped(out, value.TakeString());
      else AppendEscaped(out, value.AsString());
  }
}

// Rows are gathered in a buffer of about this size and written to the stream in one call.
constexpr size_t kWriteChunk = 256 * 1024;

}  // namespace

std::string EscapeField(const std::string& text) {
  TOutBuffer out;
  AppendEscaped(out, text);
  return out.str();
}

std::string FormatValue(TFieldType type, const TVariant& value) {
  TOutBuffer out;
  TVariant v = value;
  AppendValue(out, type, v);
  return out.str();
}

std::string JoinRow(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) line += '\t';
    line += fields[i];
  }
  line += '\n';
  return line;
}

void WriteDataSet(TDataSet& dataSet, std::ostream& out) {
  TOutBuffer buffer;
  buffer.reserve(kWriteChunk + 4096);
  const int count = dataSet.FieldCount();
  std::vector<TField*> fields;
  for (int i = 0; i < count; ++i) fields.push_back(dataSet.Fields()[i]);
  for (int i = 0; i < count; ++i) {
    if (i) buffer += '\t';
    AppendEscaped(buffer, fields[static_cast<size_t>(i)]->FieldName());
  }
  buffer += '\n';
  // One value per column, kept from row to row: a text read into it reuses the room the
  // column's text had on the row before, so reading a cell allocates nothing once the column's
  // longest text has been seen.
  std::vector<TVariant> values(fields.size());
  for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
    for (int i = 0; i < count; ++i) {
      if (i) buffer += '\t';
      const TField* f = fields[static_cast<size_t>(i)];
      TVariant& value = values[static_cast<size_t>(i)];
      if (!dataSet.GetFieldData(f, value) || value.IsNullOrEmpty()) {
        buffer += "\\N";
      } else if (value.IsText() && (IsTextType(f->DataType()) || f->DataType() == ftUnknown)) {
        std::string text = value.TakeString();
        AppendEscaped(buffer, text);
        value = TVariant(std::move(text));  // the room stays with the column
      } else {
        AppendValue(buffer, f->DataType(), value);
      }
    }
    buffer += '\n';
    if (buffer.size() >= kWriteChunk) {
      out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      buffer.clear();
    }
  }
  out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
}

std::string FormatDataSet(TDataSet& dataSet) {
  std::ostringstream out;
  WriteDataSet(dataSet, out);
  return std::move(out).str();
}

}  // namespace sqlshell
