// The page cache: least-recently-used order, and the page layer serving from it only what the
// stream holds (after writes, cuts, under another key, for raw reads).
#include "engine/platform/PlatformFaults.h"
#include "engine/storage/ESFSJournal.h"
#include "engine/storage/ESFSPageCache.h"
#include "engine/storage/container_fixture.h"

using namespace container_test;

namespace {

TEST(PageCache, RecyclesInClockOrderSparingPagesFoundSinceTheLastPass) {
  TESFSPageCache cache(2);
  cache.Put(1, 8)->Data[0] = 11;
  cache.Put(2, 8)->Data[0] = 22;
  ASSERT_NE(cache.Find(1), nullptr);  // 1 was found: the hand spares it once, 2 goes
  cache.Put(3, 8)->Data[0] = 33;
  EXPECT_EQ(cache.Find(2), nullptr);
  ASSERT_NE(cache.Find(1), nullptr);
  EXPECT_EQ(cache.Find(1)->Data[0], 11);
  EXPECT_EQ(cache.Find(3)->Data[0], 33);
  EXPECT_EQ(cache.Size(), 2u);
  // Both found: the hand clears both marks, comes round and recycles the first it passed (1).
  cache.Put(4, 8)->Data[0] = 44;
  EXPECT_EQ(cache.Find(1), nullptr);
  EXPECT_EQ(cache.Find(3)->Data[0], 33);
  EXPECT_EQ(cache.Find(4)->Data[0], 44);

  // Dropped pages free their entries for the next pages without recycling others.
  cache.Drop(3);
  EXPECT_EQ(cache.Size(), 1u);
  cache.Put(5, 8);
  EXPECT_NE(cache.Find(4), nullptr);
  EXPECT_NE(cache.Find(5), nullptr);
  cache.Put(9, 8);  // recycles one of 4 and 5
  EXPECT_EQ(cache.Size(), 2u);
  cache.DropFrom(5);
  EXPECT_EQ(cache.Find(5), nullptr);
  EXPECT_EQ(cache.Find(9), nullptr);
  EXPECT_LE(cache.Size(), 1u);
  cache.Put(2, 8)->Data[0] = 2;
  EXPECT_EQ(cache.Find(2)->Data[0], 2);
  cache.Clear();
  EXPECT_EQ(cache.Size(), 0u);
  EXPECT_EQ(cache.Find(2), nullptr);

  TESFSPageCache off(0);
  EXPECT_EQ(off.Put(1, 8), nullptr);
  EXPECT_EQ(off.Find(1), nullptr);
}

class PageLayerCache : public ::testing::Test {
 protected:
  void SetUp() override {
    pf_ = std::make_unique<TPageFileManager>(dir_.File("pages.edb"), -1, 8, 1024, false, "outer", 0xFFFF);
    ASSERT_TRUE(pf_->AddPages(8));
  }
  Bytes Read(int32_t page, const std::string& key, bool raw = false) {
    Bytes data(size_t(pf_->PageDataSize()), 0);
    TPageRecord rec;
    rec.Data = data.data();
    EXPECT_TRUE(pf_->ReadPage(rec, page, raw, &key, -1)) << "code " << pf_->LastError();
    return data;
  }
  void Write(int32_t page, const std::string& key, Bytes data, int32_t size = -1) {
    TPageRecord rec;
    rec.Header.PageType = ptFileData;
    rec.Header.EncryptionType = etEngineCipher;
    rec.Data = data.data();
    ASSERT_TRUE(pf_->WritePage(rec, page, &key, size)) << "code " << pf_->LastError();
  }
  // What the stream holds, read by a page layer with nothing cached.
  Bytes Uncached(int32_t page, const std::string& key, bool raw = false) {
    const size_t kept = pf_->PageCacheBytes();
    pf_->SetPageCacheBytes(0);
    Bytes b = Read(page, key, raw);
    pf_->SetPageCacheBytes(kept);
    return b;
  }

  TempFolder dir_;
  std::unique_ptr<TPageFileManager> pf_;
};

TEST_F(PageLayerCache, ServesOnlyWhatTheStreamHolds) {
  const Bytes a = Pattern(size_t(pf_->PageDataSize()), 1), b = Pattern(size_t(pf_->PageDataSize()), 2);
  Write(3, "key one", a);
  EXPECT_EQ(Read(3, "key one"), a);
  EXPECT_EQ(Read(3, "key one"), a);  // served from the cache, same bytes

  // Another key decrypts the stored bytes with its own cipher, never hands out the cached text.
  EXPECT_NE(Read(3, "key two"), a);
  EXPECT_EQ(Read(3, "key two"), Uncached(3, "key two"));
  EXPECT_EQ(Read(3, "key one"), a);

  // A raw read gives the stored (encrypted) bytes, not the cached plain text.
  EXPECT_EQ(Read(3, "key one", true), Uncached(3, "key one", true));
  EXPECT_NE(Read(3, "key one", true), a);

  // A rewrite replaces the cached copy, and part reads see it too.
  Write(3, "key one", b);
  EXPECT_EQ(Read(3, "key one"), b);
  const std::string one = "key one";
  Bytes middle(50);
  ASSERT_TRUE(pf_->ReadPageData(3, &one, 200, 50, middle.data()));
  EXPECT_EQ(middle, Bytes(b.begin() + 200, b.begin() + 250));

  // A write of part of the page drops the copy: the stored checksum now covers those bytes only.
  Write(3, "key one", a, 100);
  Bytes whole(size_t(pf_->PageDataSize()));
  TPageRecord rec;
  rec.Data = whole.data();
  EXPECT_FALSE(pf_->ReadPage(rec, 3, false, &one, -1));
  Bytes first(100);
  rec.Data = first.data();
  ASSERT_TRUE(pf_->ReadPage(rec, 3, false, &one, 100));
  EXPECT_EQ(first, Bytes(a.begin(), a.begin() + 100));
}

TEST_F(PageLayerCache, CutPagesAreForgotten) {
  const Bytes a = Pattern(size_t(pf_->PageDataSize()), 3);
  Write(5, "k", a);
  EXPECT_EQ(Read(5, "k"), a);
  ASSERT_TRUE(pf_->CutBeforePage(5));
  ASSERT_TRUE(pf_->CoverPage(5));
  EXPECT_EQ(Read(5, "k"), Bytes(a.size(), 0));  // the stream's fresh zero page
}

TEST_F(PageLayerCache, AFailedOrShortWriteLeavesNoCopy) {
  // Page writes that fail at once: the stream without its journal (with it, writes are held
  // until the commit, where a failure is reported instead).
  TRollbackJournal::SetEnabled(false);
  pf_ = std::make_unique<TPageFileManager>(dir_.File("raw.edb"), -1, 8, 1024, false, "outer", 0xFFFF);
  TRollbackJournal::SetEnabled(true);
  ASSERT_TRUE(pf_->AddPages(8));
  const Bytes a = Pattern(size_t(pf_->PageDataSize()), 4), b = Pattern(size_t(pf_->PageDataSize()), 5);
  for (platform::TFaultKind kind : {platform::TFaultKind::Fail, platform::TFaultKind::Short}) {
    Write(2, "k", a);
    EXPECT_EQ(Read(2, "k"), a);
    Bytes data = b;
    TPageRecord rec;
    rec.Header.EncryptionType = etEngineCipher;
    rec.Data = data.data();
    const std::string k = "k";
    {
      platform::TFaultPlan plan;
      plan.Kind = kind;
      platform::TScopedFault fault(plan);
      EXPECT_FALSE(pf_->WritePage(rec, 2, &k, -1));
    }
    // Whatever reached the stream is what a read reports, never the text that failed to land.
    Bytes stored(size_t(pf_->PageDataSize()), 0);
    rec.Data = stored.data();
    const bool readable = pf_->ReadPage(rec, 2, false, &k, -1);
    const size_t kept = pf_->PageCacheBytes();
    pf_->SetPageCacheBytes(0);
    Bytes fresh(stored.size(), 0);
    rec.Data = fresh.data();
    EXPECT_EQ(readable, pf_->ReadPage(rec, 2, false, &k, -1));
    pf_->SetPageCacheBytes(kept);
    if (readable) {
      EXPECT_EQ(stored, fresh);
    }
    if (kind == platform::TFaultKind::Fail) {
      EXPECT_EQ(stored, a);
    }
  }
}

// Runs of uncached consecutive pages are read in one transfer; cached pages in between, pages
// that do not follow each other and a page that fails all give what page-by-page reading gives.
TEST_F(PageLayerCache, PageRunsReadLikeSinglePages) {
  const size_t pds = size_t(pf_->PageDataSize());
  const std::vector<int32_t> pages = {2, 3, 4, 5, 7};
  Bytes expected;
  for (int32_t p : pages) {
    const Bytes b = Pattern(pds, uint32_t(p) + 10);
    Write(p, "k", b);
    expected.insert(expected.end(), b.begin(), b.end());
  }
  const std::string k = "k";
  for (const size_t cacheBytes : {size_t(0), pf_->PageCacheBytes()}) {
    pf_->SetPageCacheBytes(cacheBytes);
    if (cacheBytes > 0) Read(3, "k");  // one cached page inside the run
    const int64_t offset = 10, count = int64_t(expected.size()) - 10 - 5;
    Bytes out(static_cast<size_t>(count));
    EXPECT_EQ(count, pf_->ReadPagesData(pages.data(), int32_t(pages.size()), &k, offset, count, out.data()));
    EXPECT_EQ(out, Bytes(expected.begin() + offset, expected.begin() + offset + count));
  }
  // Page 5 now fails its checksum for a whole-page read: the bytes before it arrive, then -11.
  Write(5, "k", Pattern(pds, 99), 100);
  pf_->SetPageCacheBytes(pf_->PageCacheBytes());
  Bytes out(expected.size());
  pf_->SetLastError(0);
  EXPECT_EQ(int64_t(3 * pds), pf_->ReadPagesData(pages.data(), int32_t(pages.size()), &k, 0,
                                                 int64_t(expected.size()), out.data()));
  EXPECT_EQ(pf_->LastError(), -11);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 3 * pds), Bytes(expected.begin(), expected.begin() + 3 * pds));
}

}  // namespace
