// The date format language of the SQL functions TODATE and TOSTRING. A format such as
// 'DD.MM.YYYY HH24:NN' is split once into tokens; Format writes a day serial (days since
// 30 December 1899, time of day as fraction) as text and Parse reads text back into a serial.
//
// Token names, longest match first and without regard to case: YYYY YY YEAR Q MONTH MON MM M RM
// DDD DD DAY DY DW D HH12 HH24 HH H12 H24 H NN N SS S ZZZ Z AMPM. Text in single or double quotes
// and every other character is literal; adjacent literal characters form one token.
// Month and day names come from the shared format settings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class TDateFormatKind : uint8_t {
  Literal,
  YYYY, YY, YEAR, Q, MONTH, MON, MM, M, RM, DDD, DD, DAY, DY, DW, D,
  HH12, HH24, HH, H12, H24, H, NN, N, SS, S, ZZZ, Z, AMPM,
};

struct TDateFormatToken {
  TDateFormatKind kind = TDateFormatKind::Literal;
  std::string literal;  // the text of a literal token
};

class TDateFormater {
 public:
  explicit TDateFormater(std::string_view format);

  const std::vector<TDateFormatToken>& Tokens() const { return tokens_; }

  // Reads text in the order of the tokens. Raises ETblException 2146 for a bad AM/PM word and
  // 2093 ("Can't convert data type from 'String' to 'DateTime'") for text that does not fit.
  double Parse(std::string_view text) const;
  // Writes a serial; raises ETblException 2093 for a serial outside the years 1 to 9999.
  std::string Format(double serial) const;
  // The longest text Format can produce.
  int MaxLength() const;

 private:
  std::vector<TDateFormatToken> tokens_;
};
