// Files and inputs built to hurt, through the real programs: each case gives a clear error (or
// a clear refusal), exits with a failure status, and leaves the file as it was.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/ReadLimited.h"

namespace {

namespace fs = std::filesystem;

const std::string kEdb = QUILL_BINARY_DIR "/bin/quillrun-edb";
const std::string kSql = QUILL_BINARY_DIR "/bin/quillrun-sql";

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Spit(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string Q(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

uint32_t Get32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(b[at + size_t(i)]);
  return v;
}

void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (8 * i));
}

class HostileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = ::testing::TempDir() + "hostileXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(templ.data()));
    dir_ = templ;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs a program with the arguments (quoted already) and stdin from input, with a time limit
  // so that a program that would block fails the test instead of hanging it. Answers the exit
  // status (-1 when killed); err_ and out_ hold what it wrote.
  int Run(const std::string& program, const std::string& args, const std::string& input = {}) {
    Spit(dir_ + "/stdin", input);
    const std::string cmd = "env -u QUILLRUN_DB_PASSWORD timeout 20 " + Q(program) + " " + args + " <" +
                            Q(dir_ + "/stdin") + " >" + Q(dir_ + "/stdout") + " 2>" + Q(dir_ + "/stderr");
    const int status = std::system(cmd.c_str());
    out_ = Slurp(dir_ + "/stdout");
    err_ = Slurp(dir_ + "/stderr");
    return WIFEXITED(status) && WEXITSTATUS(status) != 124 ? WEXITSTATUS(status) : -1;
  }

  // A fresh container holding one small file.
  std::string FreshContainer(const std::string& name) {
    const std::string path = dir_ + "/" + name;
    EXPECT_EQ(0, Run(kEdb, "put " + Q(path) + " a.txt", "hello")) << err_;
    return path;
  }

  std::string dir_, out_, err_;
};

// The container header: found by its signature after the stream's part header; its checksum
// is the XOR of the little-endian words after it.
void PatchHeader(std::string& file, const std::vector<std::pair<size_t, uint32_t>>& fields) {
  const size_t at = file.find("AASFSSGN");
  ASSERT_NE(at, std::string::npos);
  for (const auto& [offset, value] : fields) Put32(file, at + offset, value);
  uint32_t x = 0;
  for (size_t i = 12; i < 256; i += 4) x ^= Get32(file, at + i);
  Put32(file, at + 8, x);
}

TEST_F(HostileTest, ContainerHeadersThatContradictTheirMapsAreRefusedOnOpen) {
  struct Case {
    const char* what;
    std::vector<std::pair<size_t, uint32_t>> fields;  // offset in the header, value
  };
  const Case cases[] = {
      // No GAM page although a PFS page is there (room for it in a first, partial extent).
      {"GAMPageCount 0, ExtentPageCount 1026", {{28, 0}, {20, 1026}}},
      {"GAMPageCount 0", {{28, 0}}},
      {"GAMPageCount 2 for one PFS page", {{28, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = FreshContainer("c.edb");
    std::string bytes = Slurp(path);
    PatchHeader(bytes, c.fields);
    Spit(path, bytes);
    for (const std::string& args : {"put " + Q(path) + " b.txt", "info " + Q(path), "check " + Q(path)}) {
      EXPECT_EQ(1, Run(kEdb, args, "more")) << args << ": " << err_;
      EXPECT_NE(err_.find("GAMPageCount"), std::string::npos) << args << ": " << err_;
      EXPECT_EQ(Slurp(path), bytes) << args;
    }
    fs::remove(path);
  }
}

TEST_F(HostileTest, RecordSizesHaveALimitAtCreateAndAtOpen) {
  const std::string db = dir_ + "/db";
  fs::create_directory(db);
  // Declared by a statement: refused before any file is written.
  for (const char* sql : {"create table h (s char(2000000000))", "create table h (a char(600000), b char(600000))",
                          "create table h (w widestring(1100000))"}) {
    SCOPED_TRACE(sql);
    EXPECT_EQ(1, Run(kSql, Q(db) + " -c " + Q(sql)));
    EXPECT_NE(err_.find("has a record larger than 1048576 bytes"), std::string::npos) << err_;
    EXPECT_FALSE(fs::exists(db + "/h.dat"));
  }
  // Declared by a table file with no records: its field header says 1,946,157,072 bytes.
  ASSERT_EQ(0, Run(kSql, Q(db) + " -c " + Q("create table h (s char(10))"))) << err_;
  std::string dat = Slurp(db + "/h.dat");
  const size_t fieldSize = 284 + 256 + 3;  // table header, then the first field header's name
  ASSERT_EQ(Get32(dat, fieldSize), 11u);
  Put32(dat, fieldSize, 1946157072u);
  Spit(db + "/h.dat", dat);
  struct Use {
    const char* sql;
    const char* error;  // a query names the table it cannot open (native error 4)
  };
  for (const Use& u : {Use{"insert into h values ('x')", "has a record larger than 1048576 bytes"},
                       Use{"select * from h", "Cannot open table 'h'."},
                       Use{"select count(*) from h", "Cannot open table 'h'."}}) {
    SCOPED_TRACE(u.sql);
    EXPECT_EQ(1, Run(kSql, Q(db) + " -c " + Q(u.sql)));
    EXPECT_NE(err_.find(u.error), std::string::npos) << err_;
    EXPECT_EQ(Slurp(db + "/h.dat"), dat);
  }
  // A large record within the limit is fine.
  EXPECT_EQ(0, Run(kSql, Q(db) + " -c " + Q("create table big (a char(1000000))"))) << err_;
}

TEST_F(HostileTest, ADatabasePathIsARegularFileOrAFolder) {
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  struct Case {
    const std::string& program;
    std::string args;
    const char* error;
  };
  const Case cases[] = {
      {kEdb, "info " + Q(fifo), "is not a regular file"},
      {kEdb, "put " + Q(fifo) + " a.txt", "is not a regular file"},
      {kEdb, "ls /dev/null", "is not a regular file"},
      {kSql, Q(fifo) + " -c " + Q("select * from t"), "is neither a regular file nor a folder"},
      {kSql, "/dev/null -c " + Q("select * from t"), "is neither a regular file nor a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(1, Run(c.program, c.args, "data")) << "blocked or crashed: " << err_;
    EXPECT_NE(err_.find(c.error), std::string::npos) << err_;
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(HostileTest, AFailedCreateLeavesNothingBehind) {
  // A password the container cannot take: no file is made.
  const std::string fresh = dir_ + "/fresh.edb";
  Spit(dir_ + "/pw", std::string(33, 'p') + "\n");
  EXPECT_EQ(1, Run(kEdb, "--password-file " + Q(dir_ + "/pw") + " put " + Q(fresh) + " a.txt", "x"));
  EXPECT_NE(err_.find("Password length should be shorter then 32"), std::string::npos) << err_;
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_EQ(0, Run(kEdb, "put " + Q(fresh) + " a.txt", "x")) << err_;  // the name is free for a sound create
}

TEST_F(HostileTest, NamesAreRefusedRatherThanRewritten) {
  const std::string path = FreshContainer("c.edb");
  const std::string before = Slurp(path);
  const std::string longName(260, 'n');
  for (const std::string& name : {std::string(".."), std::string("."), std::string("c//d"), std::string("a/../b"),
                                  std::string("./x"), std::string("d\\"), longName, "sub/" + longName}) {
    SCOPED_TRACE(name.substr(0, 20));
    EXPECT_EQ(1, Run(kEdb, "put " + Q(path) + " " + Q(name), "data"));
    EXPECT_NE(err_.find("Invalid name"), std::string::npos) << err_;
    EXPECT_EQ(Slurp(path), before);
  }
  // Two long names that share their first 259 characters do not address one file.
  const std::string stored(259, 'n');
  ASSERT_EQ(0, Run(kEdb, "put " + Q(path) + " " + Q(stored), "kept")) << err_;
  EXPECT_EQ(1, Run(kEdb, "cat " + Q(path) + " " + Q(stored + "x")));
  EXPECT_EQ(0, Run(kEdb, "cat " + Q(path) + " " + Q(stored)));
  EXPECT_EQ(out_, "kept");

  // Table names make file names: one the store would resolve elsewhere is refused.
  const std::string db = dir_ + "/db";
  fs::create_directory(db);
  const std::string container = dir_ + "/t.edb";
  for (const std::string& where : {db, container}) {
    for (const char* sql : {"create table \"..\\x\" (a integer)", "create table \"a//b\" (a integer)",
                            "create table \"../x\" (a integer)"}) {
      SCOPED_TRACE(where + ": " + sql);
      EXPECT_EQ(1, Run(kSql, Q(where) + " -c " + Q(sql)));
      EXPECT_NE(err_.find("invalid table name"), std::string::npos) << err_;
      EXPECT_EQ(0, Run(kSql, Q(where) + " -c " + Q(".tables"))) << err_;
      EXPECT_EQ(out_, "");
    }
  }
  EXPECT_FALSE(fs::exists(dir_ + "/x.dat"));
}

TEST_F(HostileTest, OutsideInputIsReadOnlyAsFarAsItCanBeUsed) {
  const std::string kCatalogue = QUILL_BINARY_DIR "/bin/quillrun-catalogue";
  const std::string path = FreshContainer("c.edb");
  const std::string before = Slurp(path);
  struct Case {
    const std::string& program;
    std::string args;
    const char* error;
  };
  const Case cases[] = {
      {kEdb, "--password-file /dev/zero info " + Q(path), "has a first line longer than 4096 bytes"},
      {kEdb, "--password-file /dev/zero put " + Q(path) + " b.txt", "has a first line longer than 4096 bytes"},
      {kSql, "--password-file /dev/zero " + Q(path) + " -c " + Q("select 1 from t"),
       "has a first line longer than 4096 bytes"},
      {kCatalogue, "--check " + Q(path) + " --ini /dev/zero", "is larger than 4194304 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_NE(0, Run(c.program, c.args));
    EXPECT_NE(err_.find(c.error), std::string::npos) << err_;
    EXPECT_EQ(Slurp(path), before);
  }
  // The limit itself, at a size a test can afford.
  std::istringstream in(std::string(100, 'x'));
  bool tooLong = false;
  EXPECT_EQ(ReadAtMost(in, 99, tooLong).size(), 100u);
  EXPECT_TRUE(tooLong);
  std::istringstream fits(std::string(100, 'x'));
  EXPECT_EQ(ReadAtMost(fits, 100, tooLong).size(), 100u);
  EXPECT_FALSE(tooLong);
}

}  // namespace
