// The date format language of TODATE and TOSTRING; see ETblDateFormat.h.
#include "engine/sql/ETblSQLTypes.h"
#include "engine/sql/ETblDateFormat.h"

#include <cstdio>

#include "engine/platform/ETblExcept.h"
#include "engine/platform/FormatSettings.h"
#include "engine/sql/ETblSQLErrors.h"

namespace {

// The text of an entry must be upper case, because MatchesNoCase folds only the side it searches
// in.
struct Name {
  std::string_view text;
  TDateFormatKind kind;
};

// Longest names first so that the first match at a position is the longest one.
constexpr Name kNames[] = {
    {"MONTH", TDateFormatKind::MONTH}, {"YYYY", TDateFormatKind::YYYY}, {"YEAR", TDateFormatKind::YEAR},
    {"HH12", TDateFormatKind::HH12},   {"HH24", TDateFormatKind::HH24}, {"AMPM", TDateFormatKind::AMPM},
    {"MON", TDateFormatKind::MON},     {"DDD", TDateFormatKind::DDD},   {"DAY", TDateFormatKind::DAY},
    {"H12", TDateFormatKind::H12},     {"H24", TDateFormatKind::H24},   {"ZZZ", TDateFormatKind::ZZZ},
    {"YY", TDateFormatKind::YY},       {"MM", TDateFormatKind::MM},     {"RM", TDateFormatKind::RM},
    {"DD", TDateFormatKind::DD},       {"DY", TDateFormatKind::DY},     {"DW", TDateFormatKind::DW},
    {"HH", TDateFormatKind::HH},       {"NN", TDateFormatKind::NN},     {"SS", TDateFormatKind::SS},
    {"Q", TDateFormatKind::Q},         {"M", TDateFormatKind::M},       {"D", TDateFormatKind::D},
    {"H", TDateFormatKind::H},         {"N", TDateFormatKind::N},       {"S", TDateFormatKind::S},
    {"Z", TDateFormatKind::Z},
};

// Indexed by month - 1. Several numerals begin with a shorter one (V, VI, VII, VIII), which is why
// Parse looks for the longest match.
constexpr std::string_view kRoman[12] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};


// Tests whether name stands in text at pos. Only text is folded to upper case, so name must come
// in upper case; a name longer than the rest of text does not match.
bool MatchesNoCase(std::string_view text, size_t pos, std::string_view name) {
  if (pos + name.size() > text.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (UpperAscii(text[pos + i]) != name[i]) return false;
  return true;
}

[[noreturn]] void NotADate() { RaiseSQLError(2093, {"String", "DateTime"}); }

// The width is a minimum filled with zeros, not a limit: Number(5, 2) gives "05", while
// Number(123, 1) gives "123".
std::string Number(int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  return buf;
}

// Reads between 1 and maxDigits digits.
int ReadNumber(std::string_view text, size_t& pos, int maxDigits) {
  int value = 0, n = 0;
  // Greedy up to maxDigits: with a maximum of 2, "123" reads 12 and leaves pos on the 3. Callers
  // ask for at most 4 digits, so value cannot overflow.
  while (n < maxDigits && pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    value = value * 10 + (text[pos] - '0');
    ++pos;
    ++n;
  }
  if (n == 0) NotADate();
  return value;
}

// Exactly count digits.
int ReadFixed(std::string_view text, size_t& pos, int count) {
  const size_t start = pos;
  const int value = ReadNumber(text, pos, count);
  // ReadNumber stops early at a character that is no digit, so "99." read as a four-digit year
  // raises 2093 instead of giving year 99.
  if (pos - start != static_cast<size_t>(count)) NotADate();
  return value;
}

}  // namespace

TDateFormater::TDateFormater(std::string_view format) {
  // Adds to the last token when that is already a literal, so a run of literal characters ends up
  // as one token. Empty quotes add no token.
  auto addLiteral = [this](std::string_view s) {
    if (s.empty()) return;
    if (tokens_.empty() || tokens_.back().kind != TDateFormatKind::Literal) tokens_.push_back({});
    tokens_.back().literal += s;
  };
  size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c == '\'' || c == '"') {
      // The quoted part ends at the next quote of the same kind, so the other kind may stand
      // inside it. Without a closing quote the rest of the format is literal.
      size_t end = format.find(c, i + 1);
      if (end == std::string_view::npos) end = format.size();
      addLiteral(format.substr(i + 1, end - i - 1));
      i = end < format.size() ? end + 1 : end;
      continue;
    }
    bool matched = false;
    // The first hit ends the search, so the order of kNames decides: "YYYYMMDD" becomes YYYY, MM,
    // DD because the longer names are tried before Y and M forms that are shorter.
    for (const Name& n : kNames) {
      if (MatchesNoCase(format, i, n.text)) {
        tokens_.push_back({n.kind, {}});
        i += n.text.size();
        matched = true;
        break;
      }
    }
    if (!matched) addLiteral(format.substr(i++, 1));
  }
}

std::string TDateFormater::Format(double serial) const {
  datetime::TDateTimeParts p;
  // The month and weekday parts index the name arrays below, so a serial that cannot be decoded
  // must raise before the loop.
  if (!datetime::TryDecode(serial, p)) RaiseSQLError(2093, {"DateTime", "String"});
  const TFormatSettings fs = GetFormatSettings();
  const int hour12 = p.hour % 12;
  // dayOfWeek counts from Sunday as 1; DW counts from Monday, so Sunday 1 becomes 7 and Monday 2
  // becomes 1.
  const int mondayFirst = p.dayOfWeek == 1 ? 7 : p.dayOfWeek - 1;
  std::string out;
  for (const TDateFormatToken& t : tokens_) {
    switch (t.kind) {
      case TDateFormatKind::Literal: out += t.literal; break;
      case TDateFormatKind::YYYY: case TDateFormatKind::YEAR: out += Number(p.year, 4); break;
      case TDateFormatKind::YY: out += Number(p.year % 100, 2); break;
      // August: (8 - 1) / 3 + 1 = 3, the third quarter.
      case TDateFormatKind::Q: out += Number((p.month - 1) / 3 + 1, 1); break;
      case TDateFormatKind::MONTH: out += fs.LongMonthNames[p.month - 1]; break;
      case TDateFormatKind::MON: out += fs.ShortMonthNames[p.month - 1]; break;
      case TDateFormatKind::MM: out += Number(p.month, 2); break;
      case TDateFormatKind::M: out += Number(p.month, 1); break;
      case TDateFormatKind::RM: out += kRoman[p.month - 1]; break;
      case TDateFormatKind::DDD: out += Number(p.dayOfYear, 3); break;
      case TDateFormatKind::DD: out += Number(p.day, 2); break;
      case TDateFormatKind::DAY: out += fs.LongDayNames[p.dayOfWeek - 1]; break;
      case TDateFormatKind::DY: out += fs.ShortDayNames[p.dayOfWeek - 1]; break;
      case TDateFormatKind::DW: out += Number(mondayFirst, 1); break;
      case TDateFormatKind::D: out += Number(p.day, 1); break;
      case TDateFormatKind::HH12: case TDateFormatKind::HH: out += Number(hour12, 2); break;
      case TDateFormatKind::HH24: out += Number(p.hour, 2); break;
      case TDateFormatKind::H12: case TDateFormatKind::H: out += Number(hour12, 1); break;
      case TDateFormatKind::H24: out += Number(p.hour, 1); break;
      case TDateFormatKind::NN: out += Number(p.minute, 2); break;
      case TDateFormatKind::N: out += Number(p.minute, 1); break;
      case TDateFormatKind::SS: out += Number(p.second, 2); break;
      case TDateFormatKind::S: out += Number(p.second, 1); break;
      case TDateFormatKind::ZZZ: out += Number(p.msec, 3); break;
      case TDateFormatKind::Z: out += Number(p.msec, 1); break;
      case TDateFormatKind::AMPM: out += p.hour < 12 ? "AM" : "PM"; break;
      default: throw EEngineError("Unknown DateFormatType");
    }
  }
  return out;
}

double TDateFormater::Parse(std::string_view text) const {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  bool haveYear = false, haveMonth = false, haveDay = false;
  size_t pos = 0;
  // Stops at the end of text, so pos never passes text.size(). Short text therefore fails only
  // when a later token needs characters that are not there.
  auto skip = [&](size_t n) { pos = pos + n < text.size() ? pos + n : text.size(); };
  for (const TDateFormatToken& t : tokens_) {
    switch (t.kind) {
      // A literal is stepped over by its length and not compared: the format DD.MM also reads
      // "05/11".
      case TDateFormatKind::Literal: skip(t.literal.size()); break;
      case TDateFormatKind::YYYY: case TDateFormatKind::YEAR:
        year = ReadFixed(text, pos, 4);
        haveYear = true;
        break;
      case TDateFormatKind::YY:
        year = ReadFixed(text, pos, 2);
        // Two-digit years turn at 30: 29 becomes 2029 and 30 becomes 1930.
        year += year < 30 ? 2000 : 1900;
        haveYear = true;
        break;
      case TDateFormatKind::Q: {
        const int q = ReadFixed(text, pos, 1);
        if (q < 1 || q > 4) NotADate();
        // A quarter stands for its first month: 3 gives (3 - 1) * 3 + 1 = 7, July.
        month = (q - 1) * 3 + 1;
        haveMonth = true;
        break;
      }
      case TDateFormatKind::MM: case TDateFormatKind::M:
        month = ReadNumber(text, pos, 2);
        haveMonth = true;
        break;
      case TDateFormatKind::RM: {
        int found = 0;
        size_t length = 0;
        // All twelve are tried and the longest match kept; stopping at the first would read "VIII"
        // as V and leave "III" for the next token.
        for (int k = 0; k < 12; ++k)
          if (kRoman[k].size() > length && MatchesNoCase(text, pos, kRoman[k])) {
            found = k + 1;
            length = kRoman[k].size();
          }
        if (!found) NotADate();
        pos += length;
        month = found;
        haveMonth = true;
        break;
      }
      case TDateFormatKind::DD: case TDateFormatKind::D:
        day = ReadNumber(text, pos, 2);
        haveDay = true;
        break;
      case TDateFormatKind::HH12: case TDateFormatKind::HH24: case TDateFormatKind::HH:
      case TDateFormatKind::H12: case TDateFormatKind::H24: case TDateFormatKind::H:
        // No range check here; TryEncodeTime judges hour, minute, second and millisecond together
        // after the loop.
        hour = ReadNumber(text, pos, 2);
        break;
      case TDateFormatKind::NN: case TDateFormatKind::N: minute = ReadNumber(text, pos, 2); break;
      case TDateFormatKind::SS: case TDateFormatKind::S: second = ReadNumber(text, pos, 2); break;
      // The digits are a count of milliseconds, not a decimal fraction: "5" means 5 ms, not 500.
      case TDateFormatKind::ZZZ: case TDateFormatKind::Z: msec = ReadNumber(text, pos, 3); break;
      case TDateFormatKind::AMPM: {
        const std::string_view word = text.substr(pos, 2);
        // The 12 is added to the hour read so far, so the hour token comes before AMPM: "03 PM"
        // gives 15.
        if (MatchesNoCase(text, pos, "PM")) hour += 12;
        else if (!MatchesNoCase(text, pos, "AM")) RaiseSQLError(2146, {word});
        skip(2);
        break;
      }
      // Tokens that only format skip as many characters as their name has.
      case TDateFormatKind::MONTH: skip(5); break;
      case TDateFormatKind::MON: case TDateFormatKind::DDD: case TDateFormatKind::DAY: skip(3); break;
      case TDateFormatKind::DY: case TDateFormatKind::DW: skip(2); break;
      default: throw EEngineError("Unknown DateFormatType");
    }
  }
  int32_t date = 0;
  // The date is encoded only when year, month and day were all given. Otherwise it stays 0, so a
  // format of time tokens alone yields just the fraction of a day.
  if (haveYear && haveMonth && haveDay && !datetime::TryEncodeDate(year, month, day, date)) NotADate();
  double time = 0;
  if (!datetime::TryEncodeTime(hour, minute, second, msec, time)) NotADate();
  return datetime::ComposeDateTime(date, time);
}

int TDateFormater::MaxLength() const {
  int total = 0;
  for (const TDateFormatToken& t : tokens_) {
    switch (t.kind) {
      case TDateFormatKind::Literal: total += static_cast<int>(t.literal.size()); break;
      case TDateFormatKind::YYYY: case TDateFormatKind::YEAR: total += 4; break;
      case TDateFormatKind::Q: total += 1; break;
      case TDateFormatKind::MONTH: total += 9; break;
      case TDateFormatKind::MON: case TDateFormatKind::DDD: case TDateFormatKind::DY:
      // Z asks for a minimum width of 1 but prints 250 ms as three digits, so it needs the same
      // room as ZZZ.
      case TDateFormatKind::ZZZ: case TDateFormatKind::Z: total += 3; break;
      case TDateFormatKind::DAY: total += 12; break;
      default: total += 2; break;
    }
  }
  return total;
}
