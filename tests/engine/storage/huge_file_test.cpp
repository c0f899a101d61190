// The multi-part stream: spilling into parts, the start behind foreign bytes, broken and hostile
// chains, growth and shrinking, in-memory streams, and faults from below.
#include "engine/storage/ESFSJournal.h"
#include "engine/storage/ESFSHugeFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <iterator>
#include <string>
#include <vector>

#include "engine/ETblExcept.h"
#include "engine/platform/PlatformFaults.h"
#include "engine/platform/PlatformFile.h"

namespace {

constexpr int64_t kPart = 10000;
constexpr int64_t kData = kPart - 280;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Pattern(size_t n, int seed = 0) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + seed) % 251);
  return s;
}

// A part header as the stream writes it.
std::string PartHeader(int64_t partSize, const std::string& next) {
  std::string h(280, '\0');
  std::memcpy(h.data(), "AAMVHFSS", 8);
  for (int i = 0; i < 8; ++i) h[8 + i] = static_cast<char>(static_cast<uint64_t>(partSize) >> (8 * i));
  std::memcpy(h.data() + 16, next.data(), std::min<size_t>(next.size(), 261));
  return h;
}

class HugeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = ::testing::TempDir() + "hugefileXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(templ.data()));
    dir_ = templ + "/";
    base_ = dir_ + "quill.edb";
  }
  void TearDown() override {
    std::vector<platform::TDirEntry> entries;
    platform::ListDirectory(dir_, entries);
    for (const auto& e : entries) platform::DeleteFile(dir_ + e.Name);
    ::rmdir(dir_.c_str());
  }

  // A stream whose logical bytes are data, written with part size kPart.
  void MakeStream(const std::string& data, int64_t partSize = kPart) {
    TESFSHugeFile f(base_, partSize, false, false, false);
    ASSERT_TRUE(f.InternalOpen(true, false));
    f.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    f.Close();
  }

  std::string Contents(TESFSHugeFile& f) {
    std::string out(static_cast<size_t>(f.GetSize()), '\0');
    f.Seek(0, 0);
    f.ReadBuffer(out.data(), f.GetSize());
    return out;
  }

  std::string dir_;
  std::string base_;
};

TEST_F(HugeFileTest, SpillsIntoASecondPartNamedAfterTheFirst) {
  const std::string data = Pattern(kData + 1);
  {
    TESFSHugeFile f(base_, kPart, false, false, false);
    ASSERT_TRUE(f.InternalOpen(true, false));
    f.WriteBuffer(data.data(), kData);
    EXPECT_EQ(1, f.PartCount());
    EXPECT_FALSE(platform::FileExists(base_ + "1"));
    f.WriteBuffer(data.data() + kData, 1);
    EXPECT_EQ(2, f.PartCount());
    f.Close();
  }
  const std::string first = ReadAll(base_);
  ASSERT_EQ(static_cast<size_t>(kPart), first.size());
  EXPECT_EQ(PartHeader(kPart, "quill.edb1"), first.substr(0, 280));
  const std::string second = ReadAll(base_ + "1");
  EXPECT_EQ(PartHeader(kPart, ""), second.substr(0, 280));
  EXPECT_EQ(281u, second.size());

  TESFSHugeFile f(base_, -1, false, false, false);
  ASSERT_TRUE(f.InternalOpen(false, false));
  EXPECT_FALSE(f.ChainBroken());
  EXPECT_EQ(kPart, f.PartSize());
  EXPECT_EQ(kData + 1, f.GetSize());
  EXPECT_EQ(data, Contents(f));
  // A read across the boundary.
  char pair[2];
  f.Seek(0, kData - 1);
  f.ReadBuffer(pair, 2);
  EXPECT_EQ(data.substr(kData - 1, 2), std::string(pair, 2));
}

TEST_F(HugeFileTest, PartSizeLimits) {
  try {
    TESFSHugeFile f(base_, 379, false, false, false);
    FAIL() << "part size 379 accepted";
  } catch (const EEngineError& e) {
    EXPECT_STREQ("File part size is too small. Minimal part size is 380", e.what());
  }
  TESFSHugeFile f(base_, 380, false, false, false);
  ASSERT_TRUE(f.InternalOpen(true, false));
  const std::string data = Pattern(350);  // three and a half parts of 100 bytes
  f.WriteBuffer(data.data(), 350);
  EXPECT_EQ(4, f.PartCount());
  EXPECT_EQ(data, Contents(f));
  // The largest part of an ordinary volume is the default one.
  EXPECT_EQ(0x7FFFFFFF, TESFSHugeFile(base_, -1, false, false, false).PartSize());
}

TEST_F(HugeFileTest, FoundBehindForeignBytes) {
  // A container stream: its own signature follows the part header.
  const std::string data = "AASFSSGN" + Pattern(3000);
  MakeStream(data);
  // Foreign bytes in front, including a decoy part signature that is not followed by a container.
  std::string foreign = Pattern(1000, 7);
  std::memcpy(foreign.data() + 100, "AAMVHFSS", 8);
  WriteAll(base_, foreign + ReadAll(base_));
  {
    TESFSHugeFile f(base_, -1, false, false, false);
    ASSERT_TRUE(f.InternalOpen(false, false));
    EXPECT_EQ(1000, f.StartOffset());
    EXPECT_EQ(static_cast<int64_t>(data.size()), f.GetSize());
    EXPECT_EQ(data, Contents(f));
    // Growing past the first part: it holds D - S logical bytes.
    const std::string more = Pattern(kData, 3);
    f.Seek(2, 0);
    f.WriteBuffer(more.data(), kData);
    EXPECT_EQ(2, f.PartCount());
    ASSERT_TRUE(f.Flush());
    EXPECT_EQ(kPart, platform::FileSize(base_));
    f.Close();
  }
  EXPECT_EQ(foreign, ReadAll(base_).substr(0, 1000));
  TESFSHugeFile f(base_, -1, false, false, false);
  ASSERT_TRUE(f.InternalOpen(false, false));
  EXPECT_EQ(data + Pattern(kData, 3), Contents(f));
}

TEST_F(HugeFileTest, SignatureStraddlingTheSearchBlockIsFound) {
  const std::string data = "AASFSSGN" + Pattern(100);
  MakeStream(data, 1000000);  // room for the prefix in the first part
  const std::string foreign(static_cast<size_t>(TESFSHugeFile::kStartSearchBlock - 2), 'x');
  WriteAll(base_, foreign + ReadAll(base_));
  TESFSHugeFile f(base_, -1, false, false, false);
  ASSERT_TRUE(f.InternalOpen(false, false));
  EXPECT_EQ(static_cast<int64_t>(foreign.size()), f.StartOffset());
  EXPECT_EQ(data, Contents(f));
}

TEST_F(HugeFileTest, SeekPastEndAndWriteGrows) {
  TESFSHugeFile f(base_, kPart, false, false, false);
  ASSERT_TRUE(f.InternalOpen(true, false));
  EXPECT_EQ(5000, f.Seek(0, 5000));
  f.WriteBuffer("!", 1);
  EXPECT_EQ(5001, f.GetSize());
  // Across parts: every part before the last is filled to the part size.
  const int64_t far = 2 * kData + 17;
  EXPECT_EQ(far, f.Seek(1, far - 5001));
  f.WriteBuffer("?", 1);
  EXPECT_EQ(far + 1, f.GetSize());
  EXPECT_EQ(3, f.PartCount());
  EXPECT_EQ(kPart, platform::FileSize(base_ + "1"));
  std::string expected(static_cast<size_t>(far + 1), '\0');
  expected[5000] = '!';
  expected[static_cast<size_t>(far)] = '?';
  EXPECT_EQ(expected, Contents(f));
  // Reading beyond the end is an error; reading at the end answers nothing.
  f.Seek(2, 0);
  char c;
  EXPECT_EQ(0, f.Read(&c, 1));
  f.Seek(2, 1);
  EXPECT_THROW(f.Read(&c, 1), EEngineError);
}

TEST_F(HugeFileTest, NegativePositionsAreRefused) {
  TESFSHugeFile f(base_, kPart, false, false, false);
  ASSERT_TRUE(f.InternalOpen(true, false));
  f.WriteBuffer("abcdef", 6);
  try {
    f.Seek(0, -1);
    FAIL();
  } catch (const EEngineError& e) {
    EXPECT_STREQ("TESFSHugeFile.Seek - Offset < 0 from file beginning.", e.what());
  }
  f.Seek(0, 2);
  EXPECT_THROW(f.Seek(1, -3), EEngineError);
  EXPECT_THROW(f.Seek(2, -7), EEngineError);
  EXPECT_EQ(2, f.GetPosition());  // unchanged by the refused seeks
  EXPECT_EQ(0, f.Seek(2, -6));
}

TEST_F(HugeFileTest, ShrinkingDeletesPartsAndClearsTheLink) {
  MakeStream(Pattern(3 * kData));
  {
    TESFSHugeFile f(base_, -1, false, false, false);
    ASSERT_TRUE(f.InternalOpen(false, false));
    ASSERT_EQ(3, f.PartCount());
    ASSERT_TRUE(f.SetSize(100));
    EXPECT_EQ(100, f.GetSize());
    EXPECT_EQ(100, f.GetPosition());
    EXPECT_EQ(1, f.PartCount());
    f.Close();
  }
  EXPECT_FALSE(platform::FileExists(base_ + "1"));
  EXPECT_FALSE(platform::FileExists(base_ + "2"));
  EXPECT_EQ(PartHeader(kPart, "") + Pattern(100), ReadAll(base_));

  TESFSHugeFile f(base_, -1, false, false, false);
  ASSERT_TRUE(f.InternalOpen(false, false));
  EXPECT_THROW(f.DeleteLastPartFile(), EEngineError);
}

TEST_F(HugeFileTest, BrokenChainOpensOnlyWithToleranceAndThenReadOnly) {
  const std::string data = Pattern(kData + 500);
  MakeStream(data);
  ASSERT_TRUE(platform::RenameFile(base_ + "1", dir_ + "moved"));
  {
    TESFSHugeFile f(base_, -1, false, false, false);
    EXPECT_FALSE(f.InternalOpen(false, false));
    EXPECT_FALSE(f.IsOpen());
  }
  TESFSHugeFile f(base_, -1, false, false, false);
  ASSERT_TRUE(f.InternalOpen(false, true));
  EXPECT_TRUE(f.ChainBroken());
  EXPECT_TRUE(f.ReadOnly());
  EXPECT_EQ(1, f.PartCount());
  EXPECT_EQ(data.substr(0, kData), Contents(f));
  // Nothing is written through a broken chain.
  f.Seek(2, 0);
  EXPECT_EQ(0, f.Write("x", 1));
  EXPECT_FALSE(f.SetSize(10));
  f.Close();
  EXPECT_EQ(static_cast<int64_t>(kPart), platform::FileSize(base_));
  EXPECT_FALSE(platform::FileExists(base_ + "1"));
}

TEST_F(HugeFileTest, HostileSuccessorNamesAreNotFollowed) {
  // A valid-looking part lies at each place a hostile name points to.
  ASSERT_TRUE(platform::CreateDirectory(dir_ + "sub"));
  const std::string part = PartHeader(kPart, "") + Pattern(50);
  WriteAll(dir_ + "sub/quill.edb1", part);
  WriteAll(dir_ + "other1", part);
  const std::string names[] = {"sub/quill.edb1", "../quill.edb1", dir_ + "other1", "other1", "quill.edb",
                               "QUILL.EDB", "quill.edb1x"};
  for (const auto& next : names) {
    SCOPED_TRACE(next);
    WriteAll(base_, PartHeader(kPart, next) + Pattern(kData));
    TESFSHugeFile strict(base_, -1, false, false, false);
    EXPECT_FALSE(strict.InternalOpen(false, false));
    TESFSHugeFile tolerant(base_, -1, false, false, false);
    ASSERT_TRUE(tolerant.InternalOpen(false, true));
    EXPECT_EQ(1, tolerant.PartCount());
    EXPECT_TRUE(tolerant.ReadOnly());
  }
  // A loop through a second part back to the first.
  WriteAll(base_, PartHeader(kPart, "quill.edb1") + Pattern(kData));
  WriteAll(base_ + "1", PartHeader(kPart, "quill.edb") + Pattern(kData));
  TESFSHugeFile strict(base_, -1, false, false, false);
  EXPECT_FALSE(strict.InternalOpen(false, false));
  TESFSHugeFile tolerant(base_, -1, false, false, false);
  ASSERT_TRUE(tolerant.InternalOpen(false, true));
  EXPECT_EQ(2, tolerant.PartCount());
  EXPECT_EQ(2 * kData, tolerant.GetSize());
}

TEST_F(HugeFileTest, DamagedFirstHeaderDoesNotOpen) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string unterminated = PartHeader(kPart, "");
  std::memset(unterminated.data() + 16, 'n', 261);
  std::string badSignature = PartHeader(kPart, "");
  badSignature[7] = 'T';
  const Case cases[] = {
      {"part size 379", PartHeader(379, "") + Pattern(99)},
      {"negative part size", PartHeader(-1000, "") + Pattern(100)},
      {"absurd part size", PartHeader(INT64_MAX, "") + Pattern(100)},
      {"unterminated name", unterminated + Pattern(100)},
      {"bad signature", badSignature + Pattern(100)},
      {"shorter than a header", PartHeader(kPart, "").substr(0, 279)},
      // A start offset that leaves the first part no room: 1000 foreign bytes, part size 1280.
      {"start beyond the first part", Pattern(1000, 9) + PartHeader(1280, "") + "AASFSSGN" + Pattern(10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAll(base_, c.bytes);
    TESFSHugeFile f(base_, -1, false, false, false);
    EXPECT_FALSE(f.InternalOpen(false, true));
  }
}

TEST_F(HugeFileTest, CreateDeletesOnlyPartsOfTheStream) {
  // An old stream of three parts whose second part is followed by a foreign file of a part's name
  // pattern; and a foreign file the new stream must step over when naming its parts.
  MakeStream(Pattern(2 * kData + 10));
  WriteAll(dir_ + "notes.txt", "keep me");
  // Point the last part at a foreign file: it must survive.
  std::string last = ReadAll(base_ + "2");
  WriteAll(base_ + "2", PartHeader(kPart, "notes.txt") + last.substr(280));
  WriteAll(base_ + "7", "foreign, named like a part");
  {
    TESFSHugeFile f(base_, kPart, false, false, false);
    ASSERT_TRUE(f.InternalOpen(true, false));
    EXPECT_EQ(0, f.GetSize());
    EXPECT_FALSE(platform::FileExists(base_ + "1"));
    EXPECT_FALSE(platform::FileExists(base_ + "2"));
    const std::string data = Pattern(kData * 7 + 1);
    f.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    EXPECT_EQ(base_ + "8", f.PartFileName(7));  // "quill.edb7" exists already
    f.Close();
  }
  EXPECT_EQ("keep me", ReadAll(dir_ + "notes.txt"));
  EXPECT_EQ("foreign, named like a part", ReadAll(base_ + "7"));
  // Deleting the stream leaves the foreign file it stepped over.
  TESFSHugeFile f(base_, kPart, false, false, false);
  EXPECT_TRUE(f.DeleteAllParts());
  for (int i : {1, 2, 3, 4, 5, 6, 8}) EXPECT_FALSE(platform::FileExists(base_ + std::to_string(i))) << i;
  EXPECT_FALSE(platform::FileExists(base_));
  EXPECT_TRUE(platform::FileExists(base_ + "7"));
}

TEST_F(HugeFileTest, APartInUseIsNotDeleted) {
  MakeStream(Pattern(kData + 10));
  platform::TOpenOptions shared;
  auto reader = platform::TPlatformFile::Open(base_ + "1", shared);
  ASSERT_TRUE(reader);
  TESFSHugeFile f(base_, kPart, false, false, false);
  EXPECT_FALSE(f.DeleteAllParts());
  EXPECT_TRUE(platform::FileExists(base_ + "1"));
  reader.reset();
  EXPECT_TRUE(f.DeleteAllParts());
  EXPECT_FALSE(platform::FileExists(base_ + "1"));
}

TEST_F(HugeFileTest, InMemoryStreamLoadsTheFileAndNeverWritesBack) {
  const std::string data = Pattern(kData + 900);
  MakeStream(data);
  const std::string before = ReadAll(base_) + ReadAll(base_ + "1");
  TESFSHugeFile f(base_, -1, true, false, false);
  ASSERT_TRUE(f.InternalOpen(false, false));
  EXPECT_EQ(2, f.PartCount());
  EXPECT_EQ(data, Contents(f));
  const std::string more = Pattern(2 * kData, 5);
  f.Seek(2, 0);
  f.WriteBuffer(more.data(), static_cast<int64_t>(more.size()));
  EXPECT_EQ(4, f.PartCount());
  // Closing keeps the bytes; opening again finds them.
  f.Close();
  ASSERT_TRUE(f.InternalOpen(false, false));
  EXPECT_EQ(data + more, Contents(f));
  EXPECT_EQ(before, ReadAll(base_) + ReadAll(base_ + "1"));
  EXPECT_FALSE(platform::FileExists(base_ + "2"));
  EXPECT_THROW(f.InternalOpen(false, false), EEngineError);  // already open

  TESFSMemoryFile m("m");
  EXPECT_THROW(m.Open(false), EEngineError);
}

TEST_F(HugeFileTest, ShortWriteSurfacesAsShortCount) {
  // Transfers that fail at once: the stream without its journal.
  TRollbackJournal::SetEnabled(false);
  TESFSHugeFile f(base_, kPart, false, false, false);
  const bool opened = f.InternalOpen(true, false);
  TRollbackJournal::SetEnabled(true);
  ASSERT_TRUE(opened);
  const std::string data = Pattern(1000);
  {
    platform::TFaultPlan plan;
    plan.Ops = platform::foWrite;
    plan.Nth = 1;
    plan.Kind = platform::TFaultKind::Short;
    plan.PathContains = dir_;
    platform::TScopedFault fault(plan);
    EXPECT_EQ(500, f.Write(data.data(), 1000));
    EXPECT_EQ(1, platform::TFaults::Fired());
    EXPECT_EQ(500, f.GetSize());
    EXPECT_EQ(1000, f.Write(data.data(), 1000));  // only the first write faults
  }
  {
    platform::TFaultPlan plan;
    plan.Kind = platform::TFaultKind::NoSpace;
    plan.Persistent = true;
    platform::TScopedFault fault(plan);
    try {
      f.WriteBuffer(data.data(), 10);
      FAIL();
    } catch (const EEngineError& e) {
      EXPECT_STREQ("TESFSHugeFile.WriteBuffer - Stream write error.", e.what());
    }
    // Adding a part fails as well: the write ends where the first part does.
    f.Seek(0, kData - 4);
    EXPECT_EQ(0, f.Write(data.data(), 8));
  }
  {
    platform::TFaultPlan plan;
    plan.Ops = platform::foRead;
    plan.Kind = platform::TFaultKind::Fail;
    platform::TScopedFault fault(plan);
    char buffer[100];
    f.Seek(0, 0);
    EXPECT_EQ(0, f.Read(buffer, 100));
    EXPECT_EQ(100, f.Read(buffer, 100));
  }
}

// Random writes, resizes, reads and reopenings against a plain string, with parts of 100 data
// bytes so that nearly every operation crosses parts; on disk and in memory, with and without a
// foreign prefix in front of the first part.
TEST_F(HugeFileTest, ModelOfWritesResizesAndReopens) {
  struct Variant {
    bool inMemory;
    size_t prefix;
  };
  for (const Variant v : {Variant{false, 0}, Variant{false, 37}, Variant{true, 0}, Variant{true, 37}}) {
    SCOPED_TRACE(std::string(v.inMemory ? "memory" : "disk") + ", prefix " + std::to_string(v.prefix));
    std::mt19937 rng(static_cast<unsigned>(v.prefix + (v.inMemory ? 1000 : 0)));
    // The stream begins with the container signature, so that it is found behind a prefix.
    std::string model = "AASFSSGN";
    {
      TESFSHugeFile f(base_, 380, false, false, false);
      ASSERT_TRUE(f.InternalOpen(true, false));
      f.WriteBuffer(model.data(), 8);
      f.Close();
    }
    if (v.prefix > 0) WriteAll(base_, std::string(v.prefix, 'p') + ReadAll(base_));
    auto f = std::make_unique<TESFSHugeFile>(base_, -1, v.inMemory, false, false);
    ASSERT_TRUE(f->InternalOpen(false, false));
    ASSERT_EQ(static_cast<int64_t>(v.prefix), f->StartOffset());
    for (int step = 0; step < 1500; ++step) {
      const int op = static_cast<int>(rng() % 10);
      if (op < 5) {  // write somewhere, possibly beyond the end
        const size_t at = 8 + rng() % (model.size() + 150);
        const std::string bytes = Pattern(1 + rng() % 260, step);
        f->Seek(0, static_cast<int64_t>(at));
        ASSERT_EQ(static_cast<int64_t>(bytes.size()), f->Write(bytes.data(), static_cast<int64_t>(bytes.size())));
        if (model.size() < at) model.resize(at, '\0');
        model.replace(at, std::min(bytes.size(), model.size() - at), bytes);
        if (model.size() < at + bytes.size()) model.append(bytes, model.size() - at, std::string::npos);
      } else if (op < 7) {  // grow or shrink
        const size_t size = 8 + rng() % (model.size() + 300);
        ASSERT_TRUE(f->SetSize(static_cast<int64_t>(size)));
        model.resize(size, '\0');
      } else if (op < 9) {  // read a range
        const size_t at = rng() % (model.size() + 1);
        const size_t n = rng() % 300;
        std::string got(n, '\0');
        f->Seek(0, static_cast<int64_t>(at));
        const int64_t read = f->Read(got.data(), static_cast<int64_t>(n));
        ASSERT_EQ(std::min(n, model.size() - at), static_cast<size_t>(read));
        ASSERT_EQ(model.substr(at, n), got.substr(0, static_cast<size_t>(read))) << "step " << step;
      } else {  // close and open again
        f->Close();
        if (!v.inMemory) f = std::make_unique<TESFSHugeFile>(base_, -1, false, false, false);
        ASSERT_TRUE(f->InternalOpen(false, false)) << "step " << step;
      }
      ASSERT_EQ(static_cast<int64_t>(model.size()), f->GetSize()) << "step " << step;
      // No part beyond the one holding the end; at a part boundary that may be an empty part.
      const auto end = static_cast<int64_t>(model.size() + v.prefix);
      ASSERT_TRUE(f->PartCount() == (end + 99) / 100 || f->PartCount() == end / 100 + 1)
          << "step " << step << ": " << f->PartCount() << " parts for " << end << " bytes";
    }
    ASSERT_EQ(model, Contents(*f));
    f.reset();
    TESFSHugeFile cleanup(base_, 380, false, false, false);
    ASSERT_TRUE(cleanup.DeleteAllParts());
  }
}

}  // namespace

// A flush syncs the parts that were written or cut since the last sync, and only those; a sync
// that fails is tried again on the next flush.
TEST_F(HugeFileTest, FlushSyncsOnlyPartsWithNewWrites) {
  MakeStream(Pattern(size_t(kData) * 2 + 100));  // three parts
  // The syncs of the parts themselves: the stream without its journal (with it, a commit syncs
  // the journal, the parts written and the journal again).
  TRollbackJournal::SetEnabled(false);
  TESFSHugeFile f(base_, -1, false, false, false);
  const bool opened = f.InternalOpen(false, false);
  TRollbackJournal::SetEnabled(true);
  ASSERT_TRUE(opened);
  auto syncsOf = [&](const std::function<void()>& step) {
    platform::TFaultPlan plan;
    plan.Ops = platform::foSync;
    plan.Nth = 1 << 30;  // count, never fault
    platform::TScopedFault counting(plan);
    step();
    return platform::TFaults::Counted();
  };
  std::string buf(64, '\0');
  EXPECT_EQ(0, syncsOf([&] {
    f.Seek(0, 5);
    f.ReadBuffer(buf.data(), 64);
    EXPECT_TRUE(f.Flush());
  }));
  EXPECT_EQ(1, syncsOf([&] {
    f.Seek(0, kData + 10);  // inside the second part
    f.WriteBuffer("abc", 3);
    EXPECT_TRUE(f.Flush());
    EXPECT_TRUE(f.Flush());
  }));
  {
    platform::TFaultPlan plan;
    plan.Ops = platform::foSync;
    platform::TScopedFault failing(plan);
    f.Seek(0, 1);
    f.WriteBuffer("x", 1);
    EXPECT_FALSE(f.Flush());
  }
  EXPECT_EQ(1, syncsOf([&] { EXPECT_TRUE(f.Flush()); }));
}
