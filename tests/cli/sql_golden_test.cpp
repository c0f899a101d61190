// Golden scripts: every tests/sql/NAME.sql is run through quillrun-sql on a fresh folder
// database and its output compared with tests/sql/NAME.out.
//
// A script is cut into runs at lines that read exactly "-- run"; each run is one invocation of
// the program on the same database (the first error ends a run, so each error case is a run of
// its own). The expected output of a run is what the program wrote on standard output, then
// each line it wrote on standard error prefixed by "! ", then "! status N" when it did not end
// with status 0; the database folder, where a message names it, reads "<db>". With
// QUILL_GOLDEN_UPDATE=1 in the environment the .out files are rewritten from what the program
// wrote (for review before they are kept).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kProgram = QUILL_BINARY_DIR "/bin/quillrun-sql";
const fs::path kScripts = fs::path(QUILL_SOURCE_DIR) / "tests" / "sql";

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::vector<std::string> Scripts() {
  std::vector<std::string> names;
  if (fs::is_directory(kScripts))
    for (const auto& entry : fs::directory_iterator(kScripts))
      if (entry.path().extension() == ".sql") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Runs(const std::string& script) {
  std::vector<std::string> runs(1);
  std::istringstream in(script);
  std::string line;
  while (std::getline(in, line)) {
    if (line == "-- run") {
      runs.emplace_back();
      continue;
    }
    runs.back() += line + "\n";
  }
  return runs;
}

class SqlGoldenTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    std::string templ = ::testing::TempDir() + "sqlgoldXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(templ.data()));
    dir_ = templ;
    fs::create_directory(dir_ + "/db");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs one part of a script and answers its expected-output form.
  std::string Run(const std::string& statements) {
    std::ofstream(dir_ + "/run.sql", std::ios::binary) << statements;
    const std::string cmd = "env -u QUILLRUN_DB_PASSWORD " + Quote(kProgram) + " " + Quote(dir_ + "/db") + " " +
                            Quote(dir_ + "/run.sql") + " </dev/null >" + Quote(dir_ + "/out") + " 2>" +
                            Quote(dir_ + "/err");
    const int status = std::system(cmd.c_str());
    std::string result = Slurp(dir_ + "/out");
    std::istringstream err(Slurp(dir_ + "/err"));
    std::string line;
    while (std::getline(err, line)) result += "! " + line + "\n";
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code != 0) result += "! status " + std::to_string(code) + "\n";
    // Messages that name the database show it as <db>: the folder is a new one for each run.
    const std::string db = dir_ + "/db";
    for (size_t at = result.find(db); at != std::string::npos; at = result.find(db, at)) result.replace(at, db.size(), "<db>");
    return result;
  }

  std::string dir_;
};

TEST_P(SqlGoldenTest, OutputMatches) {
  const fs::path script = kScripts / (GetParam() + ".sql");
  const fs::path expectedFile = kScripts / (GetParam() + ".out");
  std::string actual;
  for (const std::string& run : Runs(Slurp(script))) actual += Run(run);
  const char* update = std::getenv("QUILL_GOLDEN_UPDATE");
  if (update && std::string(update) == "1") {
    std::ofstream(expectedFile, std::ios::binary) << actual;
    GTEST_SKIP() << "rewrote " << expectedFile;
  }
  ASSERT_TRUE(fs::exists(expectedFile)) << expectedFile << " is missing";
  EXPECT_EQ(Slurp(expectedFile), actual) << "script " << script;
}

INSTANTIATE_TEST_SUITE_P(Scripts, SqlGoldenTest, ::testing::ValuesIn(Scripts()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The scripts are found at all (an empty list would pass silently).
TEST(SqlGoldenScriptsTest, ScriptsAreThere) { EXPECT_FALSE(Scripts().empty()) << kScripts; }

}  // namespace
