// BenchCommon: dump file, parameters, matcher and timing shared by the benchmark processes.
#include "BenchCommon.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>

#include "engine/tables/ETblCollation.h"

namespace quill::bench {

namespace {

// A dump starts with these eight bytes, then a table count, then for each table its name, index
// field, field descriptions, row count and rows. Nothing in it is padded or tagged, so writeDump
// and readDump must change in step, and the magic with them. The array has no terminating zero,
// which is why it is handled with sizeof and not as a C string.
constexpr char kMagic[8] = {'Q', 'B', 'D', 'U', 'M', 'P', '0', '2'};

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds only A to Z, so bytes from 0x80 up must be identical to match.
bool equalsIgnoreCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

// Integers go out lowest byte first by shifting, so the layout does not depend on the host's byte
// order. The single writes are not checked: a failed stream stays failed, and finish() turns that
// into an exception, so it has to be the last call.
class Writer {
 public:
  explicit Writer(const std::string& path) : out_(path, std::ios::binary | std::ios::trunc) {
    if (!out_) throw std::runtime_error("cannot write the dump " + path);
  }
  void u8(std::uint8_t v) { out_.put(static_cast<char>(v)); }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void i64(std::int64_t v) {
    const auto u = static_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) u8(static_cast<std::uint8_t>(u >> (8 * i)));
  }
  // Stores the bit pattern rather than a decimal text, so the value read back is the same to the
  // last bit.
  void f64(double v) {
    std::int64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    i64(bits);
  }
  // The length goes first, so zeros, quotes and line ends inside the bytes need no escaping.
  void str(const std::string& s) {
    u32(static_cast<std::uint32_t>(s.size()));
    out_.write(s.data(), static_cast<std::streamsize>(s.size()));
  }
  void raw(const char* p, size_t n) { out_.write(p, static_cast<std::streamsize>(n)); }
  void finish() {
    out_.flush();
    if (!out_) throw std::runtime_error("writing the dump failed");
  }

 private:
  std::ofstream out_;
};

// Holds the whole file in memory and walks it with pos_, which stays at or below the size because
// need() is asked before each advance.
class Reader {
 public:
  explicit Reader(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the dump " + path);
    data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void need(size_t n) const {
    // Compares the bytes left instead of computing pos_ + n, a sum that could wrap for a huge n.
    if (data_.size() - pos_ < n) throw std::runtime_error("the dump is truncated");
  }
  std::uint8_t u8() {
    need(1);
    return static_cast<std::uint8_t>(data_[pos_++]);
  }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(u8()) << (8 * i);
    return v;
  }
  std::int64_t i64() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(u8()) << (8 * i);
    return static_cast<std::int64_t>(v);
  }
  double f64() {
    const std::int64_t bits = i64();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  std::string str() {
    const std::uint32_t n = u32();
    // Without this test substr would quietly return a shorter string when the file ends early.
    need(n);
    std::string s = data_.substr(pos_, n);
    pos_ += n;
    return s;
  }
  bool atEnd() const { return pos_ == data_.size(); }

 private:
  std::string data_;
  size_t pos_ = 0;
};

}  // namespace

// Returns the first field whose name matches without regard to ASCII case, or -1 if there is none.
int DumpTable::fieldPosition(const std::string& n) const {
  for (size_t i = 0; i < fields.size(); ++i)
    if (equalsIgnoreCase(fields[i].name, n)) return static_cast<int>(i);
  return -1;
}

void writeDump(const std::string& path, const std::vector<DumpTable>& tables) {
  Writer w(path);
  w.raw(kMagic, sizeof kMagic);
  w.u32(static_cast<std::uint32_t>(tables.size()));
  for (const DumpTable& t : tables) {
    w.str(t.name);
    w.str(t.indexField);
    w.u32(static_cast<std::uint32_t>(t.fields.size()));
    for (const DumpField& f : t.fields) {
      w.str(f.name);
      w.u8(static_cast<std::uint8_t>(f.kind));
      // Bit 0 is autoInc and bit 1 is large, so a field with both is written as 3.
      w.u8(static_cast<std::uint8_t>((f.autoInc ? 1 : 0) | (f.large ? 2 : 0)));
    }
    w.u32(static_cast<std::uint32_t>(t.rows.size()));
    for (const auto& row : t.rows) {
      // The row's width is not stored; readDump takes it from the field list. One value too many
      // or too few would shift the meaning of all bytes after it.
      if (row.size() != t.fields.size()) throw std::runtime_error("a dump row has the wrong width");
      for (size_t i = 0; i < row.size(); ++i) {
        const DumpValue& v = row[i];
        w.u8(v.null ? 1 : 0);
        // A null is its flag byte alone, and readDump skips the value in the same way.
        if (v.null) continue;
        switch (t.fields[i].kind) {
          case ValueKind::Integer: w.i64(v.integer); break;
          case ValueKind::Real: w.f64(v.real); break;
          case ValueKind::Text:
          case ValueKind::Blob: w.str(v.bytes); break;
        }
      }
    }
  }
  w.finish();
}

std::vector<DumpTable> readDump(const std::string& path) {
  Reader r(path);
  r.need(sizeof kMagic);
  std::string magic;
  for (size_t i = 0; i < sizeof kMagic; ++i) magic.push_back(static_cast<char>(r.u8()));
  if (magic != std::string(kMagic, sizeof kMagic)) throw std::runtime_error("not a benchmark dump");
  std::vector<DumpTable> tables(r.u32());
  for (DumpTable& t : tables) {
    t.name = r.str();
    t.indexField = r.str();
    t.fields.resize(r.u32());
    for (DumpField& f : t.fields) {
      f.name = r.str();
      const std::uint8_t k = r.u8();
      // A kind outside 0 to 3 would match no case in the switch below, its bytes would stay unread
      // and the next value would start in the wrong place.
      if (k > 3) throw std::runtime_error("bad value kind in the dump");
      f.kind = static_cast<ValueKind>(k);
      const std::uint8_t flags = r.u8();
      f.autoInc = (flags & 1) != 0;
      f.large = (flags & 2) != 0;
    }
    t.rows.resize(r.u32());
    for (auto& row : t.rows) {
      row.resize(t.fields.size());
      for (size_t i = 0; i < row.size(); ++i) {
        DumpValue& v = row[i];
        v.null = r.u8() != 0;
        if (v.null) continue;
        switch (t.fields[i].kind) {
          case ValueKind::Integer: v.integer = r.i64(); break;
          case ValueKind::Real: v.real = r.f64(); break;
          case ValueKind::Text:
          case ValueKind::Blob: v.bytes = r.str(); break;
        }
      }
    }
  }
  // Leftover bytes mean that the reader and the file disagree about the layout, even if each
  // single read succeeded.
  if (!r.atEnd()) throw std::runtime_error("trailing bytes in the dump");
  return tables;
}

// Produces the argument list that fromArgs takes apart again: name and value pairs, except for the
// one flag that stands alone. An empty only travels as "-" and is turned back there. The dump and
// database paths are not included, so the caller adds --dump and --db itself.
std::vector<std::string> BenchParams::toArgs() const {
  return {"--runs",       std::to_string(runs),        "--filter",  titleFilter,
          "--search",     searchQuery,                 "--word",    fullTextWord,
          "--since",      std::to_string(sinceDay),    "--cheats",  std::to_string(cheatCount),
          "--locate",     std::to_string(locateCount), "--modify",  std::to_string(modifyCount),
          "--seed",       std::to_string(seed),        quick ? "--quick" : "--full-set",
          "--only",       only.empty() ? "-" : only};
}

// Arguments overwrite the values already in the object, and what is not mentioned keeps its value.
// On false, the arguments before the bad one have already been applied.
bool BenchParams::fromArgs(const std::vector<std::string>& args, std::string& dump, std::string& db) {
  try {
    for (size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      if (a == "--quick") {
        quick = true;
        continue;
      }
      if (a == "--full-set") continue;
      // From here on an option needs a value; one that stands last is refused.
      if (i + 1 >= args.size()) return false;
      const std::string& v = args[++i];
      if (a == "--runs") runs = std::stoi(v);
      else if (a == "--filter") titleFilter = v;
      else if (a == "--search") searchQuery = v;
      else if (a == "--word") fullTextWord = v;
      else if (a == "--since") sinceDay = std::stoi(v);
      else if (a == "--cheats") cheatCount = std::stoi(v);
      else if (a == "--locate") locateCount = std::stoi(v);
      else if (a == "--modify") modifyCount = std::stoi(v);
      else if (a == "--seed") seed = std::stoull(v);
      else if (a == "--dump") dump = v;
      else if (a == "--db") db = v;
      else if (a == "--only") only = v == "-" ? std::string() : v;
      else return false;
    }
  } catch (const std::exception&) {
    // std::stoi and std::stoull throw on text that is no number or is out of range, which is
    // reported like an unknown option.
    return false;
  }
  // medianMs would measure nothing with zero runs, and locateIds takes a remainder by cheatCount,
  // so zero there would be a division by zero.
  return runs >= 1 && cheatCount >= 1;
}

const std::vector<std::string>& operationNames() {
  static const std::vector<std::string> names = {
      "cold-start",        "warm-start",       "browse",         "title-filter",     "whats-new",
      "search-engine",     "full-text-scan",   "locate",         "insert",           "edit",
      "delete",            "statistics",       "rebuild-title-index",
      // The statements as the program (and a shell user) sends them, every selected column read.
      "sql-browse",        "sql-title-filter", "sql-system-filter", "sql-whats-new", "sql-filter-conditions",
      "sql-statistics",    "sql-lookup-id",    "sql-group-count",   "sql-text-like"};
  return names;
}

const std::vector<std::string>& statisticsSystems() {
  static const std::vector<std::string> list = {
      "Sega",      "Nintendo64",   "Playstation 1",  "Playstation 2", "Playstation 3", "DVD",
      "Gameboy Advance", "XBox",   "XBox 360",       "Gamecube",      "Dreamcast",     "Super Nintendo",
      "Gameboy Color",   "N-Gage", "Nintendo DS",    "Sony PSP",      "Wii"};
  return list;
}

const std::vector<std::string>& filterConditions() {
  static const std::vector<std::string> list = {
      "Flag = 0",  "Flag = 1",  "Flag = 2",  "noteFlag = 'Yes'", "FileFlag = 'Yes'", "GraphicFlag = 'Yes'",
      "rate = 1",  "rate = 2",  "rate = 3",  "rate = 4",         "rate = 5"};
  return list;
}

// Gives 21 statements: one count for each of four tables and one for each of the 17 systems. The
// names are put between quotes as they are, so a system name with an apostrophe would need
// doubling first.
std::vector<std::string> statisticsStatements() {
  std::vector<std::string> list;
  for (const char* t : {"cheat", "walk", "own", "konsole"}) list.push_back(std::string("select count(*) from ") + t);
  for (const std::string& s : statisticsSystems())
    list.push_back("select count(*) from konsole where system = '" + s + "'");
  return list;
}

// The same seed, locateCount and cheatCount give the same ids in every process, since the C++
// standard fixes the output of mt19937_64 and a plain remainder is used. Ids lie between 1 and
// cheatCount and may repeat.
std::vector<int> locateIds(const BenchParams& p) {
  std::mt19937_64 rng(p.seed);
  std::vector<int> ids;
  ids.reserve(static_cast<size_t>(p.locateCount));
  for (int i = 0; i < p.locateCount; ++i)
    ids.push_back(1 + static_cast<int>(rng() % static_cast<std::uint64_t>(p.cheatCount)));
  return ids;
}

// Builds a repeatable text of a little over 1500 bytes, with a line end after every twelfth word.
// n + variant must not be negative, as it goes into an array index.
std::string memoText(int n, int variant) {
  std::string s;
  static const char* const words[] = {"Press", "TAB", "and", "type", "god", "mode", "to", "unlock",
                                      "all",   "levels", "ammo", "health"};
  for (int i = 0; s.size() < 1500; ++i) {
    // 7 and 12 share no factor, so twelve steps visit all twelve words. With n = 1 and variant = 0
    // the indexes run 1, 8, 3, 10: "TAB all type ammo".
    s += words[(i * 7 + n + variant) % 12];
    s += (i % 12 == 11) ? "\r\n" : " ";
  }
  // The words depend only on the sum n + variant, so entry 1 version 1 and entry 2 version 0 have
  // the same body; this ending tells them apart.
  s += "entry " + std::to_string(n) + " version " + std::to_string(variant);
  return s;
}

// ---- matcher ----

namespace {

// Letters and digits of Windows-1252 as the program's matcher judges them (by the Unicode
// character a byte stands for): the accented letters except the multiplication and division
// signs, the letters among the punctuation bytes (florin, modifier circumflex, S/Z/OE caron
// letters, Y diaeresis), the ordinal indicators and the micro sign, and the superscript digits
// and vulgar fractions, which count as numbers.
bool isWordChar(unsigned char c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  if (c >= 0xC0) return c != 0xD7 && c != 0xF7;
  switch (c) {
    case 0x83: case 0x88: case 0x8A: case 0x8C: case 0x8E: case 0x9A: case 0x9C: case 0x9E: case 0x9F:
    case 0xAA: case 0xB2: case 0xB3: case 0xB5: case 0xB9: case 0xBA: case 0xBC: case 0xBD: case 0xBE:
      return true;
    default:
      return false;
  }
}

unsigned char foldCase(unsigned char c) { return collation::ToUpper(c); }

bool containsTerm(const std::string& text, const std::string& term, bool exact, bool wholeWord) {
  // The length test also keeps the unsigned subtraction below from wrapping.
  if (term.empty() || term.size() > text.size()) return false;
  const size_t last = text.size() - term.size();
  for (size_t at = 0; at <= last; ++at) {
    size_t k = 0;
    if (exact) {
      while (k < term.size() && text[at + k] == term[k]) ++k;
    } else {
      while (k < term.size() && foldCase(static_cast<unsigned char>(text[at + k])) ==
                                    foldCase(static_cast<unsigned char>(term[k])))
        ++k;
    }
    if (k != term.size()) continue;
    if (!wholeWord) return true;
    const bool before = at > 0 && isWordChar(static_cast<unsigned char>(text[at - 1]));
    const bool after = at + k < text.size() && isWordChar(static_cast<unsigned char>(text[at + k]));
    // A hit inside a longer word does not end the search. In "sword word" the term "word" is
    // refused at 1 because of the "s" before it and accepted at 6; the ends of the text count as
    // word borders.
    if (!before && !after) return true;
  }
  return false;
}

// Removes control characters as well as spaces. The cast matters where char is signed: bytes from
// 0x80 up would be negative and be trimmed too.
std::string trimBlanks(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

}  // namespace

// Evaluates a query of blank-separated terms: "+" marks a required term, "-" an excluded one, and
// of the plain terms one hit is enough. Quotes keep blanks inside a term. Each pass cuts one term
// off the front of rest, so the loop ends when rest is empty; an empty query matches nothing.
bool searchMatches(const std::string& query, const std::string& text, bool exact, bool wholeWord) {
  bool allRequired = true, noExcluded = true, anyHit = false;
  int plainHits = 0, signedHits = 0;
  std::string rest = query;
  for (;;) {
    rest = trimBlanks(rest);
    const size_t blank = rest.find(' ');
    std::string term = trimBlanks(rest.substr(0, blank));
    if (term.empty()) break;
    // Counts the bytes to cut from rest, including the blank that ended the term.
    size_t consumed = blank == std::string::npos ? rest.size() : blank + 1;
    char sign = 0;
    if (term[0] == '+' || term[0] == '-') {
      sign = term[0];
      term.erase(0, 1);
    }
    if (!term.empty() && term[0] == '"') {
      // The term was cut at the first blank, so a quoted one is taken again from rest. For +"god
      // mode" ammo the quotes are at 1 and 10, the term is god mode, and 12 bytes go, leaving
      // ammo. Without a closing quote the term runs to the end of the query.
      const size_t open = rest.find('"');
      const size_t close = rest.find('"', open + 1);
      term = rest.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
      consumed = close == std::string::npos ? rest.size() : std::min(rest.size(), close + 2);
    }
    rest.erase(0, consumed);
    if (term.empty()) continue;  // a lone sign or empty quotes is not a term and counts for nothing
    const bool found = containsTerm(text, term, exact, wholeWord);
    if (sign == '+') {
      if (!found) allRequired = false;
      else ++signedHits;
    } else if (sign == '-') {
      if (!found) ++signedHits;
      else noExcluded = false;
    } else if (found) {
      anyHit = true;
      ++plainHits;
    }
  }
  // A satisfied signed term counts as a hit, so "-warp" alone matches each text without warp, and
  // "+god ammo" matches a text that has only god.
  if (plainHits > 0 || signedHits > 0) anyHit = true;
  return allRequired && anyHit && noExcluded;
}

// ---- timing ----

double median(std::vector<double> times) {
  // An even count gives the mean of the middle two: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and yields 2.5.
  // The vector is a copy, so sorting leaves the caller's order alone.
  if (times.empty()) return 0;
  std::sort(times.begin(), times.end());
  const size_t n = times.size();
  return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

// Here op computes its check inside the timed span, while before, if given, runs ahead of every
// run and off the clock.
double medianMs(int runs, const std::function<Check()>& op, Check& check, const std::function<void()>& before) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    if (before) before();
    const auto t0 = std::chrono::steady_clock::now();
    const Check c = op();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    // Run 1 sets the reference; a later run with another result throws, so no median is reported
    // for work that varied.
    if (i > 0 && !(c == check))
      throw std::runtime_error("run " + std::to_string(i + 1) + " produced " + c.text() + ", run 1 " + check.text());
    check = c;
  }
  return median(std::move(times));
}

// In this form the check is computed after the clock has been read, so its cost stays out of the
// time.
double medianMs(int runs, const std::function<void()>& timed, const std::function<Check()>& check, Check& result) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    timed();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    const Check c = check();
    if (i > 0 && !(c == result))
      throw std::runtime_error("run " + std::to_string(i + 1) + " produced " + c.text() + ", run 1 " + result.text());
    result = c;
  }
  return median(std::move(times));
}

// FNV-1a taken eight bytes at a time (with a shift folding the high half back in, as a multiply
// carries only upwards): the check is computed inside the timing on every side, so it must cost
// little beside the work it checks.
void Check::fold(const std::string& value) {
  constexpr std::uint64_t kPrime = 1099511628211ull;
  // A digest of 0 stands for "nothing folded yet" and starts from the FNV offset basis. Otherwise
  // the value is chained onto the earlier ones, so their order matters.
  std::uint64_t h = digest ? digest : 14695981039346656037ull;
  const char* p = value.data();
  size_t n = value.size();
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t w;
    // memcpy reads the word without needing p to be aligned. The word is in host byte order, so
    // digests are comparable only between machines of the same endianness.
    std::memcpy(&w, p, sizeof w);
    h = (h ^ w) * kPrime;
    h ^= h >> 32;
  }
  // Takes the last 0 to 7 bytes singly; a 12-byte value is one word and four of these steps.
  for (; n > 0; ++p, --n) h = (h ^ static_cast<unsigned char>(*p)) * kPrime;
  // The end of the value and its length, so that "ab","c" differs from "a","bc".
  h = (h ^ (0xFF00u | (value.size() & 0xFFu))) * kPrime;
  h ^= h >> 29;
  digest = h;
}

// Hashes the value from a fresh start and adds the result, wrapping at 64 bits, so rows may arrive
// in any order. Unlike with XOR, two equal rows do not cancel out.
void Check::foldUnordered(const std::string& value) {
  Check one;
  one.fold(value);
  digest += one.digest;
}

std::string Check::text() const {
  std::string s = std::to_string(rows) + "/" + std::to_string(bytes);
  if (digest) {
    char buf[24];
    // Shows only the low 32 bits, to keep messages short; printResult prints the full digest.
    std::snprintf(buf, sizeof buf, "/%08llx", static_cast<unsigned long long>(digest & 0xFFFFFFFFull));
    s += buf;
  }
  return s;
}

// POSIX_FADV_DONTNEED leaves unwritten pages in the cache, so the file is synced first. Offset 0
// with length 0 means the whole file. A file that cannot be opened is passed over without an
// error.
void dropFromOsCache(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

// Prints one line of blank-separated columns. The note comes last because it may contain blanks,
// and the flush hands the line over at once even when stdout is a pipe.
void printResult(const std::string& op, double ms, const Check& check, const std::string& note) {
  std::printf("result %s %.3f %lld %lld %llu%s%s\n", op.c_str(), ms, check.rows, check.bytes,
              static_cast<unsigned long long>(check.digest), note.empty() ? "" : " ", note.c_str());
  std::fflush(stdout);
}

// Keeps the columns of printResult, with n/a for the time and zeros for the check. Line ends in
// the reason become blanks so that the result stays on one line.
void printNotAvailable(const std::string& op, const std::string& why) {
  std::string clean = why;
  std::replace(clean.begin(), clean.end(), '\n', ' ');
  std::printf("result %s n/a 0 0 0 %s\n", op.c_str(), clean.c_str());
  std::fflush(stdout);
}

void printMaxRss() {
  // Linux keeps ru_maxrss across execve, so a worker started by the driver would report the
  // driver's peak at the fork; the high-water mark of this process's own memory map is VmHWM.
  long kb = -1;
  if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
    std::fclose(f);
  }
  // Reached when the status file could not be opened or had no VmHWM line; getrusage also counts
  // in kilobytes on Linux.
  if (kb < 0) {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    kb = u.ru_maxrss;
  }
  std::printf("maxrss %ld\n", kb);
  std::fflush(stdout);
}

}  // namespace quill::bench
