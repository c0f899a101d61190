// The command-line programs' manners: --help, nothing created by a statement that only reads,
// and text in the terminal's encoding unless --raw asks for the stored bytes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const std::string kBin = QUILL_BINARY_DIR "/bin/";

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Q(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class ShellMannersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = ::testing::TempDir() + "mannersXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(templ.data()));
    dir_ = templ;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs bin/program with the arguments under the given locale (LC_ALL).
  int Run(const std::string& program, const std::string& args, const std::string& locale = "C") {
    const std::string cmd = "env -u QUILLRUN_DB_PASSWORD LC_ALL=" + locale + " " + Q(kBin + program) + " " + args +
                            " </dev/null >" + Q(dir_ + "/out") + " 2>" + Q(dir_ + "/err");
    const int status = std::system(cmd.c_str());
    out_ = Slurp(dir_ + "/out");
    err_ = Slurp(dir_ + "/err");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string dir_, out_, err_;
};

TEST_F(ShellMannersTest, HelpPrintsTheUsageAndSucceeds) {
  for (const char* program : {"quillrun-sql", "quillrun-edb", "quillrun-catalogue"}) {
    for (const char* flag : {"--help", "-h"}) {
      SCOPED_TRACE(std::string(program) + " " + flag);
      EXPECT_EQ(0, Run(program, flag));
      EXPECT_EQ(out_.rfind("usage: " + std::string(program), 0), 0u) << out_;
      EXPECT_EQ(err_, "");
    }
  }
}

TEST_F(ShellMannersTest, AStatementThatOnlyReadsCreatesNothing) {
  const std::string missing = dir_ + "/mistyped.edb";
  struct Case {
    const char* program;
    std::string args;
  };
  const Case cases[] = {
      {"quillrun-sql", Q(missing) + " -c " + Q("select * from cheat")},
      {"quillrun-sql", Q(missing) + " -c " + Q(".tables")},
      {"quillrun-sql", Q(missing) + " -c " + Q(".schema cheat")},
      {"quillrun-edb", "info " + Q(missing)},
      {"quillrun-edb", "ls " + Q(missing)},
      {"quillrun-edb", "cat " + Q(missing) + " a.txt"},
      {"quillrun-edb", "check " + Q(missing)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(1, Run(c.program, c.args));
    EXPECT_NE(err_.find("mistyped.edb"), std::string::npos) << err_;
    EXPECT_FALSE(fs::exists(missing));
  }
  // A statement that writes makes the container, as before.
  EXPECT_EQ(0, Run("quillrun-sql", Q(missing) + " -c " + Q("create table t (a integer)"))) << err_;
  EXPECT_TRUE(fs::exists(missing));
}

TEST_F(ShellMannersTest, TextFollowsTheTerminalEncodingUnlessRaw) {
  const std::string db = dir_ + "/db";
  fs::create_directory(db);
  // Typed in UTF-8 on a UTF-8 terminal: the engine stores Windows-1252 (0xE4 for "ä").
  ASSERT_EQ(0, Run("quillrun-sql", Q(db) + " -c " + Q("create table satzzähler (wört char(10))") + " -c " +
                                       Q("insert into satzzähler values ('Grüße €')"),
                   "C.UTF-8"))
      << err_;
  EXPECT_TRUE(fs::exists(db + "/satzz\xE4hler.dat"));
  EXPECT_EQ(0, Run("quillrun-sql", Q(db) + " -c " + Q("select * from satzzähler") + " -c .tables", "C.UTF-8")) << err_;
  EXPECT_EQ(out_, "wört\nGrüße €\nsatzzähler\n");
  // --raw, or a terminal that is not UTF-8: the stored bytes.
  const std::string stored = "w\xF6rt\nGr\xFC\xDF" "e \x80\n";
  EXPECT_EQ(0, Run("quillrun-sql", "--raw " + Q(db) + " -c " + Q("select * from satzz\xE4hler"), "C.UTF-8")) << err_;
  EXPECT_EQ(out_, stored);
  EXPECT_EQ(0, Run("quillrun-sql", Q(db) + " -c " + Q("select * from satzz\xE4hler"), "C")) << err_;
  EXPECT_EQ(out_, stored);
  // Messages name things in the terminal's encoding too.
  EXPECT_EQ(1, Run("quillrun-sql", Q(db) + " -c " + Q("select * from gehäuse"), "C.UTF-8"));
  EXPECT_NE(err_.find("'gehäuse'"), std::string::npos) << err_;
}

}  // namespace
