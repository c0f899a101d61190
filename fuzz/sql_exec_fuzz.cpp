// Fuzz target for the SQL executor: statements run through the statement runner of quillrun-sql
// against a small database in a container (two tables with indexes, strings, numbers, dates,
// memos and NULLs), made once and restored before every input. Each line of the input is fed
// as the shell feeds typed lines; a statement that fails is dropped and the next one runs.
// Anything must give rows or an engine error, never a crash, a hang or a huge allocation.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/FuzzFiles.h"
#include "cli/sql/SqlShell.h"
#include "engine/platform/ETblExcept.h"

namespace {

std::string Scratch() {
  static const std::string path = fuzzfiles::ScratchPath("sql_exec_fuzz", "q.edb");
  return path;
}

std::vector<uint8_t> ReadFile(const std::string& path) { return fuzzfiles::ReadAll(path); }
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) { fuzzfiles::WriteAll(path, bytes); }

const char kSchema[] =
    "CREATE TABLE a (id AUTOINC, x INTEGER, s CHAR(20), d DATE, f FLOAT, m MEMO);\n"
    "CREATE INDEX ax ON a (x);\n"
    "CREATE INDEX as1 ON a (s);\n"
    "CREATE TABLE b (y INTEGER, t CHAR(10), PRIMARY KEY (y));\n"
    "INSERT INTO a (x, s, d, f, m) VALUES (1, 'one', '2007-01-15', 1.5, 'memo one');\n"
    "INSERT INTO a (x, s, d, f, m) VALUES (NULL, 'Zwei', NULL, -2.25, NULL);\n"
    "INSERT INTO a (x, s, d, f, m) VALUES (3, NULL, '2006-12-31', 0, 'x');\n"
    "INSERT INTO a (x, s, d, f, m) VALUES (1, '\xe4\xf6\xfc', '1999-02-28', 1e10, '');\n"
    "INSERT INTO b (y, t) VALUES (1, 'b1');\n"
    "INSERT INTO b (y, t) VALUES (3, NULL);\n"
    "INSERT INTO b (y, t) VALUES (4, 'b4');\n";

const std::vector<uint8_t>& Seed() {
  static const std::vector<uint8_t> bytes = [] {
    std::remove(Scratch().c_str());
    std::ostringstream out;
    {
      sqlshell::TSqlShell shell(Scratch(), "fuzz", out);
      shell.Open();
      shell.RunText(kSchema);
    }
    return ReadFile(Scratch());
  }();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  WriteFile(Scratch(), Seed());
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::ostringstream out;
  try {
    sqlshell::TSqlShell shell(Scratch(), "fuzz", out);
    shell.Open();
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      try {
        shell.FeedLine(text.substr(start, end - start));
      } catch (const EEngineError&) {
        shell.Discard();
      }
      start = end + 1;
    }
    try {
      shell.Finish();
    } catch (const EEngineError&) {
    }
  } catch (const EEngineError&) {
  }
  return 0;
}
