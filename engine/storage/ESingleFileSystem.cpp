// The single-file container; see ESingleFileSystem.h.
#include "engine/storage/ESingleFileSystem.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/ETblExcept.h"
#include "engine/platform/PlatformFile.h"
#include "engine/storage/ESFSEngine.h"
#include "engine/storage/ESFSHugeFile.h"
#include "engine/storage/ETblCipher.h"

namespace {

// Keeps named files in the fixed-size pages of one container. Opening a file turns its name into a
// handle with item number, position and key; reads, writes and resizes then go from the handle to
// the directory entry, to the page map for page numbers, and to the page layer. Growing attaches
// pages before data is written, while shrinking and deleting store the entry before pages are
// freed. The entry holds size and first map page, so FileWrite and FileSetSize read it again after
// growing. lastError_ is shared, so a caller reads it before the next operation.
std::string Quoted(const std::string& text) {
  std::string r = "\"";
  for (char c : text) {
    if (c == '"') r.push_back('"');
    r.push_back(c);
  }
  r.push_back('"');
  return r;
}

std::string InvalidPassword(const std::string& fileName) {
  return "TESingleFileSystem.Create - invalid password specified, file name = " + Quoted(fileName);
}

}  // namespace

TESingleFileSystem::TESingleFileSystem(const std::string& fileName, int64_t partSize, int32_t extentPageCount,
                                       int32_t pageSize, std::string password, bool inMemory, uint32_t openMode)
    : fileName_(fileName) {
  // The password came by value, so this local wipes the constructor's own copy on every way out,
  // the throws below included.
  struct Wipe {
    std::string& s;
    ~Wipe() { SecureWipe(s); }
  } wipe{password};

  // In memory, a create request for a file that already exists becomes an open for reading and
  // writing. The mode changes before the next line, so the existing file's password is checked
  // too.
  if (inMemory && openMode == kESFSModeCreate && platform::FileExists(fileName)) openMode = kESFSModeReadWrite;
  if (openMode != kESFSModeCreate && !CheckPassword(fileName, password)) throw EEngineError(InvalidPassword(fileName));

  // The managers are built in the order they depend on each other: each one takes references to
  // those made before it. The members are declared in the same order, so they are destroyed in
  // reverse and the page layer goes last.
  pageFile_ = std::make_unique<TPageFileManager>(fileName, partSize, extentPageCount, pageSize, inMemory, password,
                                                 openMode);
  if (!pageFile_->PasswordAccepted()) throw EEngineError(InvalidPassword(fileName));
  freeSpace_ = std::make_unique<TFreeSpaceManager>(*pageFile_);
  try {
    dir_ = std::make_unique<TDIRManager>(*pageFile_, *freeSpace_);
  } catch (const TESFSBadDirectory&) {
    // A wrong password that passed the 16-bit key check decrypts the directory to garbage: it is
    // refused here, before anything has been written.
    if (pageFile_->Encrypted()) throw EEngineError(InvalidPassword(fileName));
    throw;
  }
  pageMaps_ = std::make_unique<TUserFilePageMapManager>(*pageFile_, *freeSpace_);
  // The password is not needed once the container key is derived.
}

TESingleFileSystem::~TESingleFileSystem() {
  handles_.Clear();
  try {
    // A destructor that lets an exception out ends the program, so a flush that raises is
    // swallowed. A caller who needs the result calls Flush() before.
    if (pageFile_) pageFile_->Flush();
  } catch (...) {
  }
}

bool TESingleFileSystem::CheckPassword(const std::string& fileName, const std::string& password) {
  // Opened for reading and shared with everyone, and closed again when probe leaves scope, before
  // the constructor opens the file for itself. A plain container accepts whatever password is
  // given.
  TPageFileManager probe(fileName, -1, 8, 4096, false, password, kESFSShareDenyNone | kESFSModeRead);
  return !probe.Encrypted() || probe.PasswordAccepted();
}

bool TESingleFileSystem::IsEncrypted(const std::string& fileName) {
  TPageFileManager probe(fileName, -1, 8, 4096, false, std::string(), kESFSShareDenyNone | kESFSModeRead);
  return probe.Encrypted();
}

bool TESingleFileSystem::IsEncrypted() const { return pageFile_->Encrypted(); }
bool TESingleFileSystem::ReadOnly() const { return pageFile_->ReadOnly(); }
bool TESingleFileSystem::Exclusive() const { return pageFile_->Exclusive(); }
bool TESingleFileSystem::Flush() { return pageFile_->Flush(); }

TRollbackJournal* TESingleFileSystem::Journal() { return pageFile_->Stream().Journal(); }

// A read-only container changes nothing: writes fail as they would at the file level.
bool TESingleFileSystem::RefuseWrite() {
  if (!pageFile_->ReadOnly()) return false;
  // The code is left here for callers that can answer just false or 0; FileCreate and FileSetSize
  // return it directly.
  lastError_ = esfsHeaderShortWrite;
  return true;
}

void TESingleFileSystem::DiskFull() {
  // Calling an empty std::function throws, so an unset callback is skipped.
  if (OnDiskFull) OnDiskFull();
}

// The string lives in the handle, so the reference must not be used after FileClose. It is empty
// when the file has no password of its own.
const std::string& TESingleFileSystem::KeyFor(const TUserFileHandle& h) const { return h.FileKey; }

// ---------------------------------------------------------------------------------------------
// Create, open, close

int32_t TESingleFileSystem::FileCreate(const std::string& name, const std::string& filePassword) {
  lastError_ = 0;
  if (RefuseWrite()) return lastError_;
  const int32_t existing = dir_->FindItem(name);
  if (existing >= 0) {
    // The open count is tested first, so an open file is left untouched. A delete that fails for
    // another reason is answered with the same code.
    if (dir_->OpenCount(existing) > 0 || !FileDelete(name)) {
      lastError_ = esfsFileIsOpen;
      return esfsFileIsOpen;
    }
  }
  const int32_t itemNo = dir_->CreateItem(name, filePassword);
  if (itemNo < 0) {
    // The caller must get a negative code, so esfsNotFound stands in when the directory left none.
    lastError_ = dir_->LastError() != 0 ? dir_->LastError() : esfsNotFound;
    if (lastError_ == esfsNoSpace) DiskFull();
    return lastError_;
  }
  // This is the directory item number, not a handle: FileRead and the others need the number that
  // FileOpen gives.
  return itemNo;
}

int32_t TESingleFileSystem::FileOpen(const std::string& name, uint32_t mode, const std::string& filePassword) {
  lastError_ = 0;
  // Creating leaves the file closed, so the code goes on to open it by name like an existing one,
  // with the same password.
  if (mode == kESFSModeCreate) {
    const int32_t created = FileCreate(name, filePassword);
    if (created < 0) return created;
  }
  auto handle = std::make_unique<TUserFileHandle>();
  // OpenItem writes the file's key straight into the new handle. If it refuses, the handle is
  // dropped before it gets a number, so nothing has to be undone in the table.
  const int32_t itemNo = dir_->OpenItem(name, filePassword, handle->FileKey);
  if (itemNo < 0) {
    lastError_ = esfsNotFound;
    return esfsNotFound;
  }
  handle->ItemNo = itemNo;
  handle->Mode = mode;
  const int32_t number = handles_.NextKey();
  handles_.Insert(number, std::move(handle));
  return number;
}

// An unknown number does nothing. The directory is told and the key wiped before Delete, because h
// is gone after it and freeing a string does not clear its bytes.
void TESingleFileSystem::FileClose(int32_t handle) {
  TUserFileHandle* h = Handle(handle);
  if (h == nullptr) return;
  dir_->CloseItem(h->ItemNo);
  SecureWipe(h->FileKey);
  handles_.Delete(handle);
}

// ---------------------------------------------------------------------------------------------
// Read, write, seek, size

int64_t TESingleFileSystem::FileGetSize(int32_t handle) const {
  const TUserFileHandle* h = Handle(handle);
  return h == nullptr ? -1 : dir_->ReadItem(h->ItemNo).Size;
}

int64_t TESingleFileSystem::FileGetPosition(int32_t handle) const {
  const TUserFileHandle* h = Handle(handle);
  return h == nullptr ? -1 : h->Position;
}

int32_t TESingleFileSystem::FileRead(int32_t handle, void* buffer, int32_t count) {
  lastError_ = 0;
  TUserFileHandle* h = Handle(handle);
  if (h == nullptr || count <= 0 || buffer == nullptr) return 0;
  TDIRItem item = dir_->ReadItem(h->ItemNo);
  if (h->Position >= item.Size) return 0;
  // Cut to what is left of the file: at position 9000 of 10000 bytes, a request for 4096 becomes
  // 1000. A position at or past the end has already answered 0.
  const int64_t todo = std::min<int64_t>(count, item.Size - h->Position);
  TIntegerArray pages;
  bool appended = false;
  pageMaps_->GetPagesForRange(item, false, todo, h->Position, pages, appended);
  // At least one byte is wanted here, so an empty list means the page map does not match the size
  // in the entry. That is raised, not answered as a short read.
  if (pages.Empty()) throw EEngineError("TESingleFileSystem.FileRead - no pages were found by UFM.");

  const int32_t pds = pageFile_->PageDataSize();
  const std::string& key = KeyFor(*h);
  // Cleared so that a code found after the read belongs to this read and not to an earlier
  // operation.
  pageFile_->SetLastError(0);
  const int64_t done = pageFile_->ReadPagesData(pages.Items().data(), pages.ItemCount(), &key, h->Position % pds,
                                                todo, static_cast<uint8_t*>(buffer));
  if (done < todo && pageFile_->LastError() != 0) lastError_ = pageFile_->LastError();
  // Moves by what arrived, so after a short read the position stands at the first byte not
  // delivered.
  h->Position += done;
  return int32_t(done);
}

// Makes sure pages exist for newSize bytes, for FileWrite and FileSetSize. Success does not mean
// the size is stored: growing from 100 to 200 bytes can fit in the page already there, and then
// the caller writes the new size itself.
bool TESingleFileSystem::GrowTo(TUserFileHandle& h, int64_t newSize) {
  TDIRItem item = dir_->ReadItem(h.ItemNo);
  bool appended = false;
  if (!pageMaps_->SetSize(item, true, newSize, appended)) {
    lastError_ = pageMaps_->LastError() != 0 ? pageMaps_->LastError() : esfsNoSpace;
    if (lastError_ == esfsNoSpace) DiskFull();
    return false;
  }
  if (appended) {
    // The entry takes the new size at once, so the pages just added are always reachable from
    // what is stored (nothing is orphaned if a later step fails or the map cache is emptied).
    item.Size = std::max(item.Size, newSize);
    try {
      dir_->WriteItem(h.ItemNo, item);
    } catch (...) {
      // The stored entry does not know the new pages, so the cached map that lists them has to go
      // as well.
      pageMaps_->Forget(item.FirstMapPageNo);
      throw;
    }
  }
  return true;
}

int32_t TESingleFileSystem::FileWrite(int32_t handle, const void* buffer, int32_t count) {
  lastError_ = 0;
  TUserFileHandle* h = Handle(handle);
  // RefuseWrite stands last, so a bad argument answers 0 without an error code, while a read-only
  // container sets one.
  if (h == nullptr || count <= 0 || buffer == nullptr || RefuseWrite()) return 0;
  int64_t end = 0;
  // Signed overflow is undefined in C++, so the end is computed with a check. No pages have been
  // asked for yet, so OnDiskFull is not called.
  if (__builtin_add_overflow(h->Position, int64_t(count), &end)) {
    lastError_ = esfsNoSpace;
    return 0;
  }
  {
    // The reference is confined to this block because GrowTo may rewrite the entry; the copy below
    // is read after that and so has the current first map page.
    const TDIRItem& item = dir_->ReadItem(h->ItemNo);
    if ((item.FirstMapPageNo == -1 || end > item.Size) && !GrowTo(*h, end)) return 0;
  }
  TDIRItem item = dir_->ReadItem(h->ItemNo);
  TIntegerArray pages;
  bool appended = false;
  pageMaps_->GetPagesForRange(item, false, count, h->Position, pages, appended);

  const int32_t pds = pageFile_->PageDataSize();
  // Pages are marked encrypted when either the file has its own key or the whole container is
  // encrypted.
  const uint8_t encryption = (!h->FileKey.empty() || pageFile_->Encrypted()) ? etEngineCipher : etPlain;
  std::vector<uint8_t> page(size_t(pds), 0);
  TPageRecord rec;
  rec.Data = page.data();
  const std::string& key = KeyFor(*h);
  int64_t offset = h->Position % pds;
  int64_t done = 0;
  const auto* in = static_cast<const uint8_t*>(buffer);
  for (int32_t i = 0; i < pages.ItemCount() && done < count; ++i) {
    const int64_t n = std::min<int64_t>(count - done, pds - offset);
    // A partly covered page is read first, or the bytes around the new ones would be lost; a fully
    // covered one is not. With 4064 data bytes a page, 200 bytes at position 4000 put 64 in the
    // first page and 136 in the next, and both are read.
    if (offset > 0 || n < pds) {
      if (!pageFile_->ReadPage(rec, pages[i], false, &key, -1)) {
        lastError_ = pageFile_->LastError();
        break;
      }
    }
    std::memcpy(page.data() + offset, in + done, size_t(n));
    // The header is built anew for each page, so nothing from the page read before carries over.
    rec.Header = TPageHeader{};
    rec.Header.PageType = ptFileData;
    rec.Header.EncryptionType = encryption;
    rec.Header.ChecksumType = ctXor32;
    if (!pageFile_->WritePage(rec, pages[i], &key, -1)) {
      lastError_ = pageFile_->LastError();
      break;
    }
    done += n;
    // The pages after the first are filled from their start.
    offset = 0;
  }
  // This also runs after a failed page: the bytes that did get written count for position, size
  // and time. The size is raised but not lowered, so overwriting the middle of a file keeps its
  // length.
  h->Position += done;
  if (h->Position > item.Size) item.Size = h->Position;
  item.LastWriteTime = TDIRManager::Now();
  dir_->WriteItem(h->ItemNo, item);
  return int32_t(done);
}

int64_t TESingleFileSystem::FileSeek(int32_t handle, int origin, int64_t offset) {
  TUserFileHandle* h = Handle(handle);
  if (h == nullptr) return 0;
  int64_t base = 0;
  // Origins other than 1 and 2 count from the start.
  if (origin == 1)
    base = h->Position;
  else if (origin == 2)
    base = dir_->ReadItem(h->ItemNo).Size;
  int64_t position = 0;
  // A sum that overflows is refused like a negative one. Positions past the end are allowed:
  // FileRead answers 0 there and FileWrite grows the file up to them.
  if (__builtin_add_overflow(base, offset, &position) || position < 0) return -1;
  h->Position = position;
  return position;
}

bool TESingleFileSystem::ShrinkTo(TUserFileHandle& h, int64_t newSize) {
  // Kept unchanged to the end, because the old page map is still needed once the shorter entry has
  // replaced it.
  const TDIRItem old = dir_->ReadItem(h.ItemNo);
  TDIRItem item = old;
  item.Size = newSize;
  item.LastWriteTime = TDIRManager::Now();
  // Without a map there are no pages to free or to clear, so storing the size is enough.
  if (old.FirstMapPageNo == -1) {
    dir_->WriteItem(h.ItemNo, item);
    return true;
  }
  // Copied out before pages are removed, since the tail step below still needs the number of the
  // last kept page.
  const TIntegerArray data = pageMaps_->GetMaps(old).DataPages;
  const int64_t p = data.ItemCount();
  const int64_t p2 = pageMaps_->DataPagesFor(newSize);
  if (p2 == 0) item.FirstMapPageNo = -1;
  // The shorter entry is stored before any page is given back: a failure in between can only
  // lose space, never leave the entry pointing at pages another file may get.
  dir_->WriteItem(h.ItemNo, item);
  bool ok = true;
  if (p2 < p) {
    TDIRItem shrink = old;
    if (!pageMaps_->DeletePagesFromEOF(shrink, int32_t(p - p2))) {
      lastError_ = pageMaps_->LastError();
      ok = false;
    }
  } else if (p2 == 0) {
    // Reached with p2 and p both 0: the file has a map but no data pages, and the entry just
    // stored no longer points at the map.
    pageMaps_->FreeAll(old);
  }
  // Bytes cut off inside the last kept page are zeroed, so growing the file again shows zeros
  // rather than what was cut off (everything behind the size of a file stays zero).
  const int32_t pds = pageFile_->PageDataSize();
  const int32_t tail = int32_t(newSize % pds);
  // With 4064 data bytes a page and a new size of 5000, tail is 936: if two pages are kept, bytes
  // 936 to 4063 of data[1] are cleared. A size that ends on a page border has no tail.
  if (tail != 0 && p2 > 0 && p2 <= p) {
    std::vector<uint8_t> page(size_t(pds), 0);
    TPageRecord rec;
    rec.Data = page.data();
    const int32_t pageNo = data[int32_t(p2 - 1)];
    if (pageFile_->ReadPage(rec, pageNo, false, &h.FileKey, -1)) {
      std::fill(page.begin() + tail, page.end(), 0);
      rec.Header.ChecksumType = ctXor32;
      // Returns ok and not true, so a failure to free pages above is still answered.
      if (pageFile_->WritePage(rec, pageNo, &h.FileKey, -1)) return ok;
    }
    lastError_ = pageFile_->LastError();
    return false;
  }
  return ok;
}

int64_t TESingleFileSystem::FileSetSize(int32_t handle, int64_t size) {
  lastError_ = 0;
  TUserFileHandle* h = Handle(handle);
  if (h == nullptr || size < 0) {
    lastError_ = esfsNotFound;
    return esfsNotFound;
  }
  if (RefuseWrite()) return lastError_;
  const TDIRItem& current = dir_->ReadItem(h->ItemNo);
  if (size < current.Size) {
    // The new size is stored even when a page write behind it failed; the failure is answered.
    const bool ok = ShrinkTo(*h, size);
    h->Position = size;
    if (!ok) return lastError_;
  } else {
    // An unchanged size takes this branch too and gets a new write time. On failure the position
    // stays where it was.
    if (!GrowTo(*h, size)) return lastError_;
    // Read after GrowTo, which may have stored a new first map page; writing an older copy would
    // drop it.
    TDIRItem item = dir_->ReadItem(h->ItemNo);
    item.Size = size;
    item.LastWriteTime = TDIRManager::Now();
    dir_->WriteItem(h->ItemNo, item);
  }
  h->Position = size;
  return size;
}

// ---------------------------------------------------------------------------------------------
// Names

bool TESingleFileSystem::FileDelete(const std::string& name) {
  lastError_ = 0;
  if (RefuseWrite()) return false;
  const int32_t itemNo = dir_->FindItem(name);
  // Open handles hold the item number, so an entry cannot be deleted under them.
  if (itemNo < 0 || dir_->OpenCount(itemNo) > 0) return false;
  const TDIRItem old = dir_->ReadItem(itemNo);
  TDIRItem item = old;
  // The entry stays in its place, marked as deleted and without size or pages; old still holds the
  // map page needed to free them.
  item.Deleted = 1;
  item.Size = 0;
  item.FirstMapPageNo = -1;
  item.LastWriteTime = item.LastAccessTime = TDIRManager::Now();
  // The entry is written first; its pages are freed only once nothing stored refers to them.
  dir_->WriteItem(itemNo, item);
  pageMaps_->FreeAll(old);
  return true;
}

bool TESingleFileSystem::FileRename(const std::string& oldName, const std::string& newName) {
  lastError_ = 0;
  if (RefuseWrite()) return false;
  return dir_->RenameItem(oldName, newName);
}

bool TESingleFileSystem::FileExists(const std::string& name) { return dir_->FindItem(name) >= 0; }

// RefuseWrite comes first, so on a read-only container the directory is not asked at all.
bool TESingleFileSystem::CreateDir(const std::string& path) { return !RefuseWrite() && dir_->CreateDir(path); }
bool TESingleFileSystem::ForceDirectories(const std::string& path) {
  return !RefuseWrite() && dir_->ForceDirectories(path);
}
bool TESingleFileSystem::DirectoryExists(const std::string& path) { return dir_->DirectoryExists(path); }

int32_t TESingleFileSystem::FindFirst(const std::string& path, int32_t attributes, TESFSSearchRec& rec) {
  return dir_->FindFirst(path, attributes, rec);
}
int32_t TESingleFileSystem::FindNext(TESFSSearchRec& rec) { return dir_->FindNext(rec); }
void TESingleFileSystem::FindClose(TESFSSearchRec& rec) { dir_->FindClose(rec); }
