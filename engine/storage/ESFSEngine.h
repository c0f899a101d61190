// Free-space maps of the container: which pages are free, handing pages out and taking them back.
//
// Pages are grouped in extents of ExtentPageCount (E) consecutive pages starting at page 1.
// Three kinds of bitmap page record the state, least significant bit first:
//   PFS  one bit per page:   1 free, 0 used (map pages themselves are used)
//   GAM  one bit per extent: 1 every page of the extent free, 0 allocated
//   SGAM one bit per extent: 1 in mixed use (may still have free pages), 0 free/dedicated/full
// PFS page k is page 1 + k * PFSExtents * E; GAM page k is page 2 + k * GAMExtents * E and its
// SGAM page the page after it. The bitmaps are loaded at open and written through after every
// GetPages and FreePages. A failing GetPages leaves the maps and the header counters as they were.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/storage/ESFSArrays.h"

class TPageFileManager;

class TFreeSpaceManager {
 public:
  // Computes the geometry, checks the header's map counts against the extents and loads the
  // maps; raises on damage.
  explicit TFreeSpaceManager(TPageFileManager& pages);

  // Answers count pages, taking from the extent of near first; dedicated takes whole free
  // extents only (plus free pages of the near extent). Grows the container when needed; false
  // when it cannot grow. Raises when a map page cannot be written.
  bool GetPages(int32_t count, int32_t nearPage, bool dedicated, TIntegerArray& result);
  void FreePages(const TIntegerArray& pages);

  // Geometry.
  int32_t PFSBits() const { return pfsBits_; }
  int32_t PFSBytes() const { return pfsBytes_; }
  int32_t PFSExtents() const { return pfsExtents_; }
  int32_t GAMBytes() const { return gamBytes_; }
  int32_t GAMExtents() const { return gamExtents_; }
  int32_t ExtentCount() const { return extentCount_; }
  int32_t FreeExtentCount() const { return freeExtents_; }
  int32_t MixedExtentCount() const { return mixedExtents_; }
  const TIntegerArray& PFSPages() const { return pfsPages_; }
  const TIntegerArray& GAMPages() const { return gamPages_; }

  // Bits as held in memory.
  bool PageFree(int32_t pageNo) const;      // false for pages outside the maps
  bool ExtentFree(int32_t extent) const;    // GAM bit
  bool ExtentMixed(int32_t extent) const;   // SGAM bit
  bool IsMapPage(int32_t pageNo) const;     // a PFS, GAM or SGAM page

  void LoadPFS();
  void LoadGAM();

 private:
  struct State {
    std::vector<uint8_t> pfs, gam, sgam;
    TIntegerArray pfsPages, gamPages;
    int32_t extentCount, freeExtents, mixedExtents;
    int32_t pfsPageCount, gamPageCount, pageCount;
  };
  State Snapshot() const;
  void Restore(State&& s);

  void TakeFromExtent(int32_t extent, int32_t count, bool dedicated, TIntegerArray& result);
  int32_t AddExtents(int32_t missing, bool dedicated);
  void SavePFS(const std::vector<bool>& dirty);
  void SaveGAM(const std::vector<bool>& dirty);
  void CountExtents();

  static bool Bit(const std::vector<uint8_t>& map, int64_t i) { return (map[size_t(i >> 3)] >> (i & 7)) & 1; }
  static void SetBit(std::vector<uint8_t>& map, int64_t i, bool v) {
    if (v)
      map[size_t(i >> 3)] |= uint8_t(1u << (i & 7));
    else
      map[size_t(i >> 3)] &= uint8_t(~(1u << (i & 7)));
  }
  void MarkPFSDirty(int32_t pageNo);
  void MarkGAMDirty(int32_t extent);

  TPageFileManager& pages_;
  int32_t pageSize_, extentPages_, firstPage_;
  int32_t pfsBits_, pfsBytes_, pfsExtents_, gamBits_, gamBytes_, gamExtents_;
  std::vector<uint8_t> pfs_, gam_, sgam_;
  TIntegerArray pfsPages_, gamPages_;
  std::vector<bool> pfsDirty_, gamDirty_;
  int32_t extentCount_ = 0, freeExtents_ = 0, mixedExtents_ = 0;
};
