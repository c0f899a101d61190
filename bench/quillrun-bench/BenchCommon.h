// BenchCommon: what the benchmark driver and its three worker processes share.
//
// The driver builds the synthetic catalogue in the engine's container, reads every table back
// and writes it as a dump file; each peer worker loads the dump into its own database, so that
// all engines hold the same rows. Every worker then runs the same operations with the same
// parameters (BenchParams) and reports one line per operation on stdout:
//
//   result <operation> <median ms | n/a> <rows> <bytes> <digest> [note...]
//   maxrss <kilobytes>
//
// The check (rows the operation produced, bytes of the text and binary values it read, and a
// digest where the order or content matters) is computed from what the operation produced and
// must agree across engines; the driver compares all three. An operation that fails reports n/a
// with its reason, and the driver then fails the run.
// Standard library and the engine's collation only: the peers link a SQLite library, never the
// engine.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quill::bench {

// ---- dump of the catalogue -------------------------------------------------------------------

enum class ValueKind : std::uint8_t { Integer = 0, Real = 1, Text = 2, Blob = 3 };

struct DumpValue {
  bool null = true;
  std::int64_t integer = 0;
  double real = 0;
  std::string bytes;  // Text and Blob (Windows-1252 text as stored)
};

struct DumpField {
  std::string name;
  ValueKind kind = ValueKind::Text;
  bool autoInc = false;  // the table's key (becomes the peers' INTEGER PRIMARY KEY)
  bool large = false;    // a memo or BLOB (the peers put these columns last)
};

struct DumpTable {
  std::string name;
  std::vector<DumpField> fields;
  std::vector<std::vector<DumpValue>> rows;
  std::string indexField;  // field of the table's index ("Titel", "ID", "id"), empty for none
  int fieldPosition(const std::string& name) const;  // case-insensitive; -1 if absent
};

// Writes / reads the dump; both raise std::runtime_error on failure or damage.
void writeDump(const std::string& path, const std::vector<DumpTable>& tables);
std::vector<DumpTable> readDump(const std::string& path);

// ---- parameters of the operations -------------------------------------------------------------

struct BenchParams {
  int runs = 3;
  bool quick = false;
  std::string titleFilter = "age";          // title filter text
  std::string searchQuery = "age dragon";   // two-word search engine query
  std::string fullTextWord = "dragon";      // word of the full-text scan
  int sinceDay = 0;                         // what's new: day number of the first listed day
  int cheatCount = 0;                       // ids 1..cheatCount exist in "cheat"
  int locateCount = 1000;
  int modifyCount = 1000;
  std::uint64_t seed = 2007;
  std::string only;  // worker only: run just this operation (for profiling one operation)
  // "--only sql-*" runs every operation whose name begins with "sql-".
  bool runs_op(const std::string& op) const {
    if (!only.empty() && only.back() == '*') return op.compare(0, only.size() - 1, only, 0, only.size() - 1) == 0;
    return only.empty() || only == op;
  }
  std::vector<std::string> toArgs() const;
  // Parses the arguments written by toArgs(); answers false on an unknown or bad argument.
  bool fromArgs(const std::vector<std::string>& args, std::string& dump, std::string& db);
};

// What one operation produced: rows, bytes of text and binary values read, and a digest (FNV-1a
// over the values whose order or content the operation is about; 0 when none).
struct Check {
  long long rows = 0;
  long long bytes = 0;
  std::uint64_t digest = 0;
  bool operator==(const Check&) const = default;
  void addBytes(std::size_t n) { bytes += static_cast<long long>(n); }
  void fold(const std::string& value);       // folds the value into the digest, in order
  void foldUnordered(const std::string& v);  // adds the value's hash: the order does not count
  std::string text() const;             // "rows/bytes" and "/digest" when there is one
};

// Drops the file's pages from the operating system's cache (synced first, so that none is
// dirty); a file that does not exist is left alone.
void dropFromOsCache(const std::string& path);

// The operation names in report order.
const std::vector<std::string>& operationNames();

// The console systems in the order the statistics window counts them.
const std::vector<std::string>& statisticsSystems();

// The filter conditions of the sort-and-find dialog and the rating list, as WHERE conditions on
// "cheat" ("Flag = 0", ..., "rate = 5").
const std::vector<std::string>& filterConditions();

// The statistics window's counts as count statements: the four collections, then each system.
std::vector<std::string> statisticsStatements();

// Ids to locate: a fixed pseudo-random sequence over 1..cheatCount.
std::vector<int> locateIds(const BenchParams& p);

// The memo text of inserted and edited entries (the same bytes on every engine).
std::string memoText(int n, int variant);

// ---- the search engine's term matcher ----------------------------------------------------------

// The matcher both sides of the benchmark share: plain terms are alternatives, "+" terms
// required, "-" terms excluded, quoted phrases allowed; exact = case-sensitive, otherwise letters
// fold by the engine's collation (as the program's matcher folds them); wholeWord = occurrences
// bounded by characters that are neither letters nor digits.
bool searchMatches(const std::string& query, const std::string& text, bool exact, bool wholeWord);

// ---- timing and reporting ----------------------------------------------------------------------

// Runs op `runs` times and answers the median in milliseconds. check receives op's result of
// the last run; a run whose check differs from the first run's raises std::runtime_error.
// before, when given, runs ahead of each run outside the timing.
double median(std::vector<double> values);
double medianMs(int runs, const std::function<Check()>& op, Check& check,
                const std::function<void()>& before = {});

// The same with the check read outside the timing: timed runs the operation, then check reads
// back what it produced (for an operation whose result is not something it reads, such as an
// index built).
double medianMs(int runs, const std::function<void()>& timed, const std::function<Check()>& check, Check& result);

void printResult(const std::string& op, double ms, const Check& check, const std::string& note = {});
void printNotAvailable(const std::string& op, const std::string& why);
void printMaxRss();  // peak resident memory of this process (VmHWM, else ru_maxrss)

}  // namespace quill::bench
