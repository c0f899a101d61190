// Consistency check of an open container; see ESFSCheck.h.
#include "engine/storage/ESFSCheck.h"

#include <unordered_map>

#include "engine/storage/ESFSEngine.h"
#include "engine/storage/ESingleFileSystem.h"

// Climbs from the entry through ParentID, putting each name in front of the path built so far,
// until the number is no entry of the directory; an itemNo out of range therefore gives "". The
// step limit ends the walk when a damaged directory holds a chain of parents that loops back on
// itself.
std::string ESFSItemPath(TESingleFileSystem& fs, int itemNo) {
  TDIRManager& dir = fs.Directory();
  std::string path;
  for (int steps = 0; itemNo >= 0 && itemNo < dir.ItemCount() && steps <= dir.ItemCount(); ++steps) {
    const TDIRItem& item = dir.ReadItem(itemNo);
    path = "\\" + item.Name + path;
    itemNo = item.ParentID;
  }
  return path;
}

namespace {

class Checker {
 public:
  explicit Checker(TESingleFileSystem& fs)
      : fs_(fs), pages_(fs.PageFile()), space_(fs.FreeSpace()), buffer_(size_t(pages_.PageDataSize()), 0) {}

  // Pages are claimed first and looked for without a claim afterwards, so every kind of owner must
  // have gone through Own before the lost-page loop runs. The report is moved out at the end, so a
  // Checker serves for one run.
  TESFSCheckReport Run() {
    const int32_t pageCount = pages_.Header().PageCount;
    for (int32_t p : space_.PFSPages().Items()) Own(p, "PFS page", space_.PFSBytes());
    for (int32_t p : space_.GAMPages().Items()) {
      Own(p, "GAM page", space_.GAMBytes());
      Own(p + 1, "SGAM page", space_.GAMBytes());
    }
    TDIRManager& dir = fs_.Directory();
    const int32_t dirBytes = dir.EntriesPerPage() * int32_t(TDIRItem::kEncodedLength);
    for (int32_t p : dir.Pages().Items()) Own(p, "directory page", dirBytes);

    TUserFilePageMapManager& maps = fs_.PageMaps();
    for (int32_t i = 0; i < dir.ItemCount(); ++i) {
      const TDIRItem& item = dir.ReadItem(i);
      if (item.FirstMapPageNo == -1) continue;
      const std::string name = ESFSItemPath(fs_, i);
      // The pages of such an entry are not claimed, so those nobody else claims show up again
      // below as lost.
      if (item.Deleted) {
        Problem("deleted entry " + std::to_string(i) + " (" + name + ") still holds pages");
        continue;
      }
      // A file whose maps cannot be read becomes one problem and the check goes on with the next
      // entry. Its unclaimed pages then count as lost too.
      try {
        const auto& lists = maps.GetMaps(item);
        const TIntegerArray mapPages = lists.MapPages, dataPages = lists.DataPages;
        if (dataPages.ItemCount() != maps.DataPagesFor(item.Size))
          Problem(name + ": " + std::to_string(dataPages.ItemCount()) + " data pages for size " +
                  std::to_string(item.Size));
        for (int32_t p : mapPages.Items()) Own(p, "map page of " + name, -1);
        for (int32_t p : dataPages.Items()) Own(p, "data page of " + name, -1);
      } catch (const std::exception& e) {
        Problem(name + ": " + e.what());
      }
    }

    // With 10 extents of 8 pages the end is 1 + 80 = 81, so pages 1 to 80 are looked at.
    const int32_t coveredEnd = 1 + space_.ExtentCount() * pages_.Header().ExtentPageCount;
    for (int32_t p = 1; p < coveredEnd && p < pageCount; ++p) {
      if (space_.PageFree(p) || owner_.count(p)) continue;
      Problem("page " + std::to_string(p) + " is used but has no owner");
      ++report_.LostPages;
    }
    const int32_t e = pages_.Header().ExtentPageCount;
    for (int32_t x = 0; x < space_.ExtentCount(); ++x) {
      if (!space_.ExtentFree(x)) continue;
      // Extent 2 of 8 pages is pages 17 to 24. The first used page settles it, so an extent gives
      // one problem at most.
      for (int32_t p = 1 + x * e; p < 1 + (x + 1) * e; ++p)
        if (!space_.PageFree(p)) {
          Problem("extent " + std::to_string(x) + " is marked free but page " + std::to_string(p) + " is used");
          break;
        }
    }
    return std::move(report_);
  }

 private:
  void Problem(std::string text) { report_.Problems.push_back(std::move(text)); }

  // The first claim on a page stands: a later one is reported with both owners and the page is not
  // read again. The range test comes first because the number may come from a damaged map.
  void Own(int32_t page, const std::string& what, int32_t size) {
    if (page < 1 || page >= pages_.Header().PageCount) {
      Problem(what + " is page " + std::to_string(page) + ", outside the container");
      return;
    }
    auto [it, fresh] = owner_.emplace(page, what);
    if (!fresh) {
      Problem("page " + std::to_string(page) + " belongs to " + it->second + " and to " + what);
      return;
    }
    if (space_.PageFree(page)) Problem("page " + std::to_string(page) + " (" + what + ") is marked free");
    TPageRecord rec;
    rec.Data = buffer_.data();
    // The checksum covers the stored bytes, so no key is needed to check a page.
    if (!pages_.ReadPage(rec, page, true, nullptr, size))
      Problem("page " + std::to_string(page) + " (" + what + ") does not read: code " +
              std::to_string(pages_.LastError()));
  }

  TESingleFileSystem& fs_;
  TPageFileManager& pages_;
  TFreeSpaceManager& space_;
  std::vector<uint8_t> buffer_;
  std::unordered_map<int32_t, std::string> owner_;
  TESFSCheckReport report_;
};

}  // namespace

TESFSCheckReport CheckContainer(TESingleFileSystem& fs) { return Checker(fs).Run(); }
