// Fuzz target for the filter language and the LIKE matcher.
//
// The first byte chooses: bit 2 clear, the rest is a filter text parsed with the filter options
// of bits 0-1 against a small fixed table; a filter that parses must select the same records
// through Matches and through Evaluate. Bit 2 set, the rest is "text\npattern", and LikeMatch
// must agree with a dynamic-programming reference, with and without case. Anything else that
// goes wrong must be an engine exception, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ETblExcept.h"
#include "engine/tables/ETblCollation.h"
#include "engine/tables/ETblLike.h"
#include "engine/tables/ETblSearch.h"
#include "engine/tables/ETblTableFormat.h"

namespace {

using namespace tblformat;

struct Rec : TSearchRecord {
  int row = 0;
  bool GetValue(const TSearchField& f, TSearchValue& v) const override {
    if (f.Number == -1) {
      v.Integer = row + 1;
      return true;
    }
    if ((row + f.Number) % 4 == 0) return false;  // a NULL here and there
    static const char* const texts[] = {"Doom 3", "DOOMSDAY", "\xE9t\xE9", "a%_b", "", "Cheats and more"};
    const int k = (row * 7 + f.Number) % 6;
    switch (f.Type) {
      case ftString:
      case ftMemo: v.Text = texts[k]; break;
      case ftWideString: v.Wide = u"Dr\u00e9d"; break;
      case ftFloat:
      case ftDateTime: v.Real = k * 0.5 - 1; break;
      default: v.Integer = k - 2; break;
    }
    return true;
  }
};

class Table : public TSearchSchema, public TSearchScanSource {
 public:
  bool FindField(std::string_view name, TSearchField& field) const override {
    static const TSearchField fields[] = {{0, ftString, 8, "titel"}, {1, ftInteger, 0, "zahl"},
                                          {2, ftFloat, 0, "preis"},  {3, ftDate, 0, "datum"},
                                          {4, ftBoolean, 0, "aktiv"}, {5, ftMemo, 0, "notiz"},
                                          {6, ftWideString, 6, "w"},  {7, ftBlob, 0, "bild"},
                                          {8, ftTime, 0, "zeit"},     {9, ftDateTime, 0, "stamp"},
                                          {-1, ftAutoInc, 0, "id"}};
    for (const TSearchField& f : fields)
      if (collation::CompareNoCase(f.Name, name) == 0) {
        field = f;
        return true;
      }
    return false;
  }
  int32_t RecordCount() const override { return 12; }
  const TSearchRecord& RecordAt(int32_t position) override {
    rec_.row = position;
    return rec_;
  }

 private:
  Rec rec_;
};

bool Reference(std::string_view t, std::string_view p, bool noCase) {
  auto same = [noCase](char a, char b) {
    return a == b || (noCase && collation::ToUpper((unsigned char)a) == collation::ToUpper((unsigned char)b));
  };
  std::vector<std::vector<char>> ok(t.size() + 1, std::vector<char>(p.size() + 1, 0));
  ok[0][0] = 1;
  for (size_t j = 1; j <= p.size(); ++j) ok[0][j] = p[j - 1] == '%' && ok[0][j - 1];
  for (size_t i = 1; i <= t.size(); ++i)
    for (size_t j = 1; j <= p.size(); ++j) {
      const char c = p[j - 1];
      ok[i][j] = c == '%' ? (ok[i - 1][j] || ok[i][j - 1]) : ((c == '_' || same(c, t[i - 1])) && ok[i - 1][j - 1]);
    }
  return ok[t.size()][p.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (mode & 4) {
    const size_t nl = rest.find('\n');
    std::string_view text = rest.substr(0, nl), pattern = nl == rest.npos ? std::string_view() : rest.substr(nl + 1);
    if (text.size() > 256 || pattern.size() > 64) return 0;  // keep the reference cheap
    for (bool noCase : {false, true})
      if (LikeMatch(text, pattern, noCase) != Reference(text, pattern, noCase)) std::abort();
    return 0;
  }
  static Table table;
  TFormatSettings fs;
  TSearchParser parser(table, TFilterOptions(mode & 3), fs);
  try {
    parser.Parse(rest);
  } catch (const EEngineError&) {
    return 0;
  }
  if (parser.IsEmpty()) return 0;
  TSearchBits bits;
  parser.Evaluate(table, bits);
  Rec rec;
  for (int i = 0; i < table.RecordCount(); ++i) {
    rec.row = i;
    if (parser.Matches(rec) != (bits[size_t(i)] != 0)) std::abort();
  }
  return 0;
}
