// Damaged and hostile container files, and the database password.
#include <algorithm>
#include <functional>

#include "engine/storage/ESFSEngine.h"
#include "engine/storage/ESFSPassword.h"
#include "engine/storage/container_fixture.h"

using namespace container_test;

namespace {

// Builds small containers through the engine, closes them and then treats them as plain bytes. The
// damage tests edit a copy of those bytes at computed offsets, write it back and see how opening,
// reading, checking and growing respond. An edit meant to get past a checksum recomputes it once
// the bytes it covers are in place. Containers are closed before their file is read raw or
// rewritten, so that the bytes on disk are the finished ones. The password tests vary the password
// of a container and of one file in it, and search the raw bytes for plain content.
const char kCorrupted[] = "TESingleFileSystem.LoadHeader - Invalid ESFS file, header is corrupted.";

// Where the interesting pages of the undamaged container lie, so that mutations can find them in
// raw bytes without opening it again.
struct Layout {
  int32_t dirPage = 0, mapPage = 0, dataPage = 0;
  // Length of the checksummed part of a directory page: whole 512-byte entries only, so it is
  // smaller than the 4064 data bytes that map and data pages use.
  size_t dirBytes = 0;
};

// Gives each test a fresh container with two files and its undamaged image. File "a" has 5000
// bytes and needs two data pages (4064 + 936), so slots 0 and 1 of its map are both in use.
class DamageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto fs = CreateContainer(path_);
    PutFile(*fs, "a", Pattern(5000, 1));
    PutFile(*fs, "b", Pattern(100, 2));
    layout_.dirPage = fs->Directory().Pages()[0];
    layout_.dirBytes = size_t(fs->Directory().EntriesPerPage()) * 512;
    // Item 0 is "a" and item 1 is "b", in the order they were put; the tests rely on these
    // positions.
    const auto& maps = fs->PageMaps().GetMaps(fs->Directory().ReadItem(0));
    layout_.mapPage = maps.MapPages[0];
    layout_.dataPage = maps.DataPages[0];
    // The container must be closed before the image is taken, or original_ could lack pages not
    // yet written.
    fs.reset();
    original_ = ReadAll(path_);
  }

  // Must stay ahead of path_: members are initialized in declaration order, and path_ calls
  // dir_.File().
  TempFolder dir_;
  std::string path_ = dir_.File("d.edb");
  Layout layout_;
  Bytes original_;
};

TEST_F(DamageTest, TamperedFilesGiveClearErrors) {
  const size_t H = kPartHeader;
  // A case with neither error text and a zero readCode must open and read normally. When the open
  // is refused or the read throws, readCode is not looked at.
  struct Case {
    const char* name;
    std::function<void(Bytes&, const Layout&)> mutate;
    const char* openError;  // expected exception text on open (prefix), or nullptr
    const char* readError;  // expected exception text when reading "a" (prefix), or nullptr
    int32_t readCode;       // expected LastError after a short read of "a", or 0 for a good read
  };
  // Builds a mutation that sets one header field and repairs the checksum, so the open has to
  // judge the value itself. The values are captured by copy because the returned function runs
  // after this call has ended.
  auto header32 = [H](size_t at, uint32_t v) {
    return [H, at, v](Bytes& b, const Layout&) {
      Put32(b, H + at, v);
      FixHeaderChecksum(b);
    };
  };
  // The header checksum covers bytes 12 to 255 of the container header. Changing byte 100
  // therefore makes it stale, while the signature byte at 2 lies outside it and must be caught by
  // its own test. Likewise the first word of a page is not under the page checksum, so the looping
  // chain needs only the header repaired.
  const Case cases[] = {
      {"header byte changed", [H](Bytes& b, const Layout&) { b[H + 100] ^= 1; }, kCorrupted, nullptr, 0},
      {"signature changed", [H](Bytes& b, const Layout&) { b[H + 2] = 'X'; }, kCorrupted, nullptr, 0},
      {"version changed with checksum", header32(12, 0x3F800000), nullptr, nullptr, 0},
      {"page size zero", header32(16, 0), kCorrupted, nullptr, 0},
      {"page size absurd", header32(16, 1u << 30), kCorrupted, nullptr, 0},
      {"extent page count zero", header32(20, 0), kCorrupted, nullptr, 0},
      {"extent page count changed under the pages", header32(20, 7),
       "TFreeSpaceManager.Create - PageCount", nullptr, 0},
      {"entry count beyond the directory pages", header32(44, 1000), kCorrupted, nullptr, 0},
      {"map counts too small", header32(32, 0), "TFreeSpaceManager.Create - PFSPageCount", nullptr, 0},
      {"directory chain loops",
       [H](Bytes& b, const Layout& l) {
         Put32(b, H + 36, 2);
         FixHeaderChecksum(b);
         Put32(b, PageOffset(l.dirPage, 4096), uint32_t(l.dirPage));
       },
       "TDIRManager.Load - can not load page", nullptr, 0},
      {"unterminated name",
       [](Bytes& b, const Layout& l) {
         // Fills bytes 224 to 483 of the first 512-byte entry, leaving no zero byte in that range
         // to end the name.
         std::fill_n(b.begin() + long(PageOffset(l.dirPage, 4096) + 32 + 224), 260, 'A');
         FixPageChecksum(b, l.dirPage, 4096, l.dirBytes);
       },
       "TDIRManager.Load - invalid directory entry, itemNo = 0", nullptr, 0},
      {"size implies more pages than exist",
       [](Bytes& b, const Layout& l) {
         Put32(b, PageOffset(l.dirPage, 4096) + 32 + 4 + 4, 0x100);  // Size high word: 2^40
         FixPageChecksum(b, l.dirPage, 4096, l.dirBytes);
       },
       nullptr, "TUserFilePageMapManager.GetMaps - Invalid page No in map chain.", 0},
      {"map names a page outside the container",
       [](Bytes& b, const Layout& l) {
         Put32(b, PageOffset(l.mapPage, 4096) + 32, 999999);
         FixPageChecksum(b, l.mapPage, 4096, 4064);
       },
       nullptr, "TUserFilePageMapManager.GetMaps - Invalid page No in map chain.", 0},
      {"map lists a page twice",
       [](Bytes& b, const Layout& l) {
         // Copies slot 0 into slot 1, so both halves of "a" claim the same page. Both numbers are
         // valid taken singly; only comparing the slots reveals the damage.
         Put32(b, PageOffset(l.mapPage, 4096) + 36, Get32(b, PageOffset(l.mapPage, 4096) + 32));
         FixPageChecksum(b, l.mapPage, 4096, 4064);
       },
       nullptr, "TUserFilePageMapManager.GetMaps - Invalid page No in map chain.", 0},
      {"map names the PFS page",
       [](Bytes& b, const Layout& l) {
         Put32(b, PageOffset(l.mapPage, 4096) + 32, 1);
         FixPageChecksum(b, l.mapPage, 4096, 4064);
       },
       nullptr, "TUserFilePageMapManager.GetMaps - Invalid page No in map chain.", 0},
      {"data page altered", [](Bytes& b, const Layout& l) { b[PageOffset(l.dataPage, 4096) + 40] ^= 0xFF; }, nullptr,
       nullptr, -11},
      {"part size smaller than the part header", [](Bytes& b, const Layout&) { Put32(b, 8, 100); },
       "File d.edb has corrupted header.", nullptr, 0},
      {"cut inside the header", [](Bytes& b, const Layout&) { b.resize(400); }, kCorrupted, nullptr, 0},
  };
  // The exceptions are sorted by where they arise. The inner catch takes those from reading "a";
  // the outer one takes those from opening, and also an unexpected one from reading "b", which
  // then fails because openError is null.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b = original_;
    c.mutate(b, layout_);
    WriteAll(path_, b);
    try {
      auto fs = OpenContainer(path_);
      EXPECT_EQ(nullptr, c.openError) << "opened";
      const int32_t h = fs->FileOpen("a", kESFSModeRead);
      ASSERT_GE(h, 0);
      Bytes got(5000);
      try {
        const int32_t n = fs->FileRead(h, got.data(), 5000);
        EXPECT_EQ(nullptr, c.readError) << "read did not fail";
        if (c.readCode == 0) {
          EXPECT_EQ(5000, n);
          EXPECT_EQ(Pattern(5000, 1), got);
        } else {
          EXPECT_LT(n, 5000);
          EXPECT_EQ(c.readCode, fs->LastError());
        }
      } catch (const EEngineError& e) {
        ASSERT_NE(nullptr, c.readError) << e.what();
        // rfind with position 0 can match only at the start, so this is a prefix test: the text
        // may go on with details such as a page number.
        EXPECT_EQ(0, std::string(e.what()).rfind(c.readError, 0)) << e.what();
      }
      fs->FileClose(h);
      // The other file is untouched by damage to this one.
      if (c.readError != nullptr || c.readCode != 0) {
        EXPECT_EQ(Pattern(100, 2), GetFile(*fs, "b"));
      }
    } catch (const EEngineError& e) {
      ASSERT_NE(nullptr, c.openError) << e.what();
      EXPECT_EQ(0, std::string(e.what()).rfind(c.openError, 0)) << e.what();
      // The comparison is with the damaged bytes, not original_: a refused open must not repair
      // anything either.
      EXPECT_EQ(b, ReadAll(path_)) << "a refused file was changed";
    }
  }
}

// Damage the page checks cannot see: every checksum is right, but the maps disagree with each
// other. The consistency check must name each kind.
TEST_F(DamageTest, CheckerFindsInconsistentMapsBehindValidChecksums) {
  int32_t bData = 0, freePage = 0, pfsPage = 0, gamPage = 0, pfsBytes = 0, gamBytes = 0, extent = 0;
  {
    auto fs = OpenContainer(path_, {}, kESFSModeRead);
    ASSERT_TRUE(CheckContainer(*fs).Sound()) << Problems(CheckContainer(*fs));
    TFreeSpaceManager& space = fs->FreeSpace();
    bData = fs->PageMaps().GetMaps(fs->Directory().ReadItem(1)).DataPages[0];
    // Page 0 has no bit in the free map, where page p is bit p - 1, so the search starts at 1 and
    // freePage == 0 can mean "none found yet".
    for (int32_t p = 1; p < fs->PageFile().Header().PageCount && freePage == 0; ++p)
      if (space.PageFree(p)) freePage = p;
    pfsPage = space.PFSPages()[0];
    gamPage = space.GAMPages()[0];
    pfsBytes = space.PFSBytes();
    gamBytes = space.GAMBytes();
    // Extents are counted from page 1: with 8 pages each, pages 1 to 8 are extent 0 and page 9 is
    // the first of extent 1.
    extent = (layout_.dataPage - 1) / fs->PageFile().Header().ExtentPageCount;
  }
  ASSERT_GT(freePage, 0);
  const size_t data = 32;  // page data after the page header
  // Overwrites one entry of the map of "a". The page that slot named before stays marked used but
  // loses its owner, so these cases cause a second problem besides the one looked for.
  auto mapSlot = [&](int slot, int32_t page) {
    return [=](Bytes& b) {
      Put32(b, PageOffset(layout_.mapPage, 4096) + data + size_t(slot) * 4, uint32_t(page));
      FixPageChecksum(b, layout_.mapPage, 4096, 4096 - 32);
    };
  };
  // Inverts one bit, lowest bit of each byte first: page 12 is bit 11, which is byte 1, mask 0x08.
  // A set bit means free, so the same flip frees a used page or uses up a free one, depending on
  // its state before.
  auto flipBit = [&](int32_t mapPage, int32_t bytes, int64_t bit) {
    return [=](Bytes& b) {
      b[PageOffset(mapPage, 4096) + data + size_t(bit / 8)] ^= uint8_t(1u << (bit % 8));
      FixPageChecksum(b, mapPage, 4096, size_t(bytes));
    };
  };
  struct Case {
    const char* name;
    std::function<void(Bytes&)> mutate;
    std::string problem;  // text one of the problems holds
    // Separates harmless loss of space from damage that could let two files write to one page;
    // compared with SoundButLost().
    bool lostOnly;        // the only damage is space nobody owns
  };
  const Case cases[] = {
      {"a map slot names another file's page", mapSlot(1, bData),
       "page " + std::to_string(bData) + " belongs to data page of \\a and to data page of \\b", false},
      {"a map slot names a free page", mapSlot(1, freePage),
       "page " + std::to_string(freePage) + " (data page of \\a) is marked free", false},
      {"a used page's bit says free", flipBit(pfsPage, pfsBytes, layout_.dataPage - 1),
       "page " + std::to_string(layout_.dataPage) + " (data page of \\a) is marked free", false},
      {"an extent in use marked wholly free", flipBit(gamPage, gamBytes, extent),
       "extent " + std::to_string(extent) + " is marked free but page", false},
      {"a free page marked used", flipBit(pfsPage, pfsBytes, freePage - 1),
       "page " + std::to_string(freePage) + " is used but has no owner", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b = original_;
    c.mutate(b);
    // Guards against a mutation that changes nothing, which would make the case meaningless.
    ASSERT_NE(original_, b);
    WriteAll(path_, b);
    auto fs = OpenContainer(path_, {}, kESFSModeRead);
    const TESFSCheckReport report = CheckContainer(*fs);
    EXPECT_FALSE(report.Sound());
    EXPECT_EQ(c.lostOnly, report.SoundButLost()) << Problems(report);
    EXPECT_TRUE(std::any_of(report.Problems.begin(), report.Problems.end(),
                            [&](const std::string& p) { return p.find(c.problem) != std::string::npos; }))
        << "expected \"" << c.problem << "\" in:\n" << Problems(report);
    // Closing comes first so that anything written on close would show up in the comparison too.
    fs.reset();
    EXPECT_EQ(b, ReadAll(path_)) << "the check wrote to the file";
  }
}

// Map bits beyond the last extent are never read while the container is that small; when damage
// (with the checksums made right) leaves them saying "used", growing must still give sound free
// pages rather than pages nobody owns.
TEST_F(DamageTest, GrowingOverDamagedBitsBeyondTheEndStaysSound) {
  int32_t pfsPage = 0, gamPage = 0, pfsBytes = 0, gamBytes = 0, pages = 0, extents = 0;
  {
    auto fs = OpenContainer(path_, {}, kESFSModeRead);
    TFreeSpaceManager& space = fs->FreeSpace();
    pfsPage = space.PFSPages()[0];
    gamPage = space.GAMPages()[0];
    pfsBytes = space.PFSBytes();
    gamBytes = space.GAMBytes();
    extents = space.ExtentCount();
    pages = extents * fs->PageFile().Header().ExtentPageCount;
  }
  Bytes b = original_;
  const size_t data = 32;
  // Starts one byte beyond the bits in use, so no existing page changes state. With 2 extents of 8
  // pages, bits 0 to 15 fill bytes 0 and 1, byte 2 is left as it is and clearing begins at byte 3.
  // The next loop does the same with one bit per extent.
  for (size_t i = size_t(pages) / 8 + 1; i < size_t(pfsBytes); ++i) b[PageOffset(pfsPage, 4096) + data + i] = 0;
  for (size_t i = size_t(extents) / 8 + 1; i < size_t(gamBytes); ++i) b[PageOffset(gamPage, 4096) + data + i] = 0;
  FixPageChecksum(b, pfsPage, 4096, size_t(pfsBytes));
  FixPageChecksum(b, gamPage, 4096, size_t(gamBytes));
  WriteAll(path_, b);
  auto fs = OpenContainer(path_);
  ASSERT_TRUE(CheckContainer(*fs).Sound()) << Problems(CheckContainer(*fs));
  // Needs at least 40 pages more than the container holds, which is five further extents of 8, so
  // growth reaches well into the cleared bits.
  const Bytes big = Pattern(size_t(pages + 40) * 4064, 5);
  PutFile(*fs, "grown", big);
  EXPECT_TRUE(CheckContainer(*fs).Sound()) << Problems(CheckContainer(*fs));
  fs.reset();
  // Reopening makes the last checks depend on what reached the disk, not on maps held in memory.
  fs = OpenContainer(path_);
  EXPECT_EQ(big, GetFile(*fs, "grown"));
  EXPECT_EQ(Pattern(5000, 1), GetFile(*fs, "a"));
  EXPECT_TRUE(CheckContainer(*fs).Sound()) << Problems(CheckContainer(*fs));
}

class PasswordTest : public ::testing::Test {
 protected:
  TempFolder dir_;
  std::string path_ = dir_.File("p.edb");
};

// A container created with an empty password is not encrypted and opens whatever password is
// given. For an encrypted one the match is exact, including case. A length of 32 is accepted and
// 33 is refused at creation.
TEST_F(PasswordTest, OpeningWithPasswords) {
  const std::string longest(32, 'k');
  struct Case {
    std::string created, given;
    bool opens;
  } cases[] = {
      {"secret", "secret", true}, {"secret", "Secret", false}, {"secret", "", false},
      {"", "anything", true},     {"", "", true},              {longest, longest, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.created + "/" + c.given);
    {
      auto fs = CreateContainer(path_, 4096, 8, c.created);
      EXPECT_EQ(!c.created.empty(), fs->IsEncrypted());
      PutFile(*fs, "f", Pattern(6000, 9));
    }
    EXPECT_EQ(!c.created.empty(), TESingleFileSystem::IsEncrypted(path_));
    // Has to agree with the outcome of the real open below for every pair in the table.
    EXPECT_EQ(c.opens, TESingleFileSystem::CheckPassword(path_, c.given));
    try {
      auto fs = OpenContainer(path_, c.given);
      EXPECT_TRUE(c.opens);
      EXPECT_EQ(Pattern(6000, 9), GetFile(*fs, "f"));
    } catch (const EEngineError& e) {
      EXPECT_FALSE(c.opens) << e.what();
      EXPECT_EQ("TESingleFileSystem.Create - invalid password specified, file name = \"" + path_ + "\"",
                std::string(e.what()));
    }
  }
  try {
    CreateContainer(path_, 4096, 8, std::string(33, 'k'));
    ADD_FAILURE();
  } catch (const EEngineError& e) {
    EXPECT_STREQ("Password length should be shorter then 32", e.what());
  }
}

TEST_F(PasswordTest, EncryptedContainersHideTheirContentAndDiffer) {
  const std::string other = dir_.File("q.edb");
  // Exactly two full pages of one repeated byte, so any page stored in plain form would show a
  // long run of Z.
  const Bytes plain(4064 * 2, 'Z');
  for (const std::string& p : {path_, other}) {
    auto fs = CreateContainer(p, 4096, 8, "same");
    PutFile(*fs, "f", plain);
  }
  const Bytes a = ReadAll(path_), b = ReadAll(other);
  // Compares the 32-byte password blocks, found 52 bytes into the container header. They must
  // differ even though both containers were given the same password.
  EXPECT_NE(Bytes(a.begin() + 280 + 52, a.begin() + 280 + 84), Bytes(b.begin() + 280 + 52, b.begin() + 280 + 84));
  EXPECT_EQ(a.end(), std::search(a.begin(), a.end(), plain.begin(), plain.begin() + 64));
  // The page bytes differ although content and password are the same.
  EXPECT_NE(a, b);
  for (const std::string& p : {path_, other}) {
    auto fs = OpenContainer(p, "same");
    EXPECT_EQ(plain, GetFile(*fs, "f"));
  }
}

TEST_F(PasswordTest, FileWithAPasswordOfItsOwn) {
  {
    auto fs = CreateContainer(path_);
    ASSERT_GE(fs->FileCreate("own", "filepw"), 0);
    const int32_t h = fs->FileOpen("own", kESFSModeReadWrite, "filepw");
    ASSERT_GE(h, 0);
    const Bytes data(3000, 'Q');
    ASSERT_EQ(3000, fs->FileWrite(h, data.data(), 3000));
    fs->FileClose(h);
    // A wrong file password and a missing one are both answered with -1 rather than an exception,
    // unlike a wrong container password.
    EXPECT_EQ(-1, fs->FileOpen("own", kESFSModeRead, "wrong"));
    EXPECT_EQ(-1, fs->FileOpen("own", kESFSModeRead));
  }
  // The plain container stores that file's pages encrypted under the file key.
  const Bytes raw = ReadAll(path_);
  const Bytes plain(64, 'Q');
  EXPECT_EQ(raw.end(), std::search(raw.begin(), raw.end(), plain.begin(), plain.end()));
  auto fs = OpenContainer(path_);
  const int32_t h = fs->FileOpen("own", kESFSModeRead, "filepw");
  ASSERT_GE(h, 0);
  Bytes got(3000);
  EXPECT_EQ(3000, fs->FileRead(h, got.data(), 3000));
  EXPECT_EQ(Bytes(3000, 'Q'), got);
  fs->FileClose(h);
}

TEST_F(PasswordTest, WrongPasswordPassingTheKeyCheckDestroysNothing) {
  {
    auto fs = CreateContainer(path_, 4096, 8, "right");
    PutFile(*fs, "f", Pattern(3000, 5));
    PutFile(*fs, "g", Pattern(10, 6));
  }
  const Bytes before = ReadAll(path_);
  // Find a wrong password whose decrypted key passes the 16-bit check.
  std::string wrong;
  // A 16-bit check lets about one wrong password in 65536 through, so two million candidates
  // should give around 30 hits and running out is practically impossible.
  for (int i = 0; i < 2000000 && wrong.empty(); ++i) {
    const std::string candidate = "w" + std::to_string(i);
    std::string key;
    if (OpenPasswordBlock(&before[280 + 52], candidate, key)) wrong = candidate;
  }
  ASSERT_FALSE(wrong.empty());
  // True here only means that the key check passed. Opening has to go further, notice that the key
  // is wrong and report it with the same text as an ordinary wrong password.
  EXPECT_TRUE(TESingleFileSystem::CheckPassword(path_, wrong));
  try {
    OpenContainer(path_, wrong);
    ADD_FAILURE() << "opened with a wrong key";
  } catch (const EEngineError& e) {
    EXPECT_EQ("TESingleFileSystem.Create - invalid password specified, file name = \"" + path_ + "\"",
              std::string(e.what()));
  }
  EXPECT_EQ(before, ReadAll(path_));
  auto fs = OpenContainer(path_, "right");
  EXPECT_EQ(Pattern(3000, 5), GetFile(*fs, "f"));
}

}  // namespace
