// The database commit and the idle commit: what a caller was told is done stays done after a
// power cut, a unit over two tables survives whole or not at all, a change left alone reaches
// the disk about a second later, and a writer killed at random moments loses no post
// acknowledged more than that wait before the kill.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "engine/EasyDatabase.h"
#include "engine/EasyTableHandles.h"
#include "engine/ZovuDevir.h"
#include "engine/platform/PlatformCrashSim.h"
#include "engine/platform/PlatformFaults.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string NewFolder() {
  std::string tmpl = (fs::is_directory("/dev/shm") ? std::string("/dev/shm") : std::string("/tmp")) +
                     "/quill_commitXXXXXX";
  EXPECT_NE(mkdtemp(tmpl.data()), nullptr);
  return tmpl + "/";
}

std::string MemoOf(int i) { return "memo " + std::to_string(i) + std::string(size_t(100 + (i * 37) % 3000), 'm'); }

// cheat (id, Titel, Text) and lager (nr, ID, Notiz) in the container catalogue.edb of folder.
void CreateTables(const std::string& database) {
  TZovuDevir cheat;
  cheat.SetDatabaseName(database);
  cheat.SetTableName("cheat");
  cheat.FieldDefs().Add("id", ftAutoInc);
  cheat.FieldDefs().Add("Titel", ftString, 40);
  cheat.FieldDefs().Add("Text", ftMemo);
  cheat.IndexDefs().Add("@titel", "Titel", 0);
  cheat.CreateTable();
  TZovuDevir lager;
  lager.SetDatabaseName(database);
  lager.SetTableName("lager");
  lager.FieldDefs().Add("nr", ftAutoInc);
  lager.FieldDefs().Add("ID", ftInteger);
  lager.CreateTable();
}

void Post(TZovuDevir& t, int i) {
  t.Append();
  t.FieldByName("Titel")->SetAsString("entry " + std::to_string(i));
  t.FieldByName("Text")->SetAsString(MemoOf(i));
  t.Post();
}

void PostLink(TZovuDevir& t, int i) {
  t.Append();
  t.FieldByName("ID")->SetAsString(std::to_string(i));
  t.Post();
}

// The titles of a table of the database in file (each row's memo checked), or an error text.
std::vector<std::string> Titles(const std::string& file, const std::string& table, std::string& error) {
  std::vector<std::string> out;
  try {
    TEasyDatabase db;
    db.SetDatabaseName("check");
    db.SetDatabaseFileName(file);
    db.Open();
    TZovuDevir t;
    t.SetDatabaseName("check");
    t.SetTableName(table);
    t.Open();
    for (t.First(); !t.Eof(); t.Next()) {
      if (table == "lager") {
        out.push_back(t.FieldByName("ID")->AsString());
        continue;
      }
      const std::string title = t.FieldByName("Titel")->AsString();
      const int i = std::stoi(title.substr(6));
      if (t.FieldByName("Text")->AsString() != MemoOf(i)) error = "the memo of " + title + " is not its own";
      out.push_back(title);
    }
    t.Close();
    db.Close();
  } catch (const std::exception& e) {
    error = e.what();
  }
  return out;
}

TEST(DatabaseCommit, WhatCommitReturnedAndWhatWasLeftIdleSurviveACutAndTwoTablesGoTogether) {
  const std::string data = NewFolder(), image = NewFolder();
  const std::string file = data + "catalogue.edb";
  std::unique_ptr<platform::TCrashRecorder> recorder;
  int64_t committed = 0, idle = 0, unitStart = 0, unitEnd = 0;
  {
    TEasyDatabase db;
    db.SetDatabaseName("work");
    db.SetDatabaseFileName(file);
    db.Open();
    CreateTables("work");
    TZovuDevir cheat, lager;
    cheat.SetDatabaseName("work");
    cheat.SetTableName("cheat");
    cheat.Open();
    lager.SetDatabaseName("work");
    lager.SetTableName("lager");
    lager.Open();
    db.Commit();
    recorder = std::make_unique<platform::TCrashRecorder>(data);
    Post(cheat, 1);
    db.Commit();
    committed = recorder->Mark();
    // Left alone: the engine commits it about a second later.
    Post(cheat, 2);
    // Room beyond the idle wait for a loaded machine (sanitizers, two cores, tests in parallel).
    std::this_thread::sleep_for(std::chrono::milliseconds(easy_tables::kIdleCommitMs + 5 * easy_tables::kIdlePollMs));
    idle = recorder->Mark();
    // One unit over two tables.
    unitStart = recorder->Mark();
    Post(cheat, 3);
    PostLink(lager, 3);
    db.Commit();
    unitEnd = recorder->Mark();
    recorder->Stop();
    cheat.Close();
    lager.Close();
    db.Close();
  }
  std::string error;
  for (uint64_t seed = 0; seed < 8; ++seed) {
    ASSERT_TRUE(recorder->MakeImage(committed, seed, image));
    EXPECT_EQ((std::vector<std::string>{"entry 1"}), Titles(image + "catalogue.edb", "cheat", error));
    EXPECT_EQ("", error);
    ASSERT_TRUE(recorder->MakeImage(idle, seed, image));
    EXPECT_EQ((std::vector<std::string>{"entry 1", "entry 2"}), Titles(image + "catalogue.edb", "cheat", error));
    EXPECT_EQ("", error);
  }
  EXPECT_GT(unitEnd, unitStart);
  for (int64_t cut = unitStart; cut <= unitEnd; ++cut) {
    SCOPED_TRACE(cut);
    ASSERT_TRUE(recorder->MakeImage(cut, uint64_t(cut) * 7919, image));
    const auto titles = Titles(image + "catalogue.edb", "cheat", error);
    const auto links = Titles(image + "catalogue.edb", "lager", error);
    EXPECT_EQ("", error);
    const bool whole = titles.size() == 3 && links == std::vector<std::string>{"3"};
    const bool none = titles.size() == 2 && links.empty();
    EXPECT_TRUE(whole || none) << titles.size() << " entries, " << links.size() << " links";
    if (cut == unitEnd) EXPECT_TRUE(whole);
  }
  fs::remove_all(data);
  fs::remove_all(image);
}

// The child creates the catalogue and posts entries through the dataset layer in bursts, with
// short pauses and pauses longer than the idle wait, never calling Commit; each post is
// acknowledged on the pipe once Post returned.
[[noreturn]] void PostUntilKilled(const std::string& file, int ackFd) {
  try {
    TEasyDatabase db;
    db.SetDatabaseName("work");
    db.SetDatabaseFileName(file);
    db.Open();
    CreateTables("work");
    db.Commit();
    TZovuDevir cheat;
    cheat.SetDatabaseName("work");
    cheat.SetTableName("cheat");
    cheat.Open();
    for (int i = 0;; ++i) {
      Post(cheat, i);
      if (write(ackFd, &i, sizeof i) != sizeof i) _exit(4);
      if (i % 10 == 9) std::this_thread::sleep_for(std::chrono::milliseconds(i % 20 == 19 ? 2600 : 300));
    }
  } catch (...) {
    _exit(3);
  }
}

TEST(DatabaseCommit, AKilledWriterKeepsEveryPostOlderThanTheIdleWait) {
  std::mt19937 random(20070);
  // The documented wait, and room for a loaded machine (sanitizers, two cores, tests in parallel).
  const auto wait = std::chrono::milliseconds(easy_tables::kIdleCommitMs + easy_tables::kIdlePollMs + 800);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const std::string data = NewFolder();
    const std::string file = data + "catalogue.edb";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      PostUntilKilled(file, fds[1]);
    }
    close(fds[1]);
    // Acknowledgements as they arrive, timed on this side.
    std::vector<Clock::time_point> acked;
    const auto start = Clock::now();
    const auto killAt = start + std::chrono::milliseconds(2500 + random() % 5000);
    std::thread reader([&] {
      int i = 0;
      while (read(fds[0], &i, sizeof i) == sizeof i) acked.push_back(Clock::now());
    });
    std::this_thread::sleep_until(killAt);
    kill(child, SIGKILL);
    const auto killed = Clock::now();
    int status = 0;
    waitpid(child, &status, 0);
    reader.join();
    close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;
    size_t mustHave = 0;
    while (mustHave < acked.size() && killed - acked[mustHave] > wait) ++mustHave;
    ASSERT_GT(mustHave, 0u);

    std::string error;
    const auto titles = Titles(file, "cheat", error);
    EXPECT_EQ("", error);
    EXPECT_GE(titles.size(), mustHave) << "of " << acked.size() << " acknowledged";
    EXPECT_LE(titles.size(), acked.size() + 1);
    std::vector<int> numbers;
    for (const auto& t : titles) numbers.push_back(std::stoi(t.substr(6)));
    std::sort(numbers.begin(), numbers.end());
    for (size_t i = 0; i < numbers.size(); ++i) ASSERT_EQ(int(i), numbers[i]) << "posts are kept in order, none twice";
    fs::remove_all(data);
  }
}

}  // namespace

namespace {

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(DatabaseCommit, ReadingLeavesTheContainerByteForByteAsItWas) {
  const std::string data = NewFolder();
  const std::string file = data + "catalogue.edb";
  {
    TEasyDatabase db;
    db.SetDatabaseName("work");
    db.SetDatabaseFileName(file);
    db.Open();
    CreateTables("work");
    TZovuDevir cheat;
    cheat.SetDatabaseName("work");
    cheat.SetTableName("cheat");
    cheat.Open();
    for (int i = 0; i < 5; ++i) Post(cheat, i);
    cheat.Close();
    db.Close();
  }
  const std::string before = Bytes(file);
  for (bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "read-write");
    std::string error;
    TEasyDatabase db;
    db.SetDatabaseName("read");
    db.SetDatabaseFileName(file);
    db.SetReadOnly(readOnly);
    db.Open();
    TZovuDevir cheat;
    cheat.SetDatabaseName("read");
    cheat.SetTableName("cheat");
    cheat.Open();
    int rows = 0;
    for (cheat.First(); !cheat.Eof(); cheat.Next()) rows += cheat.FieldByName("Text")->AsString().empty() ? 0 : 1;
    EXPECT_EQ(5, rows);
    db.Commit();
    cheat.Close();
    db.Close();
    EXPECT_EQ(before, Bytes(file));
    EXPECT_FALSE(fs::exists(file + "-journal"));
  }
  fs::remove_all(data);
}

// The k-th write, resize or sync of a commit fails: the commit reports it, and the next open finds
// the catalogue as the last successful commit left it.
TEST(DatabaseCommit, AFailedCommitIsReportedAndTheNextOpenFindsTheStateBeforeIt) {
  bool succeeded = false;
  int failures = 0;
  for (int64_t k = 1; k < 200 && !succeeded; ++k) {
    SCOPED_TRACE(k);
    const std::string data = NewFolder();
    const std::string file = data + "catalogue.edb";
    std::string error;
    {
      TEasyDatabase db;
      db.SetDatabaseName("work");
      db.SetDatabaseFileName(file);
      db.Open();
      CreateTables("work");
      TZovuDevir cheat;
      cheat.SetDatabaseName("work");
      cheat.SetTableName("cheat");
      cheat.Open();
      for (int i = 0; i < 3; ++i) Post(cheat, i);
      db.Commit();
      for (int i = 3; i < 6; ++i) Post(cheat, i);
      {
        platform::TFaultPlan plan;
        plan.Ops = platform::foWrite | platform::foResize | platform::foSync;
        plan.Nth = k;
        plan.PathContains = data;
        platform::TScopedFault fault(plan);
        try {
          db.Commit();
          succeeded = true;
        } catch (const std::exception& e) {
          error = e.what();
        }
        try {
          cheat.Close();
          db.Close();
        } catch (const std::exception&) {
        }
      }
    }
    const auto titles = Titles(file, "cheat", error);
    if (succeeded) {
      EXPECT_EQ(6u, titles.size());
    } else {
      ++failures;
      EXPECT_NE("", error) << "a failed commit went unreported";
      EXPECT_EQ((std::vector<std::string>{"entry 0", "entry 1", "entry 2"}), titles) << error;
    }
    fs::remove_all(data);
  }
  EXPECT_TRUE(succeeded);
  EXPECT_GT(failures, 2);
}

}  // namespace
