// quillrun-edb, run as a program: commands, exit codes, password sources.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/platform/PlatformFaults.h"
#include "engine/storage/ESingleFileSystem.h"

namespace {

// Drives the quillrun-edb binary through a shell and judges it by exit status and by the text it
// prints. The fixture gives a test its own temporary directory, and its Run method passes input
// and output through files there, so checks on the captured text must come before the next Run. In
// these tests 0 means success, 1 a failed operation or a container that is not sound, and 2 a
// malformed command line. One test also opens the container in-process, to stop a commit halfway.
const std::string kProgram = QUILL_BINARY_DIR "/bin/quillrun-edb";

class EdbTest : public ::testing::Test {
 protected:
  // mkdtemp overwrites the XXXXXX in place, hence the writable templ.data(). db_ is only a name at
  // this point; a test's first put creates the container.
  void SetUp() override {
    std::string templ = ::testing::TempDir() + "edbXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(templ.data()));
    dir_ = templ;
    db_ = dir_ + "/c.edb";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // A file that cannot be opened reads as an empty string, not as an error.
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The temporary stream is closed at the end of the statement, so the bytes are in the file
  // before a program is started on it.
  void Spit(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }

  // Runs the program with the arguments (already quoted), stdin from a file holding input, and
  // the environment password when given. Answers the exit status; out_ and err_ hold the output.
  int Run(const std::string& args, const std::string& input = {}, const char* envPassword = nullptr) {
    Spit(dir_ + "/in", input);
    // Without envPassword the variable is removed, so a value set in the caller's shell cannot
    // leak into the test.
    std::string cmd = envPassword ? "QUILLRUN_DB_PASSWORD='" + std::string(envPassword) + "' " : "env -u QUILLRUN_DB_PASSWORD ";
    cmd += "'" + kProgram + "' " + args + " <'" + dir_ + "/in' >'" + dir_ + "/out' 2>'" + dir_ + "/err'";
    const int status = std::system(cmd.c_str());
    out_ = Slurp(dir_ + "/out");
    err_ = Slurp(dir_ + "/err");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Quotes only by wrapping, so s must not contain a single quote itself.
  std::string Q(const std::string& s) { return "'" + s + "'"; }

  std::string dir_, db_, out_, err_;
};

TEST_F(EdbTest, PutCatListRemove) {
  // The explicit length keeps the bytes after the embedded NUL, which would otherwise end the
  // string at "a".
  const std::string binary("a\0b\xff\n", 5);
  ASSERT_EQ(0, Run("put " + Q(db_) + " 'sub\\f.bin'", binary)) << err_;
  ASSERT_EQ(0, Run("put " + Q(db_) + " top.txt", "hello")) << err_;
  EXPECT_EQ(0, Run("cat " + Q(db_) + " 'sub\\f.bin'"));
  EXPECT_EQ(binary, out_);
  EXPECT_EQ(0, Run("ls " + Q(db_)));
  EXPECT_NE(std::string::npos, out_.find("\\sub\\f.bin\t5\t"));
  EXPECT_NE(std::string::npos, out_.find("\\top.txt\t5\t"));
  EXPECT_NE(std::string::npos, out_.find("\\sub\t0\t"));
  EXPECT_EQ(0, Run("info " + Q(db_)));
  // Three items from two puts: the folder sub, created on the way, counts beside f.bin and
  // top.txt.
  EXPECT_NE(std::string::npos, out_.find("DIRItemCount       3\n"));
  EXPECT_NE(std::string::npos, out_.find("Encrypted          0\n"));
  EXPECT_EQ(0, Run("check " + Q(db_)));
  EXPECT_EQ(0, Run("rm " + Q(db_) + " top.txt"));
  EXPECT_EQ(1, Run("cat " + Q(db_) + " top.txt"));
  EXPECT_NE(std::string::npos, err_.find("top.txt"));
  EXPECT_EQ(1, Run("rm " + Q(db_) + " top.txt"));
  EXPECT_EQ(1, Run("rm " + Q(dir_ + "/missing.edb") + " x"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/missing.edb"));
}

// A change whose commit failed after the container was written leaves a hot journal: info shows
// it, check refuses to call the container sound, recover rolls the change back.
TEST_F(EdbTest, HotJournalIsShownCheckedAndRecovered) {
  ASSERT_EQ(0, Run("put " + Q(db_) + " a.txt", "committed")) << err_;
  {
    // The enclosing block ends this object's life before the program opens the same container. The
    // fault is declared later, so it is lifted before fs is destroyed.
    TESingleFileSystem fs(db_, -1, 8, 4096, "", false, kESFSModeReadWrite | kESFSShareDenyWrite);
    const int32_t h = fs.FileOpen("a.txt", kESFSModeReadWrite);
    ASSERT_GE(h, 0);
    ASSERT_EQ(13, fs.FileWrite(h, "not committed", 13));
    fs.FileClose(h);
    platform::TFaultPlan plan;
    plan.Ops = platform::foSync;
    plan.Nth = 2;  // the journal is synced, the container's sync fails
    // The journal's path is db_ plus "-journal", so it matches too; that is why its sync counts as
    // the first.
    plan.PathContains = db_;
    platform::TScopedFault fault(plan);
    EXPECT_FALSE(fs.Flush());
  }
  ASSERT_TRUE(std::filesystem::exists(db_ + "-journal"));
  EXPECT_EQ(0, Run("info " + Q(db_)));
  EXPECT_NE(std::string::npos, out_.find("Journal            HOT\n")) << out_;
  EXPECT_EQ(1, Run("check " + Q(db_)));
  EXPECT_NE(std::string::npos, out_.find("journal HOT")) << out_;
  EXPECT_EQ(0, Run("recover " + Q(db_))) << out_ << err_;
  EXPECT_NE(std::string::npos, out_.find("rolled back")) << out_;
  EXPECT_EQ(0, Run("check " + Q(db_))) << out_;
  EXPECT_EQ(0, Run("cat " + Q(db_) + " a.txt"));
  EXPECT_EQ("committed", out_);
  EXPECT_EQ(0, Run("info " + Q(db_)));
  EXPECT_NE(std::string::npos, out_.find("Journal            none\n")) << out_;
  EXPECT_EQ(0, Run("recover " + Q(db_)));
  EXPECT_NE(std::string::npos, out_.find("nothing to roll back")) << out_;
}

TEST_F(EdbTest, UsageErrors) {
  // Run inserts these unquoted, so the shell splits them at spaces, and "" runs the program with
  // no arguments.
  const char* cases[] = {"", "info", "bogus x", "cat x", "put x", "info x y", "--password secret info x",
                         "--password-file", "--page-size 0 put x y"};
  for (const char* args : cases) EXPECT_EQ(2, Run(args)) << args;
}

TEST_F(EdbTest, PasswordFromEnvironmentOrFile) {
  ASSERT_EQ(0, Run("put " + Q(db_) + " s.txt", "secret text", "pw1"));
  EXPECT_EQ(0, Run("cat " + Q(db_) + " s.txt", {}, "pw1"));
  EXPECT_EQ("secret text", out_);
  EXPECT_EQ(1, Run("cat " + Q(db_) + " s.txt", {}, "nope"));
  EXPECT_NE(std::string::npos, err_.find("invalid password specified"));
  // The rejected password must not be echoed in the message.
  EXPECT_EQ(std::string::npos, err_.find("nope"));
  EXPECT_EQ(1, Run("cat " + Q(db_) + " s.txt"));
  // The line end is not part of the password.
  Spit(dir_ + "/pw", "pw1\n");
  EXPECT_EQ(0, Run("--password-file " + Q(dir_ + "/pw") + " cat " + Q(db_) + " s.txt"));
  EXPECT_EQ("secret text", out_);
  EXPECT_EQ(1, Run("--password-file " + Q(dir_ + "/none") + " cat " + Q(db_) + " s.txt"));
}

TEST_F(EdbTest, CheckReportsDamage) {
  // 2000 bytes cannot fit in fewer than four 544-byte pages.
  ASSERT_EQ(0, Run("--page-size 544 --extent 2 put " + Q(db_) + " a", std::string(2000, 'x')));
  EXPECT_EQ(0, Run("check " + Q(db_)));
  EXPECT_NE(std::string::npos, out_.find("sound"));
  // Flip one byte of the last page (a data page of "a") and the header stays valid.
  std::string bytes = Slurp(db_);
  // XOR with a non-zero value changes the byte whatever it held.
  bytes[bytes.size() - 10] ^= 0x55;
  Spit(db_, bytes);
  EXPECT_EQ(1, Run("check " + Q(db_)));
  EXPECT_NE(std::string::npos, out_.find("does not read: code -11")) << out_;
  EXPECT_EQ(1, Run("cat " + Q(db_) + " a"));
}

}  // namespace
