// BenchCommon: what the benchmark driver and its three worker processes share.
//
// The driver builds the synthetic catalogue in the engine's container, reads every table back
// and writes it as a dump file; each peer worker loads the dump into its own database, so that
// all engines hold the same rows. Every worker then runs the same operations with the same
// parameters (BenchParams) and reports one line per operation on stdout:
//
//   result <operation> <median ms | n/a> <check value> [note...]
//   maxrss <kilobytes>
//
// The check value (rows found, bytes read) must agree across engines; the driver compares them.
// Standard library only: the peers link a SQLite library, never the engine.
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
  bool runs_op(const std::string& op) const { return only.empty() || only == op; }
  std::vector<std::string> toArgs() const;
  // Parses the arguments written by toArgs(); answers false on an unknown or bad argument.
  bool fromArgs(const std::vector<std::string>& args, std::string& dump, std::string& db);
};

// The operation names in report order.
const std::vector<std::string>& operationNames();

// The console systems in the order the statistics window counts them.
const std::vector<std::string>& statisticsSystems();

// Ids to locate: a fixed pseudo-random sequence over 1..cheatCount.
std::vector<int> locateIds(const BenchParams& p);

// The memo text of inserted and edited entries (the same bytes on every engine).
std::string memoText(int n, int variant);

// ---- the search engine's term matcher ----------------------------------------------------------

// Plain terms are alternatives, "+" terms required, "-" terms excluded, quoted phrases allowed;
// exact = case-sensitive, wholeWord = occurrences bounded by non-alphanumerics.
bool searchMatches(const std::string& query, const std::string& text, bool exact, bool wholeWord);

// ---- timing and reporting ----------------------------------------------------------------------

// Runs op `runs` times and answers the median in milliseconds. check receives op's result of
// the last run.
double median(std::vector<double> values);
double medianMs(int runs, const std::function<long long()>& op, long long& check);

void printResult(const std::string& op, double ms, long long check, const std::string& note = {});
void printNotAvailable(const std::string& op, const std::string& why);
void printMaxRss();  // peak resident memory of this process (VmHWM, else ru_maxrss)

}  // namespace quill::bench
