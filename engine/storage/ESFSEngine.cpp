// Free-space maps of the container; see ESFSEngine.h.
#include "engine/storage/ESFSEngine.h"

#include <cstring>

#include "engine/platform/ETblExcept.h"
#include "engine/storage/ESFSPageFile.h"

// Derives the map geometry from the header, checks the header's counts against it and only then
// reads the maps. In the PFS bitmap a set bit is a free page; in the GAM bitmap a set bit is an
// entirely free extent; in the SGAM bitmap a set bit is a shared extent that may still have free
// pages. An extent with neither bit set is full or dedicated to one request.
TFreeSpaceManager::TFreeSpaceManager(TPageFileManager& pages) : pages_(pages) {
  const TESFSHeader& h = pages_.Header();
  pageSize_ = h.PageSize;
  extentPages_ = h.ExtentPageCount;
  firstPage_ = h.FirstExtentPageNo;
  const int32_t bits = 8 * h.PageDataSize();
  // The bits of an extent must fit on one PFS page. With a larger extent pfsBits_ and pfsExtents_
  // would come out as 0 and the remainder taken below would divide by zero.
  if (extentPages_ > bits) throw EEngineError("TFreeSpaceManager.Create - extent page count too large for page size.");
  pfsBits_ = bits - bits % extentPages_;
  pfsBytes_ = (pfsBits_ + 7) / 8;
  pfsExtents_ = pfsBits_ / extentPages_;
  // Rounding to a multiple of pfsExtents_ makes each GAM boundary fall on a PFS boundary, which
  // AddExtents relies on. For example, 4000 data bytes give 32000 bits; with 12-page extents a PFS
  // page uses 31992 of them for 2666 extents, and a GAM page uses 12 x 2666 = 31992.
  gamBits_ = bits - bits % pfsExtents_;
  gamBytes_ = (gamBits_ + 7) / 8;
  gamExtents_ = gamBits_;

  extentCount_ = (h.PageCount - firstPage_) / extentPages_;
  if (int64_t(h.PFSPageCount) * pfsExtents_ < extentCount_)
    throw EEngineError("TFreeSpaceManager.Create - PFSPageCount * FPageSize < FExtentCount!");
  if (int64_t(h.GAMPageCount) * gamExtents_ < extentCount_)
    throw EEngineError("TFreeSpaceManager.Create - GAMPageCount * FPageSize < FExtentCount!");
  // The map pages come in step: a GAM page starts with every gamExtents_ / pfsExtents_ PFS
  // pages (AddExtents), so a header that says otherwise would have extents added without the
  // map bits for them.
  const int64_t pfsPerGam = gamExtents_ / pfsExtents_;
  // The division rounds up: with 8 PFS pages to a GAM page, 9 PFS pages need (9 + 7) / 8 = 2 GAM
  // pages.
  if (h.GAMPageCount != (int64_t(h.PFSPageCount) + pfsPerGam - 1) / pfsPerGam)
    throw EEngineError("TFreeSpaceManager.Create - GAMPageCount " + std::to_string(h.GAMPageCount) +
                       " does not match PFSPageCount " + std::to_string(h.PFSPageCount) + "!");
  // The container grows by whole extents only, so pages past the last whole extent would be
  // covered by no map bit: an extent page count changed under the pages.
  if ((h.PageCount - firstPage_) % extentPages_ != 0)
    throw EEngineError("TFreeSpaceManager.Create - PageCount " + std::to_string(h.PageCount) +
                       " does not end on a whole extent of " + std::to_string(extentPages_) + " pages!");
  LoadPFS();
  LoadGAM();
  CountExtents();
}

// Counts from the bitmaps, so both must be loaded first. Afterwards TakeFromExtent, AddExtents and
// FreePages keep the two counters in step with each bit they change, and GetPages uses them to
// skip a pointless scan.
void TFreeSpaceManager::CountExtents() {
  freeExtents_ = mixedExtents_ = 0;
  for (int32_t x = 0; x < extentCount_; ++x) {
    if (ExtentFree(x)) ++freeExtents_;
    if (ExtentMixed(x)) ++mixedExtents_;
  }
}

// Bit index of a page in the concatenated PFS bitmap and of an extent in the GAM/SGAM bitmaps:
// every map page holds its own run of bits, starting at a byte boundary.
namespace {
// With 20 bits in 3 bytes per map page, item 25 is bit 5 of the second run: 1 x 24 + 5 = 29. The
// four spare bits of each run are skipped.
int64_t PfsIndex(int64_t rel, int32_t bits, int32_t bytes) { return (rel / bits) * bytes * 8 + rel % bits; }
}  // namespace

// A page outside the covered extents reads as not free, so a stray number is never taken for
// available space.
bool TFreeSpaceManager::PageFree(int32_t pageNo) const {
  const int64_t rel = int64_t(pageNo) - firstPage_;
  if (rel < 0 || rel >= int64_t(extentCount_) * extentPages_) return false;
  return Bit(pfs_, PfsIndex(rel, pfsBits_, pfsBytes_));
}
bool TFreeSpaceManager::ExtentFree(int32_t x) const {
  if (x < 0 || x >= extentCount_) return false;
  return Bit(gam_, PfsIndex(x, gamBits_, gamBytes_));
}
bool TFreeSpaceManager::ExtentMixed(int32_t x) const {
  if (x < 0 || x >= extentCount_) return false;
  return Bit(sgam_, PfsIndex(x, gamBits_, gamBytes_));
}

// Map pages sit at fixed strides. With 4000 extents of 8 pages to a PFS page and 32000 to a GAM
// page, the PFS pages are 1, 32001 and so on, the GAM pages 2, 256002 and so on, each with its
// SGAM page right after it. A position counts only once its map page exists.
bool TFreeSpaceManager::IsMapPage(int32_t pageNo) const {
  const int64_t pfsStride = int64_t(pfsExtents_) * extentPages_;
  const int64_t gamStride = int64_t(gamExtents_) * extentPages_;
  const int64_t p = pageNo;
  if (p >= 1 && (p - 1) % pfsStride == 0 && (p - 1) / pfsStride < pfsPages_.ItemCount()) return true;
  if (p >= 2 && (p - 2) % gamStride == 0 && (p - 2) / gamStride < gamPages_.ItemCount()) return true;
  if (p >= 3 && (p - 3) % gamStride == 0 && (p - 3) / gamStride < gamPages_.ItemCount()) return true;
  return false;
}

void TFreeSpaceManager::MarkPFSDirty(int32_t pageNo) {
  pfsDirty_[size_t((int64_t(pageNo) - firstPage_) / pfsBits_)] = true;
}
void TFreeSpaceManager::MarkGAMDirty(int32_t extent) { gamDirty_[size_t(extent / gamExtents_)] = true; }

// Joins the used bytes of each PFS page into one bitmap, so run k starts at k x pfsBytes_, the
// layout PfsIndex and SavePFS expect.
void TFreeSpaceManager::LoadPFS() {
  const TESFSHeader& h = pages_.Header();
  pfs_.clear();
  pfsPages_.Clear();
  std::vector<uint8_t> buffer(size_t(pages_.PageDataSize()), 0);
  TPageRecord rec;
  rec.Data = buffer.data();
  for (int32_t k = 0; k < h.PFSPageCount; ++k) {
    const int64_t pageNo = 1 + int64_t(k) * pfsExtents_ * extentPages_;
    // The page number is held in 64 bits and compared with PageCount first, so the narrowing to 32
    // bits cannot cut it off.
    if (pageNo >= h.PageCount || !pages_.ReadPage(rec, int32_t(pageNo), false, nullptr, pfsBytes_))
      throw EEngineError("TFreeSpaceManager.LoadPFS - can not load page, pageNo = " + std::to_string(pageNo));
    pfs_.insert(pfs_.end(), buffer.begin(), buffer.begin() + pfsBytes_);
    pfsPages_.Append(int32_t(pageNo));
  }
  pfsDirty_.assign(size_t(pfsPages_.ItemCount()), false);
}

// Only the GAM page number is kept in gamPages_; its SGAM page is the next one, here and in
// SaveGAM. The two bitmaps grow together, so one index serves both.
void TFreeSpaceManager::LoadGAM() {
  const TESFSHeader& h = pages_.Header();
  gam_.clear();
  sgam_.clear();
  gamPages_.Clear();
  std::vector<uint8_t> buffer(size_t(pages_.PageDataSize()), 0);
  TPageRecord rec;
  rec.Data = buffer.data();
  for (int32_t k = 0; k < h.GAMPageCount; ++k) {
    const int64_t pageNo = 2 + int64_t(k) * gamExtents_ * extentPages_;
    if (pageNo + 1 >= h.PageCount || !pages_.ReadPage(rec, int32_t(pageNo), false, nullptr, gamBytes_))
      throw EEngineError("TFreeSpaceManager.LoadGAM - can not load page, pageNo = " + std::to_string(pageNo));
    gam_.insert(gam_.end(), buffer.begin(), buffer.begin() + gamBytes_);
    if (!pages_.ReadPage(rec, int32_t(pageNo + 1), false, nullptr, gamBytes_))
      throw EEngineError("TFreeSpaceManager.LoadGAM - can not load SGAM page, pageNo = " + std::to_string(pageNo));
    sgam_.insert(sgam_.end(), buffer.begin(), buffer.begin() + gamBytes_);
    gamPages_.Append(int32_t(pageNo));
  }
  gamDirty_.assign(size_t(gamPages_.ItemCount()), false);
}

// Writes just the flagged map pages. The flags need one entry per map page, which is why
// AddExtents appends a flag with every page it adds.
void TFreeSpaceManager::SavePFS(const std::vector<bool>& dirty) {
  if (dirty.size() != size_t(pfsPages_.ItemCount()))
    throw EEngineError("TFreeSpaceManager.SavePFS - pages.ItemCount <> PFSPageMap.ItemCount!");
  std::vector<uint8_t> buffer(size_t(pages_.PageDataSize()), 0);
  for (int32_t k = 0; k < pfsPages_.ItemCount(); ++k) {
    if (!dirty[size_t(k)]) continue;
    std::memcpy(buffer.data(), pfs_.data() + size_t(k) * pfsBytes_, size_t(pfsBytes_));
    TPageRecord rec;
    rec.Header.PageType = ptPFS;
    rec.Data = buffer.data();
    if (!pages_.WritePage(rec, pfsPages_[k], nullptr, pfsBytes_))
      throw EEngineError("TFreeSpaceManager.SavePFS - can not save page, pageNo = " + std::to_string(pfsPages_[k]));
  }
}

void TFreeSpaceManager::SaveGAM(const std::vector<bool>& dirty) {
  if (dirty.size() != size_t(gamPages_.ItemCount()))
    throw EEngineError("TFreeSpaceManager.SaveGAM - pages.ItemCount <> GAMPageMap.ItemCount!");
  std::vector<uint8_t> buffer(size_t(pages_.PageDataSize()), 0);
  for (int32_t k = 0; k < gamPages_.ItemCount(); ++k) {
    if (!dirty[size_t(k)]) continue;
    const int32_t pageNo = gamPages_[k];
    TPageRecord rec;
    rec.Data = buffer.data();
    std::memcpy(buffer.data(), gam_.data() + size_t(k) * gamBytes_, size_t(gamBytes_));
    rec.Header.PageType = ptGAM;
    if (!pages_.WritePage(rec, pageNo, nullptr, gamBytes_))
      throw EEngineError("TFreeSpaceManager.SaveGAM - can not save page, pageNo = " + std::to_string(pageNo));
    std::memcpy(buffer.data(), sgam_.data() + size_t(k) * gamBytes_, size_t(gamBytes_));
    // The record is used for a second page, so its header starts afresh and nothing left in it
    // from the GAM write goes into the SGAM page.
    rec.Header = TPageHeader{};
    rec.Header.PageType = ptSGAM;
    if (!pages_.WritePage(rec, pageNo + 1, nullptr, gamBytes_))
      throw EEngineError("TFreeSpaceManager.SaveGAM - can not save SGAM page, pageNo = " +
                         std::to_string(pageNo + 1));
  }
}

// Includes the three page counts of the header, because AddExtents and the growth of the page file
// change them along with the bitmaps.
TFreeSpaceManager::State TFreeSpaceManager::Snapshot() const {
  const TESFSHeader& h = pages_.Header();
  return State{pfs_,         gam_,           sgam_,         pfsPages_,      gamPages_,
               extentCount_, freeExtents_,   mixedExtents_, h.PFSPageCount, h.GAMPageCount,
               h.PageCount};
}

// Puts back memory only and writes nothing. The vectors are moved out, so a State can be restored
// once. The dirty flags are sized again because the number of map pages may have shrunk.
void TFreeSpaceManager::Restore(State&& s) {
  pfs_ = std::move(s.pfs);
  gam_ = std::move(s.gam);
  sgam_ = std::move(s.sgam);
  pfsPages_ = std::move(s.pfsPages);
  gamPages_ = std::move(s.gamPages);
  extentCount_ = s.extentCount;
  freeExtents_ = s.freeExtents;
  mixedExtents_ = s.mixedExtents;
  TESFSHeader& h = pages_.Header();
  h.PFSPageCount = s.pfsPageCount;
  h.GAMPageCount = s.gamPageCount;
  h.PageCount = s.pageCount;
  pfsDirty_.assign(size_t(pfsPages_.ItemCount()), false);
  gamDirty_.assign(size_t(gamPages_.ItemCount()), false);
}

// Takes free pages in ascending order until result holds count pages in total, including those it
// held on entry. The extent's own bits are not tested, so a caller can also draw on free pages
// left in a dedicated extent.
void TFreeSpaceManager::TakeFromExtent(int32_t x, int32_t count, bool dedicated, TIntegerArray& result) {
  const int32_t first = firstPage_ + x * extentPages_;
  const int32_t last = first + extentPages_ - 1;
  const int64_t gi = PfsIndex(x, gamBits_, gamBytes_);
  for (int32_t p = first; p <= last && result.ItemCount() < count; ++p) {
    const int64_t bi = PfsIndex(p - firstPage_, pfsBits_, pfsBytes_);
    if (!Bit(pfs_, bi)) continue;
    SetBit(pfs_, bi, false);
    MarkPFSDirty(p);
    result.Append(p);
    // Taking the first page is what moves an extent out of the free state, since a free extent is
    // always filled from its first page. A shared request then marks it mixed and a dedicated one
    // clears that mark, so later shared requests pass it by.
    if (p == first) {
      if (Bit(gam_, gi)) {
        --freeExtents_;
        SetBit(gam_, gi, false);
      }
      const bool mixed = Bit(sgam_, gi);
      if (!dedicated && !mixed) {
        SetBit(sgam_, gi, true);
        ++mixedExtents_;
      } else if (dedicated && mixed) {
        SetBit(sgam_, gi, false);
        --mixedExtents_;
      }
      MarkGAMDirty(x);
    }
    // Lower pages were offered first, so once the last page is taken the extent is full and must
    // not be listed as mixed. With pages 17 to 24, a shared request for 3 takes 17 to 19 and sets
    // the bit; one for 5 more takes 20 to 24 and clears it here.
    if (p == last) {
      if (Bit(sgam_, gi)) {
        SetBit(sgam_, gi, false);
        --mixedExtents_;
      }
      if (Bit(gam_, gi)) {
        --freeExtents_;
        SetBit(gam_, gi, false);
      }
      MarkGAMDirty(x);
    }
  }
}

// Extends the maps in memory until the new extents offer the missing pages, and returns how many
// extents that took. In a container with no maps and 8-page extents, a shared request for 10 gets
// 5 pages beside the three map pages and 8 from the next extent, so 2 is returned; a dedicated one
// needs 3 extents.
int32_t TFreeSpaceManager::AddExtents(int32_t missing, bool dedicated) {
  TESFSHeader& h = pages_.Header();
  int64_t available = 0;
  int32_t added = 0;
  while (available < missing) {
    // PageCount does not move during this loop, as the caller adds the pages afterwards, so the
    // extents added so far are counted in.
    if (int64_t(h.PageCount) + int64_t(added + 1) * extentPages_ > INT32_MAX) break;
    const int32_t x = extentCount_;
    int32_t s = 0;
    // All extents the PFS pages can describe are in use, so the next extent has to begin with a
    // new PFS page, which also records itself as used.
    if (int64_t(x) == int64_t(pfsExtents_) * h.PFSPageCount) {
      const int32_t pfsPage = pfsPages_.Empty() ? 1 : pfsPages_.Last() + pfsExtents_ * extentPages_;
      ++h.PFSPageCount;
      pfs_.insert(pfs_.end(), size_t(pfsBytes_), 0xFF);
      pfsPages_.Append(pfsPage);
      pfsDirty_.push_back(true);
      SetBit(pfs_, PfsIndex(pfsPage - firstPage_, pfsBits_, pfsBytes_), false);
      s = 1;
      // This test can sit inside the PFS case because a GAM page runs out only where a PFS page
      // does.
      if (int64_t(x) == int64_t(gamExtents_) * h.GAMPageCount) {
        const int32_t gamPage = gamPages_.Empty() ? 2 : gamPages_.Last() + gamExtents_ * extentPages_;
        ++h.GAMPageCount;
        gam_.insert(gam_.end(), size_t(gamBytes_), 0xFF);
        sgam_.insert(sgam_.end(), size_t(gamBytes_), 0x00);
        gamPages_.Append(gamPage);
        gamDirty_.push_back(true);
        SetBit(pfs_, PfsIndex(gamPage - firstPage_, pfsBits_, pfsBytes_), false);
        SetBit(pfs_, PfsIndex(gamPage + 1 - firstPage_, pfsBits_, pfsBytes_), false);
        s = 3;
      }
    }
    if (s == 0) {
      // Entirely free already: bits of a new map page start so. Bits a damaged map page holds
      // beyond the last extent are set right here, so that the new pages are neither lost nor
      // handed out twice.
      const int64_t gi = PfsIndex(x, gamBits_, gamBytes_);
      if (size_t(gi >> 3) < gam_.size() && (!Bit(gam_, gi) || Bit(sgam_, gi))) {
        SetBit(gam_, gi, true);
        SetBit(sgam_, gi, false);
        MarkGAMDirty(x);
      }
      for (int32_t i = 0; i < extentPages_; ++i) {
        const int64_t rel = int64_t(x) * extentPages_ + i;
        const int64_t pi = PfsIndex(rel, pfsBits_, pfsBytes_);
        if (Bit(pfs_, pi)) continue;
        SetBit(pfs_, pi, true);
        MarkPFSDirty(int32_t(firstPage_ + rel));
      }
      ++extentCount_;
      ++freeExtents_;
      ++added;
      available += extentPages_;
      continue;
    }
    // The map pages fill the first s pages: whole extents they fill are allocated, the extent
    // holding the last of them is mixed when it keeps free pages.
    const int32_t spanned = (s + extentPages_ - 1) / extentPages_;
    for (int32_t i = 0; i < spanned; ++i) {
      const int64_t gi = PfsIndex(x + i, gamBits_, gamBytes_);
      SetBit(gam_, gi, false);
      SetBit(sgam_, gi, false);
    }
    const int32_t rest = s % extentPages_;
    if (rest != 0) {
      SetBit(sgam_, PfsIndex(x + spanned - 1, gamBits_, gamBytes_), true);
      ++mixedExtents_;
      // A dedicated request takes only entirely free extents in its scan, so the rest of a mixed
      // extent must not count towards it.
      if (!dedicated) available += extentPages_ - rest;
    }
    for (int32_t i = 0; i < spanned; ++i) MarkGAMDirty(x + i);
    extentCount_ += spanned;
    added += spanned;
  }
  return added;
}

// Looks in the extent of nearPage, then in the existing extents, then in new ones. The bitmaps
// change in memory first and reach the container at the end, so a failure before that needs only
// Restore.
bool TFreeSpaceManager::GetPages(int32_t count, int32_t nearPage, bool dedicated, TIntegerArray& result) {
  result.Clear();
  if (count <= 0) return true;
  std::fill(pfsDirty_.begin(), pfsDirty_.end(), false);
  std::fill(gamDirty_.begin(), gamDirty_.end(), false);
  State before = Snapshot();
  try {
    const int64_t nearExtent = (int64_t(nearPage) - firstPage_) / extentPages_;
    // The first test is needed because division rounds towards zero: with page 0 and first page 1,
    // -1 / 8 gives extent 0.
    if (nearPage >= firstPage_ && nearExtent < extentCount_)
      TakeFromExtent(int32_t(nearExtent), count, dedicated, result);
    auto scan = [&](int32_t from) {
      for (int32_t x = from; x < extentCount_ && result.ItemCount() < count; ++x)
        if (ExtentFree(x) || (!dedicated && ExtentMixed(x))) TakeFromExtent(x, count, dedicated, result);
    };
    if (result.ItemCount() < count && (freeExtents_ > 0 || (!dedicated && mixedExtents_ > 0))) scan(0);
    if (result.ItemCount() < count) {
      const int32_t oldExtents = extentCount_;
      const int32_t added = AddExtents(count - result.ItemCount(), dedicated);
      if (added == 0) {
        if (int64_t(pages_.Header().PageCount) + extentPages_ > INT32_MAX) {
          Restore(std::move(before));
          return false;  // page numbers exhausted: the container cannot grow
        }
        throw EEngineError("TFreeSpaceManager.GetPages - AddExtents does not append any extents.");
      }
      // The page file must hold the new pages before the maps that describe them are written.
      if (!pages_.AddPages(added * extentPages_)) {
        Restore(std::move(before));
        result.Clear();
        return false;
      }
      // The older extents were already searched, so only the added ones are scanned.
      scan(oldExtents);
      if (result.ItemCount() < count)
        throw EEngineError("TFreeSpaceManager.GetPages - AddExtents appends too small pages.");
    }
    int32_t highest = 0;
    for (int32_t p : result.Items()) highest = std::max(highest, p);
    if (!pages_.CoverPage(highest)) {
      Restore(std::move(before));
      result.Clear();
      return false;
    }
    // The GAM goes first here, the reverse of FreePages: if the PFS write then fails, the extent
    // is no longer marked free, though its pages still are, and no extent marked free holds a used
    // page.
    SaveGAM(gamDirty_);
    SavePFS(pfsDirty_);
    return true;
  } catch (...) {
    // The header may already carry grown counters on disk; they only ever describe pages the
    // maps treat as used, so memory goes back to the state before the request.
    Restore(std::move(before));
    result.Clear();
    throw;
  }
}

void TFreeSpaceManager::FreePages(const TIntegerArray& list) {
  if (list.Empty()) return;
  const int32_t coveredEnd = firstPage_ + extentCount_ * extentPages_;
  // The highest used page has to be found before any bit changes, as it decides at the end whether
  // the container can be cut.
  int32_t lastUsed = 0;
  for (int32_t p = coveredEnd - 1; p >= firstPage_; --p)
    if (!PageFree(p)) {
      lastUsed = p;
      break;
    }
  TIntegerArray sorted = list;
  sorted.Sort();
  std::fill(pfsDirty_.begin(), pfsDirty_.end(), false);
  std::fill(gamDirty_.begin(), gamDirty_.end(), false);
  std::vector<int32_t> extents;
  bool lastFreed = false;
  for (int32_t p : sorted.Items()) {
    // Page 0, pages outside the maps and the map pages themselves are never freed.
    if (p < firstPage_ || p >= coveredEnd || p >= pages_.Header().PageCount || IsMapPage(p)) continue;
    SetBit(pfs_, PfsIndex(p - firstPage_, pfsBits_, pfsBytes_), true);
    MarkPFSDirty(p);
    const int32_t x = (p - firstPage_) / extentPages_;
    // Sorting brings pages of one extent together, so comparing with the last entry is enough.
    // Pages 9, 3 and 10 with 8-page extents from page 1 become 3, 9, 10 and give extents 0 and 1.
    // A page listed twice only sets its bit twice.
    if (extents.empty() || extents.back() != x) extents.push_back(x);
    if (p == lastUsed) lastFreed = true;
  }
  for (int32_t x : extents) {
    const int32_t first = firstPage_ + x * extentPages_;
    bool all = true;
    for (int32_t p = first; p < first + extentPages_ && all; ++p) all = PageFree(p);
    // A partly freed extent keeps its marks. If it was dedicated, its free pages are found again
    // only through a nearPage inside it.
    if (!all) continue;
    const int64_t gi = PfsIndex(x, gamBits_, gamBytes_);
    if (Bit(sgam_, gi)) {
      SetBit(sgam_, gi, false);
      --mixedExtents_;
    }
    if (!Bit(gam_, gi)) {
      SetBit(gam_, gi, true);
      ++freeExtents_;
    }
    MarkGAMDirty(x);
  }
  // Pages become free in the PFS before their extent is marked free in the GAM: if the second
  // write fails, the space is lost until reused as a near extent, but an extent marked free
  // never holds a used page.
  SavePFS(pfsDirty_);
  SaveGAM(gamDirty_);
  // Cutting comes after both maps are written, so they already show the page as free when the
  // container is shortened.
  if (lastFreed) pages_.CutBeforePage(lastUsed);
}
