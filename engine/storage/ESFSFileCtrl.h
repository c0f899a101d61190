// The container's directory and the per-file page maps.
//
// Every file and folder is one 512-byte directory entry (TDIRItem). Entry i lies on the
// (i div E)-th page of the directory chain at data offset (i mod E) * 512, E = page data size
// div 512. All entries are held in memory (TDIRArray) with an index of the live entries by
// folder and name (compared without regard to case); every change is written through at once.
// A directory that does not decode is refused when the container opens (TESFSBadDirectory),
// before anything is written.
//
// Each file's data pages are listed, in file order, on a chain of file map pages of M = page data
// size / 4 page numbers each; TUserFilePageMapManager caches the lists per file. The caches only
// ever hold what the file's stored entry describes, so emptying them loses nothing.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/ETblExcept.h"
#include "engine/storage/ESFSArrays.h"

class TPageFileManager;
class TFreeSpaceManager;

constexpr int32_t kFileAttributeDirectory = 16;
constexpr size_t kMaxItemNameLength = 259;

// Whether a path may name a new file or folder: every part between separators ('\\' or '/')
// is a name of 1 to kMaxItemNameLength characters other than "." and "..", with one separator
// allowed at the start (and, for a folder, at the end). A name the directory would have to cut
// or resolve is refused rather than rewritten.
bool ESFSValidNewPath(const std::string& path, bool folder = false);

// The engine-wide extent page count setting: a directory longer than this many pages takes new
// pages on whole extents. The store layer sets it from the database file mode (8 on open).
extern int32_t g_ESFSExtentPageCountSetting;

// The directory of the container does not decode (damage, or a wrong key).
class TESFSBadDirectory : public EEngineError {
 public:
  using EEngineError::EEngineError;
};

struct TDIRItem {
  static constexpr size_t kEncodedLength = 512;
  static constexpr size_t kPasswordBlockLength = 172;
  static constexpr size_t kNameOffset = 224;
  static constexpr size_t kNameField = 260;

  int32_t FirstMapPageNo = -1;
  int64_t Size = 0;
  int64_t CreationTime = 0;
  int64_t LastWriteTime = 0;
  int64_t LastAccessTime = 0;
  int32_t Attributes = 0;
  int32_t ParentID = -1;
  std::array<uint8_t, kPasswordBlockLength> PasswordBlock{};
  uint8_t IsDirectory = 0;
  uint8_t Deleted = 0;
  uint8_t HasPassword = 0;
  std::string Name;  // at most 259 characters

  void EncodeTo(uint8_t* out) const;
  // Validates flags, reserved bytes, a terminated name and the ranges of the numbers.
  static bool DecodeFrom(const uint8_t* in, TDIRItem& item);
};

// The platform's file search record.
struct TESFSFindData {
  int32_t Attributes = 0;
  int64_t CreationTime = 0;
  int64_t LastAccessTime = 0;
  int64_t LastWriteTime = 0;
  uint32_t SizeHigh = 0;
  uint32_t SizeLow = 0;
  std::string FileName;
};
struct TESFSSearchRec {
  int32_t Time = 0;  // LastWriteTime as a local DOS date-time
  int32_t Size = 0;  // low 32 bits
  int32_t Attr = 0;
  std::string Name;
  int32_t ExcludeAttr = 0;
  int32_t FindHandle = -1;
  TESFSFindData FindData;
};

// Whether name matches mask: "*" and "*.*" match all, "?" one character, "*" any run; other
// characters equal or the same letter in the other case.
bool ESFSMaskMatches(const std::string& mask, const std::string& name);

class TDIRArray {
 public:
  int32_t ItemCount() const { return static_cast<int32_t>(items_.size()); }
  const TDIRItem& ReadItem(int32_t itemNo) const;  // raises "TDIRArray.ReadItem - invalid itemNo = N"
  void Append(const TDIRItem& item);
  void UpdateItem(int32_t itemNo, const TDIRItem& item);
  void PopBack();

  // Live entries named name (without regard to case) in folder parent.
  int32_t FindChild(int32_t parent, const std::string& name) const;
  std::vector<int32_t> Children(int32_t parent) const;
  int32_t FirstDeleted() const { return deleted_.empty() ? -1 : *deleted_.begin(); }

  int32_t& OpenCount(int32_t itemNo) { return openCounts_[size_t(itemNo)]; }

 private:
  using Key = std::pair<int32_t, std::string>;  // parent, folded name
  static Key KeyOf(const TDIRItem& item);
  void Index(int32_t itemNo);
  void Unindex(int32_t itemNo);

  std::vector<TDIRItem> items_;
  std::vector<int32_t> openCounts_;
  std::multimap<Key, int32_t> index_;
  std::set<int32_t> deleted_;
};

class TDIRManager {
 public:
  TDIRManager(TPageFileManager& pages, TFreeSpaceManager& space);  // loads the directory

  int32_t EntriesPerPage() const { return entriesPerPage_; }
  int32_t ItemCount() const { return array_.ItemCount(); }
  const TDIRItem& ReadItem(int32_t itemNo) const { return array_.ReadItem(itemNo); }
  const TIntegerArray& Pages() const { return pages_list_; }
  int32_t LastError() const { return lastError_; }
  int32_t OpenCount(int32_t itemNo) { return array_.OpenCount(itemNo); }

  void Load();
  bool AddItem(const TDIRItem& item, int32_t& itemNo);
  // Replaces entry itemNo and writes its page; on a failed write memory keeps the old entry.
  void WriteItem(int32_t itemNo, const TDIRItem& item);

  // -1 the root, -2 a malformed path, -3 not found, else the entry number.
  int32_t FindItem(const std::string& path) const;
  int32_t CreateItem(const std::string& path, const std::string& password);  // entry number or -1
  int32_t OpenItem(const std::string& path, const std::string& password, std::string& fileKey);
  void CloseItem(int32_t itemNo);
  bool CheckItemPassword(const std::string& path, const std::string& password) const;
  bool RenameItem(const std::string& oldPath, const std::string& newPath);
  bool CreateDir(const std::string& path);
  bool ForceDirectories(const std::string& path);
  bool DirectoryExists(const std::string& path) const;

  int32_t FindFirst(const std::string& path, int32_t attributes, TESFSSearchRec& rec);
  int32_t FindNext(TESFSSearchRec& rec);
  void FindClose(TESFSSearchRec& rec);

  static int64_t Now();  // the local clock at 2-second resolution, as UTC FILETIME

 private:
  void WritePageOf(int32_t itemNo, const char* operation);
  void FillSearchRec(int32_t itemNo, TESFSSearchRec& rec) const;
  static void SplitPath(const std::string& path, std::string& folder, std::string& name, bool& hasSeparator);

  struct SearchSlot {
    bool Used = false;
    std::vector<int32_t> Items;
    size_t Position = 0;
  };

  TPageFileManager& pages_;
  TFreeSpaceManager& space_;
  int32_t entriesPerPage_;
  TDIRArray array_;
  TIntegerArray pages_list_;
  std::vector<SearchSlot> searches_;
  int32_t lastError_ = 0;
};

class TUserFilePageMapManager {
 public:
  static constexpr int32_t kCacheLimit = 100;

  struct TFileMaps {
    TIntegerArray MapPages;
    TIntegerArray DataPages;
  };

  TUserFilePageMapManager(TPageFileManager& pages, TFreeSpaceManager& space);

  int32_t MapSlots() const { return mapSlots_; }  // M
  int32_t LastError() const { return lastError_; }
  int32_t CachedFiles() const { return cache_.ItemCount(); }

  // Map and data pages of a file (from the cache, or read along the map chain). Raises on a
  // damaged chain.
  const TFileMaps& GetMaps(const TDIRItem& item);
  // Resizes the file's page lists (the caller stores the new Size); appended tells whether pages
  // were added. False with LastError() on failure (-17 when no space could be added).
  bool SetSize(TDIRItem& item, bool zeroFill, int64_t newSize, bool& appended);
  bool AppendPages(TDIRItem& item, int32_t count, bool zeroFill);
  // Drops the last count data pages (and map pages no longer needed) and frees them. The caller
  // writes the shortened entry first. False (LastError()) when the last kept map page could not
  // be rewritten; the pages are freed all the same.
  bool DeletePagesFromEOF(TDIRItem& item, int32_t count);
  // Frees every page of the file described by item (its entry already written as deleted).
  void FreeAll(const TDIRItem& item);
  bool GetPagesForRange(TDIRItem& item, bool grow, int64_t count, int64_t position, TIntegerArray& result,
                        bool& appended);
  void Forget(int32_t firstMapPageNo);  // drops a cache entry

  int64_t DataPagesFor(int64_t size) const;  // P

 private:
  bool WriteMapPages(const TIntegerArray& maps, const TIntegerArray& data, int32_t from);
  bool ZeroFill(const TIntegerArray& pages);
  void ReleaseQuietly(const TIntegerArray& pages);

  TPageFileManager& pages_;
  TFreeSpaceManager& space_;
  int32_t pds_;
  int32_t mapSlots_;
  TSortedPtrArray<TFileMaps> cache_;
  int32_t lastError_ = 0;
};
