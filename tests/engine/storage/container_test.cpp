// The container: byte layout, geometry, file operations, directory, free-space maps.
#include "engine/storage/container_fixture.h"
#include "engine/storage/ESFSEngine.h"

using namespace container_test;

namespace {

// Exercises containers in a temporary folder, partly through the file system object and partly by
// reading the raw bytes on disk. Many tests write, destroy the object with reset() or at the end
// of a block, then open the path again, so that the second half sees only what reached the file.
// CheckContainer then confirms that the maps still agree. dir_ must stay declared before path_,
// whose initialiser uses it. The last test needs no container and covers the two array types
// alone.
class ContainerTest : public ::testing::Test {
 protected:
  TempFolder dir_;
  std::string path_ = dir_.File("c.edb");
};

TEST_F(ContainerTest, FreshContainerAndFirstFileLayout) {
  CreateContainer(path_).reset();
  Bytes b = ReadAll(path_);
  // 536 is the 280 bytes ahead of the second signature plus 256 bytes from there on; page 0 is not
  // yet filled up to its full size.
  ASSERT_EQ(536u, b.size());
  EXPECT_EQ(0, std::memcmp(b.data(), "AAMVHFSS", 8));
  EXPECT_EQ(0, std::memcmp(b.data() + 280, "AASFSSGN", 8));
  EXPECT_EQ(0x4019999Au, Get32(b, 280 + 12));
  EXPECT_EQ(4096u, Get32(b, 280 + 16));
  EXPECT_EQ(8u, Get32(b, 280 + 20));
  EXPECT_EQ(1u, Get32(b, 280 + 24));
  // These are the counters and page numbers that the second half of the test finds filled in once
  // a file exists.
  for (size_t at = 28; at < 48; at += 4) EXPECT_EQ(0u, Get32(b, 280 + at)) << at;
  EXPECT_EQ(1u, Get32(b, 280 + 48));
  EXPECT_EQ(0, b[280 + 224]);

  auto fs = OpenContainer(path_);
  PutFile(*fs, "a.dat", Bytes{1});
  fs.reset();
  b = ReadAll(path_);
  // Nine pages are page 0 and one extent of eight, pages 1 to 8.
  EXPECT_EQ(280u + 9u * 4096u, b.size());  // one extent added
  EXPECT_EQ(9u, Get32(b, 280 + 48));
  EXPECT_EQ(1u, Get32(b, 280 + 28));  // GAM pairs
  EXPECT_EQ(1u, Get32(b, 280 + 32));  // PFS pages
  EXPECT_EQ(1u, Get32(b, 280 + 36));  // directory pages
  EXPECT_EQ(4u, Get32(b, 280 + 40));  // first directory page
  EXPECT_EQ(1u, Get32(b, 280 + 44));  // entries
  // Indexed by page number and compared with the byte at offset 8 of each page; entry 0 is a
  // filler that the loop does not read.
  const int kTypes[] = {0, 4, 2, 3, 1, 5, 6};
  for (int page = 1; page <= 6; ++page) EXPECT_EQ(kTypes[page], b[PageOffset(page, 4096) + 8]) << page;
  // The entry names map page 5; the map names data page 6.
  EXPECT_EQ(5u, Get32(b, PageOffset(4, 4096) + 32));
  // Page data begins 32 bytes into a page, so this is the first slot of the map page.
  EXPECT_EQ(6u, Get32(b, PageOffset(5, 4096) + 32));
  EXPECT_EQ(0xFFFFFFFFu, Get32(b, PageOffset(5, 4096)));  // last map page

  fs = OpenContainer(path_);
  // Extent 0 covers pages 1 to 8. Six are in use and 7 and 8 are still free, so it can serve
  // further small requests.
  EXPECT_TRUE(fs->FreeSpace().ExtentMixed(0));
  EXPECT_TRUE(CheckContainer(*fs).Sound()) << Problems(CheckContainer(*fs));
}

TEST_F(ContainerTest, PageSizeAndExtentLimits) {
  struct Case {
    int32_t pageSize, extent;
    const char* error;
  } cases[] = {
      {543, 8, "TPageFileManager.Create - page size should be >= 544bytes ."},
      {4096, 0, "TPageFileManager.Create - extent page count should be >= 1 Page."},
      {544, 2, nullptr},
  };
  // A null error means that creation must succeed. Both wrong outcomes are caught: no exception
  // where a message is expected, and an exception where none is.
  for (const Case& c : cases) {
    try {
      auto fs = CreateContainer(path_, c.pageSize, c.extent);
      EXPECT_EQ(nullptr, c.error) << c.pageSize;
      // 512 is 544 less the 32-byte page header. The number fits only the one accepted case, so a
      // further accepted page size needs its own value.
      EXPECT_EQ(512, fs->PageFile().PageDataSize());
    } catch (const EEngineError& e) {
      ASSERT_NE(nullptr, c.error) << e.what();
      EXPECT_STREQ(c.error, e.what());
    }
  }
}

TEST_F(ContainerTest, CompactGeometryPlacesMapsAcrossExtents) {
  auto fs = CreateContainer(path_, 544, 2);
  TIntegerArray got;
  // The arguments are the number of pages, a page to stay near, whether the request is dedicated,
  // and the list that receives the page numbers.
  ASSERT_TRUE(fs->FreeSpace().GetPages(1, 1, false, got));
  // Extent 0 holds the PFS and GAM pages, the SGAM page is page 3 in extent 1, page 4 is free.
  EXPECT_EQ(std::vector<int32_t>{4}, got.Items());
  EXPECT_EQ(std::vector<int32_t>{1}, fs->FreeSpace().PFSPages().Items());
  EXPECT_EQ(std::vector<int32_t>{2}, fs->FreeSpace().GAMPages().Items());
  // Both pages of extent 0 hold maps, so it is neither free nor mixed.
  EXPECT_FALSE(fs->FreeSpace().ExtentFree(0));
  EXPECT_FALSE(fs->FreeSpace().ExtentMixed(0));
  EXPECT_FALSE(fs->FreeSpace().ExtentMixed(1));  // its last page was just taken
  // Page 0 plus two extents of two pages each: 1 + 2 * 2 = 5.
  EXPECT_EQ(5, fs->PageFile().Header().PageCount);
}

TEST_F(ContainerTest, FreeSpaceAllocationRules) {
  auto fs = CreateContainer(path_);
  TFreeSpaceManager& space = fs->FreeSpace();
  TIntegerArray first, dedicated, all;
  // Pages 1 to 3 are taken by the maps, so the first free ones are 4 and 5.
  ASSERT_TRUE(space.GetPages(2, 1, false, first));  // from the mixed first extent
  EXPECT_EQ((std::vector<int32_t>{4, 5}), first.Items());
  // A dedicated request takes free pages of the near extent but not of mixed extents found by
  // the scan: it adds a fresh extent instead.
  ASSERT_TRUE(space.GetPages(3, 100, true, dedicated));
  // Page 100 does not exist yet, so no near extent can help. Pages 6 to 8 are free but lie in the
  // mixed extent 0, and the request gets the start of extent 1, which covers pages 9 to 16.
  EXPECT_EQ((std::vector<int32_t>{9, 10, 11}), dedicated.Items());
  // Extent 1 still has free pages, but one taken by a dedicated request is not marked mixed.
  EXPECT_FALSE(space.ExtentMixed(1));
  TIntegerArray near;
  // Page 12 lies in extent 1, so this dedicated request continues there instead of adding a third
  // extent.
  ASSERT_TRUE(space.GetPages(1, 12, true, near));
  EXPECT_EQ(std::vector<int32_t>{12}, near.Items());

  // Freeing all but one page of extent 1 leaves its bits; freeing the last one frees it.
  TIntegerArray some;
  for (int p : {9, 10, 11}) some.Append(p);
  space.FreePages(some);
  // Page 12 is still in use and keeps the extent from being free.
  EXPECT_FALSE(space.ExtentFree(1));
  const int64_t before = fs->PageFile().StreamSize();
  space.FreePages(near);
  EXPECT_TRUE(space.ExtentFree(1));
  EXPECT_FALSE(space.ExtentMixed(1));
  // Page 12 was the highest used page: the stream is cut, PageCount stays.
  EXPECT_LT(fs->PageFile().StreamSize(), before);
  // 17 is page 0 plus two extents of eight; freeing pages does not lower the count.
  EXPECT_EQ(17, fs->PageFile().Header().PageCount);
  // The maps survive a reopen as written.
  fs.reset();
  fs = OpenContainer(path_);
  EXPECT_TRUE(fs->FreeSpace().ExtentFree(1));
  // Page 5 was handed out and never freed, while page 6 was never handed out.
  EXPECT_FALSE(fs->FreeSpace().PageFree(5));
  EXPECT_TRUE(fs->FreeSpace().PageFree(6));
}

TEST_F(ContainerTest, ReadAndWriteAtEdges) {
  for (const std::string password : {"", "pw"}) {
    SCOPED_TRACE(password);
    auto fs = CreateContainer(path_, 4096, 8, password);
    PutFile(*fs, "twelve", Bytes{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b'});
    int32_t h = fs->FileOpen("twelve", kESFSModeReadWrite);
    char buf[16] = {};
    EXPECT_EQ(5, fs->FileSeek(h, 0, 5));
    // Twelve bytes less position 5 leave 7, so a request for 10 comes back short; the next read,
    // at the end, returns 0 and not an error.
    EXPECT_EQ(7, fs->FileRead(h, buf, 10));
    EXPECT_EQ(0, std::memcmp(buf, "56789ab", 7));
    EXPECT_EQ(0, fs->FileRead(h, buf, 10));
    EXPECT_EQ(-1, fs->FileSeek(h, 1, -100));  // a negative position is refused
    // The refused seek would have led to 12 - 100 = -88; the position stays where the last read
    // left it.
    EXPECT_EQ(12, fs->FileGetPosition(h));
    fs->FileClose(h);

    h = fs->FileOpen("gap", kESFSModeCreate);
    // Seeking past the end is allowed and does not itself lengthen the file; the single byte
    // written at 10000 makes the size 10001.
    fs->FileSeek(h, 0, 10000);
    const uint8_t one = 0x5A;
    EXPECT_EQ(1, fs->FileWrite(h, &one, 1));
    EXPECT_EQ(10001, fs->FileGetSize(h));
    fs->FileClose(h);
    fs.reset();

    fs = OpenContainer(path_, password);
    bool ok = false;
    Bytes gap = GetFile(*fs, "gap", &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(10001u, gap.size());
    // The skipped bytes must read as zeros in the encrypted container too. At 4064 data bytes a
    // page they cover two whole pages and part of a third.
    EXPECT_EQ(Bytes(10000, 0), Bytes(gap.begin(), gap.end() - 1));
    EXPECT_EQ(0x5A, gap.back());
    EXPECT_TRUE(CheckContainer(*fs).Sound()) << Problems(CheckContainer(*fs));
  }
}

TEST_F(ContainerTest, DirectoryPagesAndSlots) {
  auto fs = CreateContainer(path_);
  for (int i = 0; i < 8; ++i) PutFile(*fs, "f" + std::to_string(i), {});
  // A reference to the live header, so the later checks through h see the counts after each
  // change.
  const TESFSHeader& h = fs->PageFile().Header();
  EXPECT_EQ(2, h.DIRPageCount);
  ASSERT_EQ(2, fs->Directory().Pages().ItemCount());
  TPageRecord rec;
  // The link stored on the first directory page must agree with the list of pages held in memory.
  ASSERT_TRUE(fs->PageFile().ReadPage(rec, fs->Directory().Pages()[0], true, nullptr, 0));
  EXPECT_EQ(fs->Directory().Pages()[1], rec.Header.NextPageNo);

  EXPECT_TRUE(fs->FileDelete("f3"));
  PutFile(*fs, "g", {});
  EXPECT_EQ(8, h.DIRItemCount);  // the deleted slot was reused
  // The eight files filled slots 0 to 7 in order, so deleting f3 leaves slot 3 for the new entry.
  EXPECT_EQ(3, fs->Directory().FindItem("g"));

  struct Lookup {
    const char* path;
    int32_t expect;
  } lookups[] = {{"g", 3}, {"\\g", 3}, {"/G", 3}, {"g\\", 3}, {"\\", -1}, {"", -2}, {"a\\\\g", -2}, {"f3", -3}};
  // Case, the kind of separator and a single leading or trailing one make no difference. The root
  // answers -1, an empty path or a doubled separator -2, and a name that is not there -3.
  for (const Lookup& l : lookups) EXPECT_EQ(l.expect, fs->Directory().FindItem(l.path)) << l.path;

  // Folders, rename and search.
  ASSERT_TRUE(fs->ForceDirectories("sub\\deeper"));
  PutFile(*fs, "sub\\x.dat", Bytes{1, 2, 3});
  PutFile(*fs, "y.dat", {});
  // The target differs only in case from the source, so it does not count as an existing file.
  EXPECT_TRUE(fs->FileRename("sub\\x.dat", "sub\\X.dat"));
  EXPECT_FALSE(fs->FileRename("sub\\X.dat", "y.dat"));
  EXPECT_TRUE(fs->FileRename("sub\\X.dat", "new\\moved.dat"));  // creates the folder
  EXPECT_EQ((Bytes{1, 2, 3}), GetFile(*fs, "new\\moved.dat"));
  EXPECT_FALSE(fs->FileRename("sub", "sub\\deeper\\sub"));  // not into itself
  // A folder whose name matches the file mask, so that the searches below show the effect of the
  // attribute filter.
  ASSERT_TRUE(fs->CreateDir("z.dat"));

  auto list = [&](const std::string& mask, int32_t attributes) {
    std::vector<std::string> names;
    TESFSSearchRec rec;
    // Zero means that an entry was found and any other result ends the search. The names are
    // sorted afterwards so that the checks do not depend on directory order.
    for (int32_t r = fs->FindFirst(mask, attributes, rec); r == 0; r = fs->FindNext(rec)) names.push_back(rec.Name);
    fs->FindClose(rec);
    std::sort(names.begin(), names.end());
    return names;
  };
  EXPECT_EQ((std::vector<std::string>{"y.dat"}), list("\\*.dat", 0));
  // The directory attribute adds folders to the files and does not replace them; with 0, z.dat is
  // left out.
  EXPECT_EQ((std::vector<std::string>{"y.dat", "z.dat"}), list("\\*.DAT", kFileAttributeDirectory));
  EXPECT_EQ((std::vector<std::string>{"moved.dat"}), list("new\\m?ved*", 0));
  TESFSSearchRec search;
  // A missing folder (-2) is told apart from a folder in which nothing matches (-5).
  EXPECT_EQ(-2, fs->FindFirst("nowhere\\*", 0, search));
  EXPECT_EQ(-5, fs->FindFirst("\\*.none", 0, search));

  fs.reset();
  fs = OpenContainer(path_);
  EXPECT_EQ((Bytes{1, 2, 3}), GetFile(*fs, "NEW/MOVED.DAT"));
  EXPECT_TRUE(fs->DirectoryExists("sub\\deeper"));
  EXPECT_TRUE(CheckContainer(*fs).Sound()) << Problems(CheckContainer(*fs));
}

TEST_F(ContainerTest, PageMapsGrowAndShrink) {
  auto fs = CreateContainer(path_);
  const int32_t pds = fs->PageFile().PageDataSize();
  const int32_t m = fs->PageMaps().MapSlots();
  const int32_t h = fs->FileOpen("f", kESFSModeCreate);
  // Gives the numbers of map pages and data pages of the first entry, fetched anew on each call
  // because resizing changes both.
  auto lists = [&]() {
    const TDIRItem& item = fs->Directory().ReadItem(0);
    const auto& maps = fs->PageMaps().GetMaps(item);
    return std::make_pair(maps.MapPages.ItemCount(), maps.DataPages.ItemCount());
  };
  EXPECT_EQ(pds, fs->FileSetSize(h, pds));
  EXPECT_EQ(std::make_pair(1, 1), lists());
  // One byte more than a full page needs a second data page, still listed by the same map page.
  EXPECT_EQ(pds + 1, fs->FileSetSize(h, pds + 1));
  EXPECT_EQ(std::make_pair(1, 2), lists());
  const int64_t big = int64_t(m) * pds + 1;
  // One map page lists m data pages. One byte beyond m full pages needs data page m + 1, and with
  // it a second map page.
  EXPECT_EQ(big, fs->FileSetSize(h, big));
  EXPECT_EQ(std::make_pair(2, m + 1), lists());
  EXPECT_TRUE(CheckContainer(*fs).Sound()) << Problems(CheckContainer(*fs));
  EXPECT_EQ(10, fs->FileSetSize(h, 10));
  EXPECT_EQ(std::make_pair(1, 1), lists());
  EXPECT_EQ(0, fs->FileSetSize(h, 0));
  // At size 0 even the last map page is given back; the entry remains, with -1 for no map page.
  EXPECT_EQ(-1, fs->Directory().ReadItem(0).FirstMapPageNo);
  // Everything but the maps and the directory page is free again.
  EXPECT_TRUE(fs->FreeSpace().PageFree(5));
  EXPECT_TRUE(fs->FreeSpace().ExtentFree(1));
  fs->FileClose(h);
  EXPECT_TRUE(CheckContainer(*fs).Sound()) << Problems(CheckContainer(*fs));
}

// A file longer than one map page can list: written, read back after a reopen, changed across
// the boundary between two map pages, cut back and grown again, in a plain and an encrypted
// container with small pages (128 slots a map page).
TEST_F(ContainerTest, FileOnSeveralMapPagesRoundTrips) {
  for (const std::string password : {"", "map-pages"}) {
    SCOPED_TRACE(password.empty() ? "plain" : "encrypted");
    std::filesystem::remove(path_);
    const int32_t pds = 544 - 32;
    const int32_t m = pds / 4;
    // With 512 data bytes and 128 slots a page, this is 261 * 512 + 77 = 133709 bytes, or 262 data
    // pages: 128 and 128 on two full map pages and 6 on the third.
    const size_t size = size_t(2 * m + 5) * size_t(pds) + 77;  // three map pages, the last one short
    Bytes content = Pattern(size, 11);
    {
      auto fs = CreateContainer(path_, 544, 8, password);
      PutFile(*fs, "small", Pattern(10, 3));
      PutFile(*fs, "big", content);
      PutFile(*fs, "after", Pattern(3000, 4));
    }
    auto fs = OpenContainer(path_, password);
    // Entry 1 is "big", the second file created.
    const TDIRItem& item = fs->Directory().ReadItem(1);
    {
      const auto& maps = fs->PageMaps().GetMaps(item);
      EXPECT_EQ(3, maps.MapPages.ItemCount());
      EXPECT_EQ(2 * m + 6, maps.DataPages.ItemCount());
    }
    EXPECT_EQ(content, GetFile(*fs, "big"));
    // Bytes that straddle the last page of the first map and the first page of the second.
    const int64_t at = int64_t(m) * pds - 100;
    const Bytes patch = Pattern(300, 12);
    const int32_t h = fs->FileOpen("big", kESFSModeReadWrite);
    ASSERT_GE(h, 0);
    // The patch starts at 128 * 512 - 100 = 65436. Its first 100 bytes fall in the last page of
    // the first map and the other 200 in the first page of the second.
    EXPECT_EQ(at, fs->FileSeek(h, 0, at));
    EXPECT_EQ(300, fs->FileWrite(h, patch.data(), 300));
    std::copy(patch.begin(), patch.end(), content.begin() + at);
    // Cut into the second map page, then grow over three map pages again.
    const int64_t cut = int64_t(m + 2) * pds + 1;
    // The cut is at 130 * 512 + 1 = 66561 bytes, which takes 131 data pages and so two map pages.
    EXPECT_EQ(cut, fs->FileSetSize(h, cut));
    EXPECT_EQ(2, fs->PageMaps().GetMaps(fs->Directory().ReadItem(1)).MapPages.ItemCount());
    content.resize(size_t(cut));
    // Another 128 pages of data bring the file to 132097 bytes, or 259 data pages, which again
    // takes three map pages.
    const Bytes tail = Pattern(size_t(m) * size_t(pds), 13);
    EXPECT_EQ(cut, fs->FileSeek(h, 2, 0));
    EXPECT_EQ(int32_t(tail.size()), fs->FileWrite(h, tail.data(), int32_t(tail.size())));
    content.insert(content.end(), tail.begin(), tail.end());
    fs->FileClose(h);
    EXPECT_TRUE(CheckContainer(*fs).Sound()) << Problems(CheckContainer(*fs));
    fs.reset();
    fs = OpenContainer(path_, password);
    EXPECT_EQ(content, GetFile(*fs, "big"));
    // The neighbours written before and after must come through the cutting and growing unharmed.
    EXPECT_EQ(Pattern(10, 3), GetFile(*fs, "small"));
    EXPECT_EQ(Pattern(3000, 4), GetFile(*fs, "after"));
    EXPECT_EQ(3, fs->PageMaps().GetMaps(fs->Directory().ReadItem(1)).MapPages.ItemCount());
    EXPECT_TRUE(CheckContainer(*fs).Sound()) << Problems(CheckContainer(*fs));
  }
}

TEST_F(ContainerTest, CreatingAnOpenFileIsRefused) {
  auto fs = CreateContainer(path_);
  PutFile(*fs, "busy", Bytes{7, 7});
  // A handle opened just for reading is enough to block creating, deleting and renaming.
  const int32_t h = fs->FileOpen("busy", kESFSModeRead);
  EXPECT_EQ(-16, fs->FileCreate("busy"));
  EXPECT_EQ(-16, fs->LastError());
  EXPECT_FALSE(fs->FileDelete("busy"));
  EXPECT_FALSE(fs->FileRename("busy", "other"));
  fs->FileClose(h);
  EXPECT_EQ((Bytes{7, 7}), GetFile(*fs, "busy"));
  EXPECT_EQ(-1, fs->FileOpen("missing", kESFSModeRead));
  EXPECT_EQ(-1, fs->FileCreate("nofolder\\x"));
}

TEST_F(ContainerTest, ReadOnlyContainerChangesNothing) {
  {
    auto fs = CreateContainer(path_);
    PutFile(*fs, "a", Bytes{1, 2});
  }
  // Taken after the writer has closed, as the reference for the byte comparison at the end, which
  // also covers whatever opening and closing might write.
  const Bytes before = ReadAll(path_);
  auto fs = OpenContainer(path_, {}, kESFSModeRead | kESFSShareDenyNone);
  EXPECT_TRUE(fs->ReadOnly());
  EXPECT_EQ((Bytes{1, 2}), GetFile(*fs, "a"));
  const int32_t h = fs->FileOpen("a", kESFSModeRead);
  const uint8_t x = 9;
  // A refused write reports 0 bytes and leaves a negative code in LastError; it does not throw.
  EXPECT_EQ(0, fs->FileWrite(h, &x, 1));
  EXPECT_LT(fs->LastError(), 0);
  fs->FileClose(h);
  EXPECT_FALSE(fs->FileDelete("a"));
  EXPECT_LT(fs->FileCreate("b"), 0);
  fs.reset();
  EXPECT_EQ(before, ReadAll(path_));
}

TEST_F(ContainerTest, StreamSpillsIntoSecondPartAndIsFoundBehindForeignBytes) {
  {
    // The last argument sets the size at which the stream moves on to a second file, named after
    // the first with "1" added. One extent already brings the container to 37144 bytes, well past
    // 10000.
    auto fs = CreateContainer(path_, 4096, 8, {}, 10000);
    PutFile(*fs, "a", Pattern(5000, 1));
  }
  EXPECT_TRUE(std::filesystem::exists(path_ + "1"));
  auto fs = OpenContainer(path_);
  EXPECT_EQ(Pattern(5000, 1), GetFile(*fs, "a"));
  EXPECT_FALSE(fs->ReadOnly());
  fs.reset();

  // Without its second part a container opens for reading only, and says so.
  const std::string split = dir_.File("split.edb");
  {
    auto s = CreateContainer(split, 4096, 8, {}, 40000);
    // Page 7 ends at 280 + 8 * 4096 = 33048, below the limit of 40000. The next file needs five
    // data pages and a map page, which run past it.
    PutFile(*s, "first", Pattern(5000, 5));   // pages 1 to 7, all in the first part
    PutFile(*s, "second", Pattern(20000, 6));  // beyond it
  }
  std::filesystem::rename(split + "1", split + "-moved");
  fs = OpenContainer(split);
  EXPECT_TRUE(fs->ReadOnly());
  EXPECT_EQ(Pattern(5000, 5), GetFile(*fs, "first"));
  EXPECT_LT(fs->FileCreate("x"), 0);
  // Reading pages of the absent part may either clear ok or throw; the test accepts both as a
  // failure.
  bool ok = true;
  try {
    GetFile(*fs, "second", &ok);
  } catch (const EEngineError&) {
    ok = false;
  }
  EXPECT_FALSE(ok);
  fs.reset();

  const std::string single = dir_.File("s.edb");
  {
    auto s = CreateContainer(single);
    PutFile(*s, "b", Pattern(3000, 2));
  }
  // The container now starts 1000 bytes into the file. Opening has to find that start, and later
  // writes must count from it, or they would overwrite these bytes.
  Bytes prefixed(1000, 'x');
  const Bytes body = ReadAll(single);
  prefixed.insert(prefixed.end(), body.begin(), body.end());
  WriteAll(single, prefixed);
  fs = OpenContainer(single);
  EXPECT_EQ(Pattern(3000, 2), GetFile(*fs, "b"));
  PutFile(*fs, "c", Pattern(9000, 3));
  fs.reset();
  fs = OpenContainer(single);
  EXPECT_EQ(Pattern(9000, 3), GetFile(*fs, "c"));
  EXPECT_EQ(0, std::memcmp(ReadAll(single).data(), Bytes(1000, 'x').data(), 1000));
}

TEST_F(ContainerTest, InMemoryContainerLeavesTheFileAlone) {
  {
    auto fs = CreateContainer(path_);
    PutFile(*fs, "a", Bytes{1});
  }
  const Bytes before = ReadAll(path_);
  // The constructor takes the extent before the page size, the reverse of CreateContainer. The
  // flag true keeps the container in memory, so the writes below must not reach the file.
  auto fs = std::make_unique<TESingleFileSystem>(path_, -1, 8, 4096, "", true, kESFSModeCreate);
  EXPECT_EQ((Bytes{1}), GetFile(*fs, "a"));  // an existing file is loaded, not replaced
  PutFile(*fs, "b", Pattern(20000, 4));
  EXPECT_EQ(Pattern(20000, 4), GetFile(*fs, "b"));
  fs.reset();
  EXPECT_EQ(before, ReadAll(path_));
}

TEST_F(ContainerTest, EmptyingThePageMapCacheLosesNothing) {
  auto fs = CreateContainer(path_, 544, 2);
  // One file stays open and grows while more than 100 other files pass through the cache.
  const int32_t h = fs->FileOpen("growing", kESFSModeCreate);
  Bytes expect;
  // Each round passes a new file through the cache and then appends to the open one, so the
  // growing file's map has to survive whenever the cache is emptied between two writes.
  for (int i = 0; i < 130; ++i) {
    PutFile(*fs, "f" + std::to_string(i), Pattern(700, uint32_t(i)));
    const Bytes piece = Pattern(300, uint32_t(1000 + i));
    ASSERT_EQ(300, fs->FileWrite(h, piece.data(), 300));
    expect.insert(expect.end(), piece.begin(), piece.end());
  }
  EXPECT_LE(fs->PageMaps().CachedFiles(), TUserFilePageMapManager::kCacheLimit + 1);
  fs->FileClose(h);
  EXPECT_EQ(expect, GetFile(*fs, "growing"));
  for (int i = 0; i < 130; i += 13) EXPECT_EQ(Pattern(700, uint32_t(i)), GetFile(*fs, "f" + std::to_string(i)));
  const TESFSCheckReport report = CheckContainer(*fs);
  EXPECT_TRUE(report.Sound()) << Problems(report);
}

TEST(IntegerArrays, SortAndSortedPtrArray) {
  TIntegerArray a({5, -1, 3, 3, 9, 0});
  a.Sort();
  EXPECT_EQ((std::vector<int32_t>{-1, 0, 3, 3, 5, 9}), a.Items());
  // Move shifts the elements between: {0, 3, 3, 5, 9, -1}. Deleting the first, inserting 42 in
  // front and keeping three gives {42, 3, 3}; a plain swap would end differently.
  a.Move(0, 5);
  a.DeleteAt(0);
  a.InsertAt(0, 42);
  a.Truncate(3);
  EXPECT_EQ((std::vector<int32_t>{42, 3, 3}), a.Items());

  TSortedPtrArray<int> s;
  // The message is checked inside and the exception thrown on, so that EXPECT_THROW still sees its
  // type.
  EXPECT_THROW(
      {
        try {
          s.Delete(1);
        } catch (const EEngineError& e) {
          EXPECT_STREQ("TSortedPtrArray.Delete - no elements in array!", e.what());
          throw;
        }
      },
      EEngineError);
  for (int k : {7, 2, 5}) s.Insert(k, std::make_unique<int>(k * 10));
  EXPECT_EQ(50, *s.Find(5));
  EXPECT_EQ(nullptr, s.Find(3));
  try {
    s.Delete(3);
    ADD_FAILURE();
  } catch (const EEngineError& e) {
    EXPECT_STREQ("TSortedPtrArray.Delete - element not found, key = 3, itemCount = 3!", e.what());
  }
  // Inserting under the explicit keys 7, 2 and 5 does not advance the counter, which starts at 0.
  EXPECT_EQ(0, s.NextKey());
  EXPECT_EQ(1, s.NextKey());
}

}  // namespace
