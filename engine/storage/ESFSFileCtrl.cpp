// The container's directory and per-file page maps; see ESFSFileCtrl.h.
#include "engine/storage/ESFSFileCtrl.h"

#include <cstring>
#include <unordered_set>

#include "engine/platform/PlatformByteOrder.h"
#include "engine/platform/PlatformClock.h"
#include "engine/storage/ESFSEngine.h"
#include "engine/storage/ESFSPageFile.h"
#include "engine/storage/ESFSPassword.h"
#include "engine/storage/ETblCipher.h"

// Keeps a directory as an array of entries in memory, mirrored to a chain of pages, and for a file
// the list of its data pages, read from a chain of map pages. A path is resolved part by part
// through an index keyed by parent number and folded name. An entry change goes into the array
// first, because pages are encoded from it, and is undone there when the write fails. Size changes
// take pages from or return them to the free-space maps and update FirstMapPageNo in the caller's
// copy of the entry, which the caller must then store with WriteItem.
int32_t g_ESFSExtentPageCountSetting = 8;

namespace {

constexpr auto& Put32 = byteorder::StoreU32;
constexpr auto& Put64 = byteorder::StoreU64;
constexpr auto& Get32 = byteorder::LoadU32;
constexpr auto& Get64 = byteorder::LoadU64;

// True for n == 0. DecodeFrom uses it to reject entries whose unused bytes are not zero.
bool AllZero(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

// Upper case of a Windows-1252 byte, for names compared without regard to case.
unsigned char FoldUpper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  // Accented letters sit 32 above their capitals, as a to z do. 0xF7 is left out because it is the
  // division sign, and 0xD7 below it is the multiplication sign, not its capital.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  // These letters have capitals at other distances: 0x9A goes to 0x8A, 16 below, and 0xFF to 0x9F,
  // 96 below.
  switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
  }
}

// Works byte by byte and keeps the length. Stored and searched names both pass through here, so
// changing the folding changes which names count as equal in the index.
std::string Fold(const std::string& s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(FoldUpper(static_cast<unsigned char>(c)));
  return r;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The callers here have already passed ESFSValidNewPath, which refuses longer parts, so this cut
// is a second line of defence for the fixed name field.
std::string CutName(const std::string& name) {
  return name.size() > kMaxItemNameLength ? name.substr(0, kMaxItemNameLength) : name;
}

}  // namespace

// Accepts one leading separator, and one trailing separator for folders only. The root alone and
// the empty path are refused, so callers that allow the root must test for it first.
bool ESFSValidNewPath(const std::string& path, bool folder) {
  size_t begin = !path.empty() && IsSeparator(path[0]) ? 1 : 0;
  size_t end = path.size();
  if (folder && end > begin && IsSeparator(path[end - 1])) --end;
  if (begin >= end) return false;
  // The loop runs while begin equals end so that a trailing separator yields an empty part: for
  // "a\" as a file, end is 2, the part "a" moves begin to 2, and the empty part there fails. For a
  // folder end was cut to 1, so the loop stops after "a".
  while (begin <= end) {
    size_t sep = begin;
    while (sep < end && !IsSeparator(path[sep])) ++sep;
    const std::string part = path.substr(begin, sep - begin);
    if (part.empty() || part == "." || part == ".." || part.size() > kMaxItemNameLength) return false;
    begin = sep + 1;
  }
  return true;
}

namespace {

// Compares without case by the distance of 32 between the two forms. Both bytes must be above 64,
// otherwise '1' (49) would match 'Q' (81).
bool MaskCharEquals(unsigned char m, unsigned char c) {
  if (m == c) return true;
  return m > 64 && c > 64 && (m > c ? m - c : c - m) == 32;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TDIRItem

void TDIRItem::EncodeTo(uint8_t* out) const {
  // Clearing first matters twice: DecodeFrom refuses entries whose gaps (bytes 44 to 47, 223 and
  // 484 to 511) are not zero, and it finds the end of the name by the zero after it.
  std::memset(out, 0, kEncodedLength);
  Put32(out, static_cast<uint32_t>(FirstMapPageNo));
  Put64(out + 4, static_cast<uint64_t>(Size));
  Put64(out + 12, static_cast<uint64_t>(CreationTime));
  Put64(out + 20, static_cast<uint64_t>(LastWriteTime));
  Put64(out + 28, static_cast<uint64_t>(LastAccessTime));
  Put32(out + 36, static_cast<uint32_t>(Attributes));
  Put32(out + 40, static_cast<uint32_t>(ParentID));
  std::memcpy(out + 48, PasswordBlock.data(), kPasswordBlockLength);
  out[220] = IsDirectory;
  out[221] = Deleted;
  out[222] = HasPassword;
  const size_t n = std::min(Name.size(), kMaxItemNameLength);
  std::memcpy(out + kNameOffset, Name.data(), n);
}

// Writes into item while it goes, so after a false answer item is partly filled and must be thrown
// away.
bool TDIRItem::DecodeFrom(const uint8_t* in, TDIRItem& item) {
  item.FirstMapPageNo = static_cast<int32_t>(Get32(in));
  item.Size = static_cast<int64_t>(Get64(in + 4));
  item.CreationTime = static_cast<int64_t>(Get64(in + 12));
  item.LastWriteTime = static_cast<int64_t>(Get64(in + 20));
  item.LastAccessTime = static_cast<int64_t>(Get64(in + 28));
  item.Attributes = static_cast<int32_t>(Get32(in + 36));
  item.ParentID = static_cast<int32_t>(Get32(in + 40));
  std::memcpy(item.PasswordBlock.data(), in + 48, kPasswordBlockLength);
  item.IsDirectory = in[220];
  item.Deleted = in[221];
  item.HasPassword = in[222];
  // A name field without a terminating zero is damage; without this test the name would run on
  // into the bytes that follow.
  const void* end = std::memchr(in + kNameOffset, 0, kNameField);
  if (end == nullptr) return false;
  item.Name.assign(reinterpret_cast<const char*>(in + kNameOffset),
                   static_cast<const uint8_t*>(end) - (in + kNameOffset));
  // Only limits that one entry can show by itself are tested here. -1 stands for no map page and
  // for the root as parent. Upper limits need the header: Load checks ParentID and GetMaps checks
  // FirstMapPageNo.
  return item.IsDirectory <= 1 && item.Deleted <= 1 && item.HasPassword <= 1 && in[223] == 0 &&
         AllZero(in + 44, 4) && AllZero(in + 484, 28) && item.Size >= 0 && item.FirstMapPageNo >= -1 &&
         item.ParentID >= -1;
}

// ---------------------------------------------------------------------------------------------
// Mask matching

bool ESFSMaskMatches(const std::string& mask, const std::string& name) {
  // "*.*" matches names without a dot as well, which the general loop below would not allow.
  if (mask == "*" || mask == "*.*") return true;
  // starM is the last star seen and starN the name position from which the rest of the mask is
  // being tried. Remembering one star is enough, since a later star makes the earlier ones
  // irrelevant.
  size_t m = 0, n = 0, starM = std::string::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (m < mask.size() &&
               (mask[m] == '?' || MaskCharEquals(static_cast<unsigned char>(mask[m]),
                                                 static_cast<unsigned char>(name[n])))) {
      ++m;
      ++n;
    } else if (starM != std::string::npos) {
      // On a mismatch the last star swallows one more character and the rest of the mask is tried
      // again. Mask "*ab" on "aab": 'a' matches at 0, 'b' fails at 1, so the retry starts at name
      // position 1, where "ab" fits.
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  // Mask characters left over other than stars still need a name character, so "a?" does not match
  // "a".
  return m == mask.size();
}

// ---------------------------------------------------------------------------------------------
// TDIRArray

TDIRArray::Key TDIRArray::KeyOf(const TDIRItem& item) { return {item.ParentID, Fold(item.Name)}; }

const TDIRItem& TDIRArray::ReadItem(int32_t itemNo) const {
  if (itemNo < 0 || itemNo >= ItemCount())
    throw EEngineError("TDIRArray.ReadItem - invalid itemNo = " + std::to_string(itemNo));
  return items_[size_t(itemNo)];
}

// An entry is in exactly one place: deleted_ when its flag is set, index_ otherwise. Lookups by
// name therefore never meet a deleted entry, and deleting one also clears its open count.
void TDIRArray::Index(int32_t itemNo) {
  const TDIRItem& item = items_[size_t(itemNo)];
  if (item.Deleted) {
    deleted_.insert(itemNo);
    openCounts_[size_t(itemNo)] = 0;
  } else {
    index_.emplace(KeyOf(item), itemNo);
  }
}

// Works out the key from the stored item, so it must run before that item is overwritten or
// removed. Should several entries share a key, the item number picks the right one.
void TDIRArray::Unindex(int32_t itemNo) {
  const TDIRItem& item = items_[size_t(itemNo)];
  if (item.Deleted) {
    deleted_.erase(itemNo);
    return;
  }
  auto range = index_.equal_range(KeyOf(item));
  for (auto it = range.first; it != range.second; ++it)
    if (it->second == itemNo) {
      index_.erase(it);
      return;
    }
  throw EEngineError("TDIRArray.UpdateItem - old name position not found. Position = " + std::to_string(itemNo) +
                     ", ItemCount = " + std::to_string(ItemCount()) + ", FileName = \"" + item.Name + "\"");
}

void TDIRArray::Append(const TDIRItem& item) {
  items_.push_back(item);
  // The open count is added before Index runs, because Index writes to it when the entry is marked
  // deleted. Both vectors must keep the same length.
  openCounts_.push_back(0);
  Index(ItemCount() - 1);
}

// The exact undo of Append, used by AddItem when storing the new entry fails.
void TDIRArray::PopBack() {
  if (items_.empty()) return;
  Unindex(ItemCount() - 1);
  items_.pop_back();
  openCounts_.pop_back();
}

// The order is fixed: take out under the old key, replace, put in under the new key. A rename
// changes the key, and a reversed order would leave the old name in the index.
void TDIRArray::UpdateItem(int32_t itemNo, const TDIRItem& item) {
  if (itemNo < 0 || itemNo >= ItemCount())
    throw EEngineError("TDIRArray.UpdateItem - invalid itemNo = " + std::to_string(itemNo));
  Unindex(itemNo);
  items_[size_t(itemNo)] = item;
  Index(itemNo);
}

// Answers -1 when nothing is found, which is also the number of the root. Callers must test for it
// before using the answer as a parent.
int32_t TDIRArray::FindChild(int32_t parent, const std::string& name) const {
  auto it = index_.find(Key{parent, Fold(name)});
  return it == index_.end() ? -1 : it->second;
}

// An empty name sorts before every other, so lower_bound lands on the first entry of this parent,
// and the walk ends where the parent changes. The numbers come out in order of folded name.
std::vector<int32_t> TDIRArray::Children(int32_t parent) const {
  std::vector<int32_t> result;
  for (auto it = index_.lower_bound(Key{parent, std::string()}); it != index_.end() && it->first.first == parent;
       ++it)
    result.push_back(it->second);
  return result;
}

// ---------------------------------------------------------------------------------------------
// TDIRManager

TDIRManager::TDIRManager(TPageFileManager& pages, TFreeSpaceManager& space)
    : pages_(pages), space_(space), entriesPerPage_(pages.PageDataSize() / int32_t(TDIRItem::kEncodedLength)) {
  Load();
}

// Going through the DOS date-time form limits time stamps to steps of two seconds.
int64_t TDIRManager::Now() { return platform::DosDateTimeToFileTime(platform::NowLocalDosDateTime()); }

void TDIRManager::Load() {
  const TESFSHeader& h = pages_.Header();
  const size_t pageBytes = size_t(entriesPerPage_) * TDIRItem::kEncodedLength;
  std::vector<uint8_t> buffer(size_t(pages_.PageDataSize()), 0);
  TPageRecord rec;
  rec.Data = buffer.data();
  // Page numbers already visited; a chain that loops back is refused instead of loading the same
  // entries twice.
  std::unordered_set<int32_t> seen;
  int32_t pageNo = h.FirstDIRPageNo;
  int32_t itemNo = 0;
  // The header's page count ends the walk, not the -1 link, so the link of the last page is not
  // looked at.
  for (int32_t k = 0; k < h.DIRPageCount; ++k) {
    if (pageNo < 1 || pageNo >= h.PageCount || !seen.insert(pageNo).second ||
        !pages_.ReadPage(rec, pageNo, false, nullptr, int32_t(pageBytes)))
      throw EEngineError("TDIRManager.Load - can not load page, pageNo = " + std::to_string(pageNo));
    pages_list_.Append(pageNo);
    // The last page may be partly filled. With 8 entries per page and 10 items, page 0 gives items
    // 0 to 7 and page 1 only slots 0 and 1; the slots after them are not decoded.
    for (int32_t slot = 0; slot < entriesPerPage_ && itemNo < h.DIRItemCount; ++slot, ++itemNo) {
      TDIRItem item;
      // The parent is compared with the header's item count, not with what is loaded so far,
      // because an entry can stand before its parent in the array.
      if (!TDIRItem::DecodeFrom(buffer.data() + size_t(slot) * TDIRItem::kEncodedLength, item) ||
          item.ParentID >= h.DIRItemCount)
        throw TESFSBadDirectory("TDIRManager.Load - invalid directory entry, itemNo = " + std::to_string(itemNo));
      array_.Append(item);
    }
    pageNo = rec.Header.NextPageNo;
  }
}

// Writes the whole page that holds itemNo, encoded from the array, so the array must already hold
// the new state. With 8 entries per page, item 10 lies on the second page of the list, which
// starts at item 8.
void TDIRManager::WritePageOf(int32_t itemNo, const char* operation) {
  const int32_t page = pages_list_[itemNo / entriesPerPage_];
  const int32_t firstItem = (itemNo / entriesPerPage_) * entriesPerPage_;
  const size_t pageBytes = size_t(entriesPerPage_) * TDIRItem::kEncodedLength;
  TPageRecord rec;
  // The read is there for the page header: its NextPageNo goes back out with the write. A fresh
  // header would cut the directory chain at this page.
  if (!pages_.ReadPage(rec, page, true, nullptr, 0))
    throw EEngineError(std::string(operation) + " - can not load  page, pageNo = " + std::to_string(page));
  // A scratch copy of the entries is encrypted, never the directory held in memory.
  std::vector<uint8_t> buffer(size_t(pages_.PageDataSize()), 0);
  // Slots past the last item stay zero from the buffer's start value.
  for (int32_t i = firstItem; i < firstItem + entriesPerPage_ && i < array_.ItemCount(); ++i)
    array_.ReadItem(i).EncodeTo(buffer.data() + size_t(i - firstItem) * TDIRItem::kEncodedLength);
  rec.Data = buffer.data();
  rec.Header.PageType = ptDirectory;
  rec.Header.ChecksumType = ctXor32;
  rec.Header.EncryptionType = pages_.Header().Encrypted;
  if (!pages_.WritePage(rec, page, nullptr, int32_t(pageBytes)))
    throw EEngineError(std::string(operation) + " - can not save page, pageNo = " + std::to_string(page));
}

void TDIRManager::WriteItem(int32_t itemNo, const TDIRItem& item) {
  if (itemNo < 0 || itemNo >= array_.ItemCount())
    throw EEngineError("TDIRArray.UpdateItem - invalid itemNo = " + std::to_string(itemNo));
  // A copy, not a reference, since UpdateItem overwrites the slot and the old entry is needed if
  // the write fails.
  const TDIRItem old = array_.ReadItem(itemNo);
  const int32_t openCount = array_.OpenCount(itemNo);
  array_.UpdateItem(itemNo, item);
  try {
    WritePageOf(itemNo, "TDIRManager.WriteItem");
  } catch (...) {
    array_.UpdateItem(itemNo, old);
    // Indexing an entry marked deleted clears its open count, so the count is put back separately
    // from the entry.
    array_.OpenCount(itemNo) = openCount;
    throw;
  }
}

bool TDIRManager::AddItem(const TDIRItem& item, int32_t& itemNo) {
  lastError_ = 0;
  // The slot of a deleted entry is used again before the directory grows. Its page already exists,
  // so neither the chain nor the header has to change.
  const int32_t deleted = array_.FirstDeleted();
  if (deleted >= 0) {
    WriteItem(deleted, item);
    itemNo = deleted;
    return true;
  }
  TESFSHeader& h = pages_.Header();
  // h refers to the live header, so the values to return to on failure need a copy of their own.
  const TESFSHeader saved = h;
  int32_t newPage = -1;
  // True when the existing pages are full: with 8 entries per page and 2 pages, item 16 needs a
  // third page. The product is taken in 64 bits so that a large directory cannot overflow it.
  if (int64_t(h.DIRItemCount) >= int64_t(h.DIRPageCount) * entriesPerPage_) {
    TIntegerArray got;
    const int32_t nearPage = pages_list_.Empty() ? 1 : pages_list_.Last();
    // Small directories share mixed extents; larger ones ask for whole extents. With the setting
    // at 8, the ninth page is still requested as mixed (8 > 8 is false) and the tenth as
    // dedicated. Failing here leaves the array and the directory counts untouched.
    if (!space_.GetPages(1, nearPage, h.DIRPageCount > g_ESFSExtentPageCountSetting, got) || got.Empty()) {
      lastError_ = -17;
      return false;
    }
    newPage = got[0];
  }
  itemNo = array_.ItemCount();
  array_.Append(item);
  try {
    if (newPage >= 0) {
      // The new page is written complete before the chain and the header point at it.
      std::vector<uint8_t> buffer(size_t(pages_.PageDataSize()), 0);
      // A new page is made only when the others are full, so the new item is its first entry and
      // the remaining slots stay zero.
      item.EncodeTo(buffer.data());
      TPageRecord rec;
      rec.Data = buffer.data();
      rec.Header.PageType = ptDirectory;
      rec.Header.EncryptionType = h.Encrypted;
      rec.Header.NextPageNo = -1;
      if (!pages_.WritePage(rec, newPage, nullptr, entriesPerPage_ * int32_t(TDIRItem::kEncodedLength)))
        throw EEngineError("TDIRManager.AddItem - can not save page, pageNo = " + std::to_string(newPage));
      if (!pages_list_.Empty()) {
        const int32_t last = pages_list_.Last();
        TPageRecord lastRec;
        if (!pages_.ReadPage(lastRec, last, true, nullptr, 0))
          throw EEngineError("TDIRManager.AddItem - can not load last page, pageNo = " + std::to_string(last));
        lastRec.Header.NextPageNo = newPage;
        if (!pages_.WritePage(lastRec, last, nullptr, 0))
          throw EEngineError("TDIRManager.AddItem - can not save last page, pageNo = " + std::to_string(last));
      } else {
        h.FirstDIRPageNo = newPage;
      }
      pages_list_.Append(newPage);
      ++h.DIRPageCount;
    } else {
      // The page exists and has a free slot. The item was appended to the array above, so encoding
      // the page from the array includes it.
      WritePageOf(itemNo, "TDIRManager.AddItem");
    }
    // The count goes up after the entry is on its page: Load reads as many entries as the header
    // counts, so the header must not count one that is not written yet.
    ++h.DIRItemCount;
    pages_.SaveHeader();
  } catch (...) {
    array_.PopBack();
    // The page is removed from the list only if it got there. After an earlier failure the last
    // item is still an older page, which must stay.
    if (newPage >= 0 && !pages_list_.Empty() && pages_list_.Last() == newPage) pages_list_.Truncate(pages_list_.ItemCount() - 1);
    // Only the three directory fields go back. Restoring the whole saved header would also undo
    // counters that GetPages changed when it handed out the page or grew the container.
    h.FirstDIRPageNo = saved.FirstDIRPageNo;
    h.DIRPageCount = saved.DIRPageCount;
    h.DIRItemCount = saved.DIRItemCount;
    if (newPage >= 0) {
      try {
        TIntegerArray back;
        back.Append(newPage);
        space_.FreePages(back);
      } catch (const EEngineError&) {
        // The page stays marked used; nothing refers to it.
      }
    }
    throw;
  }
  return true;
}

// Answers an item number, -1 for the root, -2 for a malformed path or -3 when a part is not found.
// Callers that accept the root test for below -1, the others for below 0.
int32_t TDIRManager::FindItem(const std::string& path) const {
  if (path.empty()) return -2;
  if (path == "\\" || path == "/") return -1;
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (IsSeparator(c)) {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  // The last part is added even when empty, so "\a\" gives "", "a", "" and the separators at both
  // ends show up as empty first and last parts.
  parts.push_back(cur);
  // Two separators in a row make the path malformed wherever they stand.
  for (size_t i = 1; i + 1 < parts.size(); ++i)
    if (parts[i].empty()) return -2;
  int32_t item = -1;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part.empty()) {
      if (i == 0 || i + 1 == parts.size()) continue;  // a leading or trailing separator
      return -2;
    }
    if (part == "..") {
      // Above the root stays at the root.
      item = item < 0 ? -1 : array_.ReadItem(item).ParentID;
      continue;
    }
    if (part.size() > kMaxItemNameLength) return -3;  // no stored name is that long
    const int32_t child = array_.FindChild(item, part);
    // Tested before item is replaced: a missing child comes back as -1, and taking that over would
    // continue the search from the root.
    if (child < 0) return -3;
    item = child;
  }
  return item;
}

// Cuts at the last separator. "\a" gives an empty folder and "a", so callers read an empty folder
// as the root; "a\b\" gives "a\b" and an empty name, which they treat separately.
void TDIRManager::SplitPath(const std::string& path, std::string& folder, std::string& name, bool& hasSeparator) {
  size_t pos = path.find_last_of("\\/");
  hasSeparator = pos != std::string::npos;
  if (!hasSeparator) {
    folder.clear();
    name = path;
  } else {
    folder = path.substr(0, pos);
    name = path.substr(pos + 1);
  }
}

int32_t TDIRManager::CreateItem(const std::string& path, const std::string& password) {
  if (!ESFSValidNewPath(path)) return -1;
  std::string folder, name;
  bool sep;
  SplitPath(path, folder, name, sep);
  if (name.empty()) return -1;
  const int32_t parent = folder.empty() ? -1 : FindItem(folder);
  // -1 is the root and a valid parent; -2 and -3 mean the folder is malformed or missing. Missing
  // folders are not made here.
  if (parent < -1) return -1;
  TDIRItem item;
  item.ParentID = parent;
  item.Name = CutName(name);
  // A new file owns no pages. The first SetSize or growing GetPagesForRange that needs some gives
  // it a map.
  item.FirstMapPageNo = -1;
  item.CreationTime = item.LastWriteTime = item.LastAccessTime = Now();
  if (!password.empty()) {
    item.HasPassword = 1;
    TPasswordBlockBytes block = BuildPasswordBlock(password);
    std::memcpy(item.PasswordBlock.data(), block.data(), block.size());
  }
  int32_t itemNo = -1;
  if (!AddItem(item, itemNo)) return -1;
  return itemNo;
}

// fileKey stays empty for a file without a password. Each success raises the open count and needs
// one CloseItem, because RenameItem refuses entries that are open.
int32_t TDIRManager::OpenItem(const std::string& path, const std::string& password, std::string& fileKey) {
  fileKey.clear();
  const int32_t itemNo = FindItem(path);
  if (itemNo < 0) return -1;
  TDIRItem item = array_.ReadItem(itemNo);
  if (item.IsDirectory) return -1;
  if (item.HasPassword && !OpenPasswordBlock(item.PasswordBlock.data(), password, fileKey)) {
    // The key is wiped on failure so that nothing the password check may have put there reaches
    // the caller.
    SecureWipe(fileKey);
    return -1;
  }
  // Opening reads nothing into the directory page: the access time is kept in memory and
  // reaches the file with the entry when something else writes it (a write or resize of the
  // file), so that reading never writes.
  if (!pages_.ReadOnly()) {
    item.LastAccessTime = Now();
    const int32_t openCount = array_.OpenCount(itemNo);
    array_.UpdateItem(itemNo, item);
    array_.OpenCount(itemNo) = openCount;
  }
  ++array_.OpenCount(itemNo);
  return itemNo;
}

void TDIRManager::CloseItem(int32_t itemNo) {
  if (itemNo < 0 || itemNo >= array_.ItemCount()) return;
  int32_t& count = array_.OpenCount(itemNo);
  // Stops at zero, so a surplus close has no effect on later opens.
  if (count > 0) --count;
}

// True for an entry without a password, whatever password is given. The key that comes out of the
// check is wiped, as only the answer is wanted.
bool TDIRManager::CheckItemPassword(const std::string& path, const std::string& password) const {
  const int32_t itemNo = FindItem(path);
  if (itemNo < 0) return false;
  const TDIRItem& item = array_.ReadItem(itemNo);
  if (!item.HasPassword) return true;
  std::string key;
  const bool ok = OpenPasswordBlock(item.PasswordBlock.data(), password, key);
  SecureWipe(key);
  return ok;
}

// Moves or renames by changing one entry. The walk up from the new parent is limited by the item
// count, because Load checks that parent numbers are in range but not that they lead to the root,
// and a ring of parents would otherwise never end.
bool TDIRManager::RenameItem(const std::string& oldPath, const std::string& newPath) {
  const int32_t oldNo = FindItem(oldPath);
  if (oldNo < 0 || array_.OpenCount(oldNo) != 0) return false;
  const int32_t existing = FindItem(newPath);
  // Finding the entry itself is allowed: changing "a.txt" to "A.TXT" looks up the same item, since
  // names are compared folded.
  if (existing >= 0 && existing != oldNo) return false;
  if (existing == -1 || existing == -2) return false;  // the root or a malformed path
  if (!ESFSValidNewPath(newPath)) return false;
  std::string folder, name;
  bool sep;
  SplitPath(newPath, folder, name, sep);
  if (name.empty()) return false;
  int32_t parent = -1;
  if (!folder.empty()) {
    parent = FindItem(folder);
    if (parent == -3) {
      try {
        if (!ForceDirectories(folder)) return false;
      } catch (const EEngineError&) {
        return false;
      }
      // Looked up again because ForceDirectories does not return the number of the folder it made.
      parent = FindItem(folder);
    }
    if (parent < -1) return false;
  }
  // A folder cannot move into itself or below itself.
  for (int32_t p = parent, steps = 0; p >= 0 && steps <= array_.ItemCount(); p = array_.ReadItem(p).ParentID, ++steps)
    if (p == oldNo) return false;
  TDIRItem item = array_.ReadItem(oldNo);
  // Children point to their folder by item number, not by path, so changing this one entry moves
  // everything below it too.
  item.ParentID = parent;
  item.Name = CutName(name);
  item.LastWriteTime = item.LastAccessTime = Now();
  WriteItem(oldNo, item);  // one write: the entry keeps its number, size, pages and password
  return true;
}

bool TDIRManager::CreateDir(const std::string& path) {
  if (path == "\\" || path == "/") return true;
  const int32_t found = FindItem(path);
  // An existing folder counts as success; a file of the same name does not.
  if (found >= 0) return (array_.ReadItem(found).Attributes & kFileAttributeDirectory) != 0;
  if (found == -1) return true;
  if (!ESFSValidNewPath(path, true)) return false;
  std::string folder, name;
  bool sep;
  SplitPath(path, folder, name, sep);
  if (name.empty()) {  // a trailing separator
    // The path check has allowed one trailing separator at most, so after cutting it the second
    // call finds a name and goes no deeper.
    std::string inner = path.substr(0, path.size() - 1);
    return !inner.empty() && CreateDir(inner);
  }
  const int32_t parent = folder.empty() ? -1 : FindItem(folder);
  if (parent < -1) return false;
  TDIRItem item;
  item.ParentID = parent;
  item.Name = CutName(name);
  item.FirstMapPageNo = -1;
  // Both marks are needed: OpenItem refuses folders by IsDirectory, while CreateDir and
  // DirectoryExists look at the attribute bit.
  item.Attributes = kFileAttributeDirectory;
  item.IsDirectory = 1;
  item.CreationTime = item.LastWriteTime = item.LastAccessTime = Now();
  int32_t itemNo = -1;
  return AddItem(item, itemNo);
}

// Creates the missing folders from the top down, since CreateDir needs an existing parent. It
// answers true or raises, so callers that want a plain failure must catch the exception.
bool TDIRManager::ForceDirectories(const std::string& path) {
  // Checked whole first, so that a bad part further on leaves no folder made before it.
  if (path != "\\" && path != "/" && !ESFSValidNewPath(path, true))
    throw EEngineError("TDIRManager.ForceDirectories - ForceDirectories error!");
  std::string prefix;
  // i runs one past the end so that the last part is handled like those before a separator: "a\b"
  // checks "a" at i = 1 and "a\b" at i = 3.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      if (!prefix.empty() && !(prefix.size() == 1 && IsSeparator(prefix[0]))) {
        const int32_t found = FindItem(prefix);
        if (found == -2 || (found == -3 && !CreateDir(prefix)))
          throw EEngineError("TDIRManager.ForceDirectories - ForceDirectories error!");
      }
    }
    if (i < path.size()) prefix.push_back(path[i]);
  }
  return true;
}

bool TDIRManager::DirectoryExists(const std::string& path) const {
  if (path == "\\" || path == "/" || path == ".") return true;
  const int32_t found = FindItem(path);
  return found >= 0 && (array_.ReadItem(found).Attributes & kFileAttributeDirectory) != 0;
}

void TDIRManager::FillSearchRec(int32_t itemNo, TESFSSearchRec& rec) const {
  const TDIRItem& item = array_.ReadItem(itemNo);
  rec.Time = static_cast<int32_t>(platform::FileTimeToLocalDosDateTime(item.LastWriteTime));
  rec.Size = static_cast<int32_t>(static_cast<uint32_t>(item.Size));
  rec.Attr = item.Attributes;
  rec.Name = item.Name;
  rec.FindData.Attributes = item.Attributes;
  rec.FindData.CreationTime = item.CreationTime;
  rec.FindData.LastAccessTime = item.LastAccessTime;
  rec.FindData.LastWriteTime = item.LastWriteTime;
  rec.FindData.SizeHigh = 0;
  rec.FindData.SizeLow = static_cast<uint32_t>(item.Size);
  rec.FindData.FileName = item.Name;
}

int32_t TDIRManager::FindFirst(const std::string& path, int32_t attributes, TESFSSearchRec& rec) {
  size_t slot = 0;
  while (slot < searches_.size() && searches_[slot].Used) ++slot;
  if (slot == searches_.size()) searches_.emplace_back();
  SearchSlot& s = searches_[slot];
  // Clears what an earlier search left in a slot that is used again, including its position.
  s = SearchSlot{};
  // The slot is taken before the lookups, so rec carries a live handle after -2 or -5 as well,
  // until FindClose releases it.
  s.Used = true;
  rec.FindHandle = static_cast<int32_t>(slot);
  // Bits of 0x1E that the caller did not ask for become exclusions. 0x10 gives 0x0E, so entries
  // with a bit of 0x0E are passed over; 0 gives 0x1E. Bits outside 0x1E never exclude an entry.
  rec.ExcludeAttr = (attributes & 0x1E) ^ 0x1E;

  std::string folder, mask;
  bool sep;
  SplitPath(path, folder, mask, sep);
  const int32_t parent = folder.empty() ? -1 : FindItem(folder);
  if (parent < -1) return -2;
  // The matches are collected once, as item numbers in folded name order. FindNext walks this
  // list, so entries added later do not appear in a running search.
  for (int32_t itemNo : array_.Children(parent)) {
    const TDIRItem& item = array_.ReadItem(itemNo);
    if ((item.Attributes & rec.ExcludeAttr) != 0) continue;
    if (ESFSMaskMatches(mask, item.Name)) s.Items.push_back(itemNo);
  }
  if (s.Items.empty()) return -5;
  FillSearchRec(s.Items[0], rec);
  return 0;
}

int32_t TDIRManager::FindNext(TESFSSearchRec& rec) {
  if (rec.FindHandle < 0 || size_t(rec.FindHandle) >= searches_.size()) return -5;
  SearchSlot& s = searches_[size_t(rec.FindHandle)];
  if (!s.Used) return -4;
  // Steps on before reading, because FindFirst has already delivered item 0.
  while (++s.Position < s.Items.size()) {
    // The list may be older than the directory, so entries deleted since FindFirst are skipped.
    if (s.Items[s.Position] < array_.ItemCount() && !array_.ReadItem(s.Items[s.Position]).Deleted) {
      FillSearchRec(s.Items[s.Position], rec);
      return 0;
    }
  }
  return -5;
}

void TDIRManager::FindClose(TESFSSearchRec& rec) {
  // Resetting the slot frees it for the next FindFirst. With the handle then at -1, a second close
  // does nothing and FindNext answers -5.
  if (rec.FindHandle >= 0 && size_t(rec.FindHandle) < searches_.size()) searches_[size_t(rec.FindHandle)] = SearchSlot{};
  rec.FindHandle = -1;
}

// ---------------------------------------------------------------------------------------------
// TUserFilePageMapManager

TUserFilePageMapManager::TUserFilePageMapManager(TPageFileManager& pages, TFreeSpaceManager& space)
    : pages_(pages), space_(space), pds_(pages.PageDataSize()), mapSlots_(pages.PageDataSize() / 4) {}

// Rounds up without adding to size first, which could overflow near the 64-bit limit. With 4000
// data bytes per page, 4000 gives 1 page and 4001 gives 2.
int64_t TUserFilePageMapManager::DataPagesFor(int64_t size) const { return size <= 0 ? 0 : (size - 1) / pds_ + 1; }

// References that GetMaps returned for this file must not be used after this call.
void TUserFilePageMapManager::Forget(int32_t firstMapPageNo) {
  if (cache_.Find(firstMapPageNo) != nullptr) cache_.Delete(firstMapPageNo);
}

// Answers from the cache, or reads and checks the map chain. The result belongs to the cache, so a
// caller must copy what it needs before a Forget, an Insert or a GetMaps for another file.
const TUserFilePageMapManager::TFileMaps& TUserFilePageMapManager::GetMaps(const TDIRItem& item) {
  static const char kInvalid[] = "TUserFilePageMapManager.GetMaps - Invalid page No in map chain.";
  if (item.FirstMapPageNo == -1)
    throw EEngineError("TUserFilePageMapManager.GetMaps - Invalid parameter FileRec.FirstMapPageNo");
  if (const TFileMaps* hit = cache_.Find(item.FirstMapPageNo)) return *hit;

  const int32_t pageCount = pages_.Header().PageCount;
  const int64_t p = DataPagesFor(item.Size);
  // A file cannot have as many data pages as the container has pages, since page 0 is never a data
  // page. Testing this first keeps a damaged size from driving the work below.
  if (p >= pageCount) throw EEngineError(kInvalid);
  const int64_t mapCount = (p + mapSlots_ - 1) / mapSlots_;
  auto maps = std::make_unique<TFileMaps>();
  // An entry of size 0 can still name a map page. No slot of it would be used, so its number is
  // checked and the page is not read.
  if (mapCount == 0) {
    if (item.FirstMapPageNo < 1 || item.FirstMapPageNo >= pageCount || space_.IsMapPage(item.FirstMapPageNo))
      throw EEngineError(kInvalid);
    maps->MapPages.Append(item.FirstMapPageNo);
  } else {
    std::vector<uint8_t> buffer(size_t(pds_), 0);
    TPageRecord rec;
    rec.Data = buffer.data();
    // Every page may appear once. A large file is checked against one bit per page of the
    // container: a hash set of its pages made opening a large table cost a node per page.
    std::unordered_set<int32_t> seenFew;
    std::vector<uint64_t> seenMany;
    // From one page in 64 upwards the bit table costs about as many words as the file has pages.
    // With 64000 pages in the container, a file using 1000 or more gets the table of 1001 words.
    const bool many = (p + mapCount) * 64 >= int64_t(pageCount);
    if (many) seenMany.assign(size_t(pageCount) / 64 + 1, 0);
    auto firstSight = [&](int32_t page) {
      if (!many) return seenFew.insert(page).second;
      uint64_t& word = seenMany[size_t(page) / 64];
      const uint64_t bit = uint64_t(1) << (page % 64);
      if (word & bit) return false;
      word |= bit;
      return true;
    };
    int32_t page = item.FirstMapPageNo;
    for (int64_t j = 0; j < mapCount; ++j) {
      // The range tests must stand before firstSight, which uses the number as an index into the
      // bit table.
      if (page < 1 || page >= pageCount || space_.IsMapPage(page) || !firstSight(page))
        throw EEngineError(kInvalid);
      if (!pages_.ReadPage(rec, page, false, nullptr, -1))
        throw EEngineError("TUserFilePageMapManager.GetMaps - Error on reading map page.");
      maps->MapPages.Append(page);
      for (int32_t k = 0; k < mapSlots_ && maps->DataPages.ItemCount() < p; ++k) {
        const int32_t dataPage = static_cast<int32_t>(Get32(buffer.data() + size_t(k) * 4));
        // A damaged map must not make file writes land on the allocation maps.
        if (dataPage < 1 || dataPage >= pageCount || space_.IsMapPage(dataPage) || !firstSight(dataPage))
          throw EEngineError(kInvalid);
        maps->DataPages.Append(dataPage);
      }
      // The link is followed only while data pages are missing. The last map page may therefore
      // carry a stale link, as DeletePagesFromEOF can leave, without harm; a chain that ends too
      // early is damage.
      if (maps->DataPages.ItemCount() < p) {
        if (rec.Header.NextPageNo == -1) throw EEngineError(kInvalid);
        page = rec.Header.NextPageNo;
      }
    }
  }
  if (maps->MapPages.Empty()) throw EEngineError("TUserFilePageMapManager.GetMaps - Cannot find UFPM page map");
  if (maps->MapPages[0] != item.FirstMapPageNo)
    throw EEngineError("TUserFilePageMapManager.GetMaps - UFPMMap.Items[0] <> FirstMapPageNo");
  // The cache is emptied before a new file enters it, never while a caller holds an answer.
  if (cache_.ItemCount() > kCacheLimit) cache_.Clear();
  return *cache_.Insert(item.FirstMapPageNo, std::move(maps));
}

// Writes the map pages from position from onward. Each carries the link to its successor, so when
// the list grows, from must include the last old page. It stops at the first failure, with the
// earlier pages already written.
bool TUserFilePageMapManager::WriteMapPages(const TIntegerArray& maps, const TIntegerArray& data, int32_t from) {
  std::vector<uint8_t> buffer(size_t(pds_), 0);
  for (int32_t j = std::max(from, 0); j < maps.ItemCount(); ++j) {
    std::fill(buffer.begin(), buffer.end(), 0);
    for (int32_t k = 0; k < mapSlots_; ++k) {
      // Position in the whole file: with 1000 slots per map page, slot 5 of the second map page
      // holds data page 1005.
      const int64_t index = int64_t(j) * mapSlots_ + k;
      if (index >= data.ItemCount()) break;
      Put32(buffer.data() + size_t(k) * 4, static_cast<uint32_t>(data[int32_t(index)]));
    }
    TPageRecord rec;
    rec.Data = buffer.data();
    rec.Header.PageType = ptFileMap;
    rec.Header.NextPageNo = j + 1 < maps.ItemCount() ? maps[j + 1] : -1;
    if (!pages_.WritePage(rec, maps[j], nullptr, -1)) {
      lastError_ = pages_.LastError();
      return false;
    }
  }
  return true;
}

// Stops at the first failure; the caller then returns the whole list to the free-space maps.
bool TUserFilePageMapManager::ZeroFill(const TIntegerArray& list) {
  std::vector<uint8_t> zeros(size_t(pds_), 0);
  for (int32_t page : list.Items()) {
    TPageRecord rec;
    rec.Data = zeros.data();
    rec.Header.PageType = ptFileData;
    if (!pages_.WritePage(rec, page, nullptr, -1)) {
      lastError_ = pages_.LastError();
      return false;
    }
  }
  return true;
}

// Used while another failure is being reported, so an error raised here must not replace that one.
void TUserFilePageMapManager::ReleaseQuietly(const TIntegerArray& list) {
  try {
    space_.FreePages(list);
  } catch (const EEngineError&) {
    // They stay marked used and unreferenced: space lost, nothing damaged.
  }
}

bool TUserFilePageMapManager::AppendPages(TDIRItem& item, int32_t count, bool zeroFill) {
  if (count <= 0) throw EEngineError("TUserFilePageMapManager.AppendPages - PageCount <= 0.");
  lastError_ = 0;
  // fresh collects the pages taken during this call, map and data pages alike, so that a failure
  // gives back these and none of the file's older pages.
  TIntegerArray maps, data, fresh;
  int32_t rewriteFrom = 0;
  const bool hadMap = item.FirstMapPageNo != -1;
  if (!hadMap) {
    const int32_t need = int32_t((int64_t(count) + mapSlots_ - 1) / mapSlots_);
    if (!space_.GetPages(need, 1, false, maps)) {
      lastError_ = -17;
      return false;
    }
    fresh = maps;
  } else {
    // The lists are taken out of the cache rather than copied: copying them made every append
    // cost as much as the file is long. The entry leaves the cache until the new lists are
    // written, so a failure on the way finds them again from the store as they were.
    GetMaps(item);
    TFileMaps* current = cache_.Find(item.FirstMapPageNo);
    maps = std::move(current->MapPages);
    data = std::move(current->DataPages);
    Forget(item.FirstMapPageNo);
    const int64_t need = (int64_t(data.ItemCount()) + count + mapSlots_ - 1) / mapSlots_;
    // The last old map page is rewritten even when new ones follow, for its free slots and its
    // link. With 1000 slots, 998 pages and 5 more, need is 2: two numbers go into the old page and
    // three into the new one.
    rewriteFrom = maps.ItemCount() - 1;
    if (need > maps.ItemCount()) {
      TIntegerArray more;
      if (!space_.GetPages(int32_t(need - maps.ItemCount()), maps.Last() + 1, false, more)) {
        lastError_ = -17;
        return false;
      }
      maps.Append(more);
      fresh = more;
    }
  }
  TIntegerArray newData;
  const int32_t nearPage = data.Empty() ? 1 : data.Last() + 1;
  // Whole extents are requested once the file outgrows one. With 8 pages per extent, growing from
  // 6 to 8 stays mixed and growing from 6 to 9 asks for dedicated extents.
  const bool dedicated = int64_t(pages_.Header().ExtentPageCount) < int64_t(data.ItemCount()) + count;
  bool ok = false;
  try {
    ok = space_.GetPages(count, nearPage, dedicated, newData);
  } catch (...) {
    ReleaseQuietly(fresh);
    throw;
  }
  if (!ok) {
    ReleaseQuietly(fresh);
    lastError_ = -17;
    return false;
  }
  data.Append(newData);
  fresh.Append(newData);
  // New data pages are zeroed before the maps point at them, so a file never shows what a page
  // held before it was freed.
  if ((zeroFill && !ZeroFill(newData)) || !WriteMapPages(maps, data, rewriteFrom)) {
    ReleaseQuietly(fresh);
    if (hadMap) Forget(item.FirstMapPageNo);
    return false;
  }
  // Set only after the pages and maps are written, so on failure the entry still says it has no
  // map. The directory is not written here.
  if (!hadMap) item.FirstMapPageNo = maps[0];
  auto entry = std::make_unique<TFileMaps>();
  entry->MapPages = std::move(maps);
  entry->DataPages = std::move(data);
  // The limit matters only for a new file; an existing one has just left the cache, so putting it
  // back does not make the cache larger.
  if (!hadMap && cache_.ItemCount() > kCacheLimit) cache_.Clear();
  cache_.Insert(item.FirstMapPageNo, std::move(entry));
  return true;
}

// Brings the number of pages in line with newSize but leaves item.Size alone; the caller sets it
// and stores the entry. appended reports growth only, so it stays false when the file shrinks or
// keeps its pages.
bool TUserFilePageMapManager::SetSize(TDIRItem& item, bool zeroFill, int64_t newSize, bool& appended) {
  appended = false;
  lastError_ = 0;
  if (newSize < 0) {
    lastError_ = -1;
    return false;
  }
  const int64_t p2 = DataPagesFor(newSize);
  // Page numbers are 32-bit: a size needing more pages than can ever exist cannot be stored.
  if (p2 >= INT32_MAX - int64_t(pages_.Header().PageCount)) {
    lastError_ = -17;
    return false;
  }
  if (item.FirstMapPageNo == -1) {
    if (p2 == 0) return true;
    appended = AppendPages(item, int32_t(p2), zeroFill);
    return appended;
  }
  const int64_t p = GetMaps(item).DataPages.ItemCount();
  // A change inside the last page needs no page work: with 4000 bytes per page, 100 and 3900 both
  // take one page.
  if (p2 == p) return true;
  if (p2 < p) return DeletePagesFromEOF(item, int32_t(p - p2));
  appended = AppendPages(item, int32_t(p2 - p), zeroFill);
  return appended;
}

bool TUserFilePageMapManager::DeletePagesFromEOF(TDIRItem& item, int32_t count) {
  lastError_ = 0;
  bool ok = true;
  if (item.FirstMapPageNo == -1)
    throw EEngineError("TUserFilePageMapManager.DeletePagesFromEOF - File map not exists.");
  const TFileMaps& current = GetMaps(item);
  // Copies, because Forget or Insert below replaces the cache entry that current refers to.
  TIntegerArray maps = current.MapPages, data = current.DataPages;
  const int32_t p = data.ItemCount();
  // A count above the number of pages empties the file, and a negative count removes nothing.
  const int32_t keepData = std::max(0, p - std::max(count, 0));
  // Map pages no longer needed go too. With 1000 slots, cutting 600 of 1500 pages keeps 900, so
  // one map page stays and the second is dropped.
  const int32_t keepMaps = int32_t((int64_t(keepData) + mapSlots_ - 1) / mapSlots_);
  TIntegerArray drop;
  for (int32_t i = keepData; i < p; ++i) drop.Append(data[i]);
  for (int32_t j = keepMaps; j < maps.ItemCount(); ++j) drop.Append(maps[j]);
  // With no data left the first map page is freed as well, and the file is back in the state of a
  // new one.
  if (keepMaps == 0) {
    Forget(item.FirstMapPageNo);
    item.FirstMapPageNo = -1;
  } else {
    maps.Truncate(keepMaps);
    data.Truncate(keepData);
    // The shortened entry already describes keepData pages, so a failed rewrite of the last map
    // page (whose successor link is then stale) loses nothing; it is still reported.
    ok = WriteMapPages(maps, data, keepMaps - 1);
    auto entry = std::make_unique<TFileMaps>();
    entry->MapPages = std::move(maps);
    entry->DataPages = std::move(data);
    cache_.Insert(item.FirstMapPageNo, std::move(entry));
  }
  space_.FreePages(drop);
  return ok;
}

void TUserFilePageMapManager::FreeAll(const TDIRItem& item) {
  if (item.FirstMapPageNo == -1) return;
  const TFileMaps& current = GetMaps(item);
  // Copied before Forget removes the cached lists. The entry is not changed here and still names
  // the freed map page, so the caller must clear or delete it.
  TIntegerArray drop = current.DataPages;
  drop.Append(current.MapPages);
  Forget(item.FirstMapPageNo);
  space_.FreePages(drop);
}

// Answers the data pages that cover a byte range, in file order. With grow the file is first
// extended to the end of the range, and the new pages are zeroed.
bool TUserFilePageMapManager::GetPagesForRange(TDIRItem& item, bool grow, int64_t count, int64_t position,
                                               TIntegerArray& result, bool& appended) {
  result.Clear();
  appended = false;
  if (position < 0 || count < 0) return false;
  if (grow && (item.FirstMapPageNo == -1 || position + count > item.Size)) {
    if (!SetSize(item, true, position + count, appended)) return false;
  }
  // Without a map there is nothing to list, and that is success, not failure. A zero count must
  // leave here, because at position 0 the formula for last would still give one page.
  if (item.FirstMapPageNo == -1 || count == 0) return true;
  const TFileMaps& maps = GetMaps(item);
  const int64_t first = position / pds_;
  // Both ends are inclusive: with 4000 bytes per page, 20 bytes at 3990 need pages 0 and 1. The
  // limit cuts a range that runs past the file's pages, and one that starts beyond them gives an
  // empty result.
  const int64_t last = std::min<int64_t>((position + count - 1) / pds_, maps.DataPages.ItemCount() - 1);
  for (int64_t i = first; i <= last; ++i) result.Append(maps.DataPages[int32_t(i)]);
  return true;
}
