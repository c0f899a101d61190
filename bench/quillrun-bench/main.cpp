// quillrun-bench: the catalogue's operations on this engine side by side with SQLite and SQLCipher.
//
//   quillrun-bench [--scale small|full|x10] [--runs N] [--seed N] [--json FILE] [--quick]
//
// Builds the synthetic catalogue (same scale and seed, same rows) in this engine's encrypted
// container, reads it back into a dump and loads the dump into a plain SQLite file and a SQLCipher
// file keyed with a raw 256-bit key. Each engine then runs the operations in a process of its own
// (this program with --engine-worker, quillrun-bench-sqlite, quillrun-bench-sqlcipher, one after
// the other): medians of N runs, the ratios this engine / SQLite and this engine / SQLCipher, the
// peak memory of each process, the cipher figures of cipher-bench, and at the end one line per
// ratio short of its target (<= 1.0x SQLCipher, <= 1.15x SQLite). The check column (rows, bytes
// of text and binary values read, and a digest of the order or content where it matters) is
// computed from what each operation produced and must agree across engines: a difference, an
// operation that fails on any side, or a worker that fails makes the exit code 1.
// --quick is --scale small --runs 1 with 200 located, inserted, edited and deleted entries.
//
// The comparison is made fair: the peers get the engine's page cache (32 MiB), 4 KiB pages,
// the engine's durability (see kDurability), their memo and BLOB columns last, and both sides
// read the same columns; the cold start reads files dropped from the operating system's cache.
//
// The container password and the SQLCipher key are random per run and reach the workers through
// the environment, never the command line.
#include <sys/random.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "BenchCommon.h"
#include "EngineSide.h"
#include "cli/catalogue/CatalogueBuilder.h"
#include "cli/catalogue/Synthetic.h"

namespace qb = quill::bench;
namespace qc = quill::catalogue;
namespace fs = std::filesystem;

namespace {

// main sets both variables before it starts the first child, since a child inherits the
// environment as it is at the fork. The engine worker reads this one back under the same name.
constexpr const char* kPasswordEnv = "QUILLRUN_BENCH_PASSWORD";
constexpr const char* kKeyEnv = "QUILLRUN_BENCH_KEY";
// These are upper limits for engine time divided by peer time. A ratio above its limit is printed
// as a shortfall but leaves the exit code alone.
constexpr double kTargetSqlite = 1.15;
constexpr double kTargetSqlcipher = 1.0;

// The durability both sides are compared at: one synced commit per unit of work.
constexpr const char* kDurability =
    "durability: one synced commit per unit of work on both sides (the engine's database commit,\n"
    "      rollback journal synced, after each post and delete; the peers: each statement its own\n"
    "      transaction, rollback journal, synchronous = FULL)";

// Answers 2, so that a wrong command line can be told from a failed benchmark, which exits with 1.
int usage() {
  std::fprintf(stderr,
               "usage: quillrun-bench [--scale small|full|x10] [--runs N] [--seed N] [--json FILE] [--only OPERATION|PREFIX*] [--quick]\n");
  return 2;
}

// Answers two hex digits per byte, so 16 bytes become 32 characters. It throws when the system
// gives no random bytes, so no run goes on with a partly filled secret.
std::string randomHex(size_t bytes) {
  std::vector<unsigned char> buf(bytes);
  size_t got = 0;
  // getrandom may deliver fewer bytes than asked, so the loop continues behind those already
  // received until the buffer is full.
  while (got < bytes) {
    const ssize_t n = getrandom(buf.data() + got, bytes - got, 0);
    if (n <= 0) throw std::runtime_error("no random bytes");
    got += static_cast<size_t>(n);
  }
  static const char* const hex = "0123456789abcdef";
  std::string s;
  for (unsigned char b : buf) {
    // The high half of the byte comes first: 0xA7 gives "a7".
    s += hex[b >> 4];
    s += hex[b & 15];
  }
  return s;
}

// Runs a program and answers its standard output; exit code in rc (-1: could not run).
std::string runProgram(const std::vector<std::string>& argv, int& rc) {
  // Stays -1 if the pipe, the fork or the wait fails. A child that started but could not execute
  // the program ends with 127 instead.
  rc = -1;
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return {};
  }
  if (pid == 0) {
    // Only standard output goes into the pipe. The child's standard error remains the driver's
    // own, so its messages appear directly and never mix with the report to be parsed.
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> args;
    // execv takes pointers to non-const characters and a list that ends in a null pointer. The
    // strings belong to argv, which lives until the new program replaces this process image.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only if execv failed. _exit leaves without flushing the copy of the parent's
    // standard output buffer that the fork made, which could otherwise print the same text twice.
    std::fprintf(stderr, "quillrun-bench: cannot run %s\n", args[0]);
    _exit(127);
  }
  // The parent must give up its write end: as long as any copy is open, read never reports the end
  // of the output and the loop below would wait forever.
  close(fds[1]);
  // All output is read before waiting for the child. The other order could hang, because a child
  // that fills the pipe blocks until someone reads while the parent blocks until the child ends.
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  // A child ended by a signal has no exit status and is given 128, so it still counts as failed.
  if (waitpid(pid, &status, 0) == pid) rc = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  return out;
}

// One operation as a worker reported it. With available false the operation was reported as "n/a"
// and ms stays 0; an operation the worker did not mention has no entry in the map at all, and the
// table code treats the two cases differently.
struct OpResult {
  bool available = false;
  double ms = 0;
  qb::Check check;
  std::string note;
};

// The result of one worker process. The operations read from its output are kept even if it failed
// afterwards, so the table can still show them.
struct WorkerReport {
  std::string engine;
  bool ran = false;
  std::string why;  // why it did not run
  std::map<std::string, OpResult> ops;
  std::vector<std::string> info;  // diagnostic lines of the worker
  // Taken from the worker's "maxrss" line and divided by 1024 for the table; 0 if the worker sent
  // no such line.
  long maxRssKb = 0;
};

// Reads the worker's output line by line, choosing by the first word: "info", "maxrss" or
// "result". Lines that begin otherwise are ignored. Only exit code 0 counts as having run.
WorkerReport parseReport(const std::string& engine, const std::string& out, int rc) {
  WorkerReport r;
  r.engine = engine;
  r.ran = rc == 0;
  if (!r.ran) r.why = rc == -1 ? "could not start" : "exit code " + std::to_string(rc);
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string kind;
    ls >> kind;
    if (kind == "info") {
      std::string rest;
      std::getline(ls, rest);
      // The remainder starts with the blank behind "info". Only that one character is dropped, so
      // indentation within the diagnostic line survives.
      r.info.push_back(rest.empty() ? rest : rest.substr(1));
    } else if (kind == "maxrss") {
      ls >> r.maxRssKb;
    } else if (kind == "result") {
      // A line such as "result browse 3.25 100 4096 77 cached" gives 3.25 ms, 100 rows, 4096
      // bytes, digest 77 and the note "cached". The time is read as text first because it may be
      // "n/a".
      std::string op, ms;
      OpResult o;
      unsigned long long digest = 0;
      ls >> op >> ms >> o.check.rows >> o.check.bytes >> digest;
      o.check.digest = digest;
      std::getline(ls, o.note);
      if (!o.note.empty() && o.note[0] == ' ') o.note.erase(0, 1);
      o.available = ms != "n/a";
      // A time that is neither "n/a" nor a number makes stod throw. main calls this function
      // inside its try block, so the run then ends with exit code 1.
      if (o.available) o.ms = std::stod(ms);
      r.ops[op] = o;
    }
  }
  return r;
}

// Quotes and backslashes are escaped, while control characters are dropped, so a line end inside a
// note disappears. The cast matters where char is signed: a byte such as 0xE4 would be negative,
// hence below 0x20, and would be dropped as well.
std::string jsonString(const std::string& s) {
  std::string o = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') o += '\\';
    if (static_cast<unsigned char>(c) < 0x20) continue;
    o += c;
  }
  return o + "\"";
}

std::string cell(const OpResult* o) {
  char buf[32];
  if (!o || !o->available) return "n/a";
  std::snprintf(buf, sizeof buf, "%.2f", o->ms);
  return buf;
}

// Divides the first time by the second, so 3 ms against 2 ms gives 1.5 and a value above 1 means
// the first side is slower. There is no ratio if either side lacks a time or the divisor is zero.
std::optional<double> ratio(const OpResult* a, const OpResult* b) {
  if (!a || !b || !a->available || !b->available || b->ms <= 0) return std::nullopt;
  return a->ms / b->ms;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // The engine side, run by the driver in a process of its own.
  if (!args.empty() && args[0] == "--engine-worker") {
    // This branch precedes the driver's own option loop because the worker takes arguments that
    // loop refuses, such as --db. The worker needs a container path and ignores any dump.
    qb::BenchParams p;
    std::string dump, db;
    if (!p.fromArgs({args.begin() + 1, args.end()}, dump, db) || db.empty()) return usage();
    const char* password = std::getenv(kPasswordEnv);
    if (!password) return usage();
    try {
      // The value returned here becomes the exit code that the driver's parseReport looks at.
      return qb::runEngineSide(p, db, password);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "quillrun-bench: engine side: %s\n", e.what());
      return 1;
    }
  }

  qc::SyntheticScale scale = qc::SyntheticScale::Small;
  std::string scaleName = "small", jsonPath;
  qb::BenchParams p;
  // These remember what was asked for explicitly, so that --quick fills in only the rest, wherever
  // it stands on the command line.
  bool scaleGiven = false, runsGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // This is the one option without a value, so it has to be handled before the test that a value
    // follows.
    if (a == "--quick") {
      p.quick = true;
      continue;
    }
    if (i + 1 >= args.size()) return usage();
    const std::string& v = args[++i];
    if (a == "--scale") {
      const auto s = qc::parseScale(v);
      if (!s) return usage();
      scale = *s;
      scaleName = v;
      scaleGiven = true;
    } else if (a == "--runs") {
      // atoi answers 0 for text that does not begin with a number, so the test for less than 1
      // refuses that too.
      p.runs = std::atoi(v.c_str());
      if (p.runs < 1) return usage();
      runsGiven = true;
    } else if (a == "--seed") {
      p.seed = std::strtoull(v.c_str(), nullptr, 10);
    } else if (a == "--only") {
      p.only = v;
    } else if (a == "--json") {
      jsonPath = v;
    } else {
      return usage();
    }
  }
  // With "--quick --scale full --runs 3" the scale and the three runs are kept, but the counts of
  // located and modified entries still become 200.
  if (p.quick) {
    if (!scaleGiven) scale = qc::SyntheticScale::Small, scaleName = "small";
    if (!runsGiven) p.runs = 1;
    p.locateCount = p.modifyCount = 200;
  }

  // The link names the running binary whatever the current folder or argv[0] is. The same path
  // starts the engine worker, and the peers and cipher-bench are looked for in its folder.
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const fs::path bin = self.parent_path();
  // mkdtemp writes the chosen name over the X characters, so this must be a writable array. The
  // folder it makes is accessible to its owner only.
  char tmpl[] = "/tmp/quillrun-bench-XXXXXX";
  if (!mkdtemp(tmpl)) {
    std::fprintf(stderr, "quillrun-bench: cannot make a temporary folder\n");
    return 1;
  }
  const fs::path folder = tmpl;
  const fs::path container = folder / "quillrun.edb";
  const fs::path dumpFile = folder / "catalogue.dump";
  int exitCode = 0;
  std::vector<WorkerReport> reports;
  std::vector<std::string> cipherLines, cipherShortfalls;
  // Everything that uses the temporary folder happens in this block. An exception sets the exit
  // code and falls through to the removal of the folder, so the files go away on that path too.
  try {
    const std::string password = randomHex(16);
    setenv(kPasswordEnv, password.c_str(), 1);
    // 32 random bytes are the 256 bits of a raw key, passed as 64 hex digits.
    setenv(kKeyEnv, randomHex(32).c_str(), 1);

    const auto t0 = std::chrono::steady_clock::now();
    int entries = 0;
    {
      // The scope ends the writer's life after the commit and before readContainer opens the same
      // container.
      qc::CatalogueWriter w(container, password);
      entries = qc::writeSynthetic(scale, p.seed, w);
      w.Commit();
    }
    const auto t1 = std::chrono::steady_clock::now();
    {
      // The tables live only in this block, so the copy of the whole catalogue in memory is
      // released before the workers are measured.
      std::vector<qb::DumpTable> tables = qb::readContainer(container.string(), password);
      double latest = 0;
      for (const qb::DumpTable& t : tables) {
        // The count comes from the rows really written, because the workers pick the ids they
        // locate from 1 to this number.
        if (t.name == "cheat") p.cheatCount = static_cast<int>(t.rows.size());
        if (t.name != "cheat" && t.name != "walk" && t.name != "konsole") continue;
        const int at = t.fieldPosition("AponDate");
        for (const auto& row : t.rows)
          if (!row[static_cast<size_t>(at)].null) latest = std::max(latest, row[static_cast<size_t>(at)].real);
      }
      // The date is a day number with the time as its fraction. A latest value of 39083.75 gives
      // 39083 - 89 = 38994, and the days 38994 to 39083, both included, are 90.
      p.sinceDay = static_cast<int>(std::floor(latest)) - 89;  // the last 90 days of the catalogue
      qb::writeDump(dumpFile.string(), tables);
    }
    const auto t2 = std::chrono::steady_clock::now();
    std::printf("quillrun-bench: scale %s, seed %llu, %d entries, %d run%s%s\n", scaleName.c_str(),
                static_cast<unsigned long long>(p.seed), entries, p.runs, p.runs == 1 ? "" : "s",
                p.quick ? " (quick)" : "");
    std::printf("  fair settings:\n"
                "    page cache: 32 MiB on every side (peers: cache_size = -32768)\n"
                "    page size: 4 KiB on every side (SQLCipher: cipher_page_size = 4096, its page MAC kept)\n"
                "    %s\n"
                "    columns: peer tables hold memo and BLOB columns last, titles ordered by the engine's collation;\n"
                "      both sides read the same columns (the sql-* operations every selected column)\n"
                "    cold start: files synced and dropped from the OS cache (posix_fadvise DONTNEED) before each run;\n"
                "      warm-start is the same start with the files cached\n"
                "    search walk: one matcher shared by every side, folding by the engine's collation (the program's\n"
                "      own needs Qt; a test holds both to the same answers)\n"
                "    rebuild-title-index: the rebuild timed, the rebuilt order read back outside the timing\n"
                "  check = rows/bytes[/digest] computed from what each operation produced\n"
                "  growth from full to x10: bench/quillrun-bench/growth.py\n",
                kDurability);
    std::printf("  container built in %.0f ms, read back in %.0f ms (%.1f MB)\n",
                std::chrono::duration<double, std::milli>(t1 - t0).count(),
                std::chrono::duration<double, std::milli>(t2 - t1).count(),
                static_cast<double>(fs::file_size(container)) / 1e6);
    // Standard output is buffered in blocks when it goes to a file or pipe. Without the flush the
    // settings would show up only after the long runs, behind anything the children write to
    // standard error.
    std::fflush(stdout);

    // Made only now because sinceDay and cheatCount were found while reading the container. All
    // three workers receive this one list, without which their checks could not be compared.
    const std::vector<std::string> params = p.toArgs();
    auto withParams = [&](std::vector<std::string> a) {
      a.insert(a.end(), params.begin(), params.end());
      return a;
    };
    int rc = 0;
    // The engine's report must be the first in the list, followed by SQLite and SQLCipher, since
    // the table below picks the reports by position.
    std::string out = runProgram(withParams({self.string(), "--engine-worker", "--db", container.string()}), rc);
    reports.push_back(parseReport("engine", out, rc));

    for (const char* peer : {"sqlite", "sqlcipher"}) {
      const std::string program = (bin / (std::string("quillrun-bench-") + peer)).string();
      const std::string file = (folder / (std::string(peer) + ".db")).string();
      const auto l0 = std::chrono::steady_clock::now();
      // Loading is a process of its own, so its memory does not count towards the peak of the
      // measured worker. Its output is discarded and only the exit code matters.
      runProgram({program, "--load", "--dump", dumpFile.string(), "--db", file}, rc);
      if (rc == 0) {
        std::printf("  %s loaded in %.0f ms (%.1f MB)\n", peer,
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - l0).count(),
                    static_cast<double>(fs::file_size(file)) / 1e6);
        std::fflush(stdout);
        out = runProgram(withParams({program, "--db", file}), rc);
        reports.push_back(parseReport(peer, out, rc));
      } else {
        // A report is added for a peer that could not be loaded as well. Without it SQLCipher
        // would move up to SQLite's position in the table. Its ran stays false, which makes the
        // exit code 1.
        WorkerReport r;
        r.engine = peer;
        r.why = "loading failed";
        reports.push_back(r);
      }
    }

    // The cipher figures are optional: if the program is not there the section is left out, and
    // its exit code is not looked at.
    const fs::path cipherBench = bin / "cipher-bench";
    if (fs::exists(cipherBench)) {
      std::vector<std::string> a = {cipherBench.string()};
      if (p.quick) a.push_back("--quick");
      out = runProgram(a, rc);
      std::istringstream in(out);
      std::string line;
      // rfind with position 0 tests for a prefix. The 17 characters of "short of target: " are cut
      // off and put back with "cipher" inserted, so these lines read like the shortfalls of the
      // operations.
      while (std::getline(in, line))
        if (line.rfind("decrypt:", 0) == 0 || line.rfind("encrypt:", 0) == 0) cipherLines.push_back(line);
        else if (line.rfind("short of target: ", 0) == 0) cipherShortfalls.push_back("short of target: cipher " + line.substr(17));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quillrun-bench: %s\n", e.what());
    exitCode = 1;
  }
  fs::remove_all(folder);
  // Past this point the engine's report is certain to exist, which the access to the first element
  // relies on.
  if (exitCode) return exitCode;

  // ---- the table ----
  const WorkerReport* engine = &reports[0];
  const WorkerReport* lite = reports.size() > 1 ? &reports[1] : nullptr;
  const WorkerReport* cipher = reports.size() > 2 ? &reports[2] : nullptr;
  auto find = [](const WorkerReport* r, const std::string& op) -> const OpResult* {
    if (!r) return nullptr;
    auto it = r->ops.find(op);
    return it == r->ops.end() ? nullptr : &it->second;
  };
  // A failed worker sets the exit code but does not end the output; whatever it reported before
  // failing still appears in the table.
  for (const WorkerReport& r : reports)
    if (!r.ran) {
      std::printf("  %s worker failed: %s\n", r.engine.c_str(), r.why.c_str());
      exitCode = 1;
    }

  std::printf("\n%-22s %11s %11s %11s %9s %11s  %s\n", "operation (ms)", "engine", "SQLite", "SQLCipher",
              "/SQLite", "/SQLCipher", "check");
  std::vector<std::string> shortfalls, mismatches, failures;
  for (const std::string& op : qb::operationNames()) {
    const OpResult* e = find(engine, op);
    const OpResult* l = find(lite, op);
    const OpResult* c = find(cipher, op);
    const auto rl = ratio(e, l), rc = ratio(e, c);
    char rls[16] = "-", rcs[16] = "-";
    if (rl) std::snprintf(rls, sizeof rls, "%.2fx", *rl);
    if (rc) std::snprintf(rcs, sizeof rcs, "%.2fx", *rc);
    // The check column shows the engine's figures, or SQLite's if the engine has none for this
    // operation.
    const OpResult* shown = e && e->available ? e : l;
    std::printf("%-22s %11s %11s %11s %9s %11s  %s\n", op.c_str(), cell(e).c_str(), cell(l).c_str(),
                cell(c).c_str(), rls, rcs, shown ? shown->check.text().c_str() : "-");
    // Only a ratio above the limit counts: 2.4 ms against 2.0 ms is 1.20 and falls short, 2.2 ms
    // against 2.0 ms is 1.10 and does not.
    if (rl && *rl > kTargetSqlite) {
      char buf[160];
      std::snprintf(buf, sizeof buf, "short of target: %s engine/SQLite %.2fx > %.2fx", op.c_str(), *rl, kTargetSqlite);
      shortfalls.push_back(buf);
    }
    if (rc && *rc > kTargetSqlcipher) {
      char buf[160];
      std::snprintf(buf, sizeof buf, "short of target: %s engine/SQLCipher %.2fx > %.2fx", op.c_str(), *rc,
                    kTargetSqlcipher);
      shortfalls.push_back(buf);
    }
    const std::tuple<const char*, const WorkerReport*, const OpResult*> sides[] = {
        {"engine", engine, e}, {"SQLite", lite, l}, {"SQLCipher", cipher, c}};
    // An operation without any result is a failure only if its worker ran and the --only filter
    // selected it. The operations of a worker that did not run are covered by the message about
    // the worker itself, unless it reported them as "n/a".
    for (const auto& [name, worker, r] : sides) {
      if (!r && worker && worker->ran && p.runs_op(op))
        failures.push_back(op + ": no result from " + name);
      else if (r && !r->available)
        failures.push_back(op + ": failed on " + name + " (" + r->note + ")");
    }
    // Each peer is compared with the engine, not with the other peer, and only where both sides
    // have a result; a missing one was dealt with above.
    for (const OpResult* peer : {l, c})
      if (e && peer && e->available && peer->available && !(e->check == peer->check))
        mismatches.push_back(op + ": engine check " + e->check.text() + ", " + (peer == l ? "SQLite" : "SQLCipher") +
                             " check " + peer->check.text());
  }
  // Joined before the final verdict, so that a cipher figure short of its target also suppresses
  // the line saying that every ratio meets its target.
  shortfalls.insert(shortfalls.end(), cipherShortfalls.begin(), cipherShortfalls.end());
  std::printf("\n%-20s", "peak memory (MB)");
  for (const WorkerReport& r : reports) std::printf("  %s %.1f", r.engine.c_str(), static_cast<double>(r.maxRssKb) / 1024);
  std::printf("\n");
  if (!cipherLines.empty()) {
    std::printf("cipher (cipher-bench):\n");
    for (const std::string& l : cipherLines) std::printf("  %s\n", l.c_str());
  }
  for (const WorkerReport& r : reports)
    for (const std::string& i : r.info) std::printf("%s\n", i.c_str());
  for (const std::string& f : failures) std::printf("OPERATION FAILED: %s\n", f.c_str());
  for (const std::string& m : mismatches) std::printf("RESULTS DIFFER: %s\n", m.c_str());
  for (const std::string& s : shortfalls) std::printf("%s\n", s.c_str());
  if (shortfalls.empty()) std::printf("every measured ratio meets its target\n");
  // Differing results and failed operations make the run fail; being slower than the target does
  // not.
  if (!mismatches.empty() || !failures.empty()) exitCode = 1;

  if (!jsonPath.empty()) {
    std::ofstream js(jsonPath, std::ios::trunc);
    js << "{\n  \"scale\": " << jsonString(scaleName) << ",\n  \"runs\": " << p.runs << ",\n  \"seed\": " << p.seed
       << ",\n  \"engines\": {";
    for (size_t i = 0; i < reports.size(); ++i) {
      const WorkerReport& r = reports[i];
      js << (i ? "," : "") << "\n    " << jsonString(r.engine) << ": {\"ran\": " << (r.ran ? "true" : "false")
         << ", \"maxrss_kb\": " << r.maxRssKb << ", \"operations\": {";
      // Operations without a result are skipped, so the loop index cannot tell whether a comma is
      // due. An operation reported as "n/a" is written, with null as its median.
      bool first = true;
      for (const std::string& op : qb::operationNames()) {
        const OpResult* o = find(&r, op);
        if (!o) continue;
        js << (first ? "" : ",") << "\n      " << jsonString(op) << ": {\"median_ms\": ";
        if (o->available) js << o->ms;
        else js << "null";
        js << ", \"rows\": " << o->check.rows << ", \"bytes\": " << o->check.bytes << ", \"digest\": "
           << o->check.digest << ", \"note\": " << jsonString(o->note) << "}";
        first = false;
      }
      js << "}}";
    }
    js << "\n  },\n  \"cipher\": [";
    for (size_t i = 0; i < cipherLines.size(); ++i) js << (i ? ", " : "") << jsonString(cipherLines[i]);
    js << "],\n  \"shortfalls\": [";
    for (size_t i = 0; i < shortfalls.size(); ++i) js << (i ? ", " : "") << jsonString(shortfalls[i]);
    js << "],\n  \"failures\": [";
    for (size_t i = 0; i < failures.size(); ++i) js << (i ? ", " : "") << jsonString(failures[i]);
    js << "],\n  \"mismatches\": [";
    for (size_t i = 0; i < mismatches.size(); ++i) js << (i ? ", " : "") << jsonString(mismatches[i]);
    js << "]\n}\n";
    // If the file could not be opened, the stream stays in its failed state through all the writes
    // above, so one test at the end is enough to notice it.
    if (!js) {
      std::fprintf(stderr, "quillrun-bench: cannot write %s\n", jsonPath.c_str());
      exitCode = 1;
    }
  }
  return exitCode;
}
