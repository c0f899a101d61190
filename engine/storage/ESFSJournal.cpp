// Rollback journal; see ESFSJournal.h.
#include "engine/storage/ESFSJournal.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "engine/platform/PlatformFile.h"
#include "engine/platform/ETblExcept.h"
#include "engine/platform/PlatformClock.h"
#include "engine/platform/PlatformRandom.h"

namespace {

// The array holds nine chars because of the terminating zero, but only the first eight are stored
// and compared; the header's checksum starts right behind them at byte 8.
constexpr char kSignature[9] = "QRJRNL01";
constexpr uint32_t kVersion = 1;
constexpr uint32_t kMemberRecord = 1;
constexpr uint32_t kBytesRecord = 2;
// A record header is kind (4 bytes), slot (4), a 64-bit value (8), payload length (4) and checksum
// (4). The 64-bit value is the original size in a member record and the file offset in a bytes
// record.
constexpr int64_t kRecordHeader = 24;
// The owner name is stored at byte 44 of sector 0, so 200 characters end at 244, below the range
// table at 256. Raising this limit past 212 would let the two overlap.
constexpr size_t kMaxOwnerLength = 200;
// Sector 0 holds at kRangesAt the number of fingerprint ranges and up to kMaxRanges of them.
constexpr size_t kRangesAt = 256;
// FingerprintRanges yields at most 1 + 14 + 1 = 16 ranges. At 12 bytes each behind a 4-byte count
// the table ends at 256 + 4 + 192 = 452, which must stay within the sector.
constexpr uint32_t kMaxRanges = 16;
constexpr int64_t kTruncateJournalAbove = 4 << 20;

std::atomic<bool> gEnabled{true};

// Numbers are stored low byte first, one byte at a time, so the journal's format depends neither
// on the machine's byte order nor on alignment. 280 (0x118) becomes the bytes 18 01 00 00.
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void PutU64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t GetU32(const uint8_t* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
uint64_t GetU64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Passing the previous result back in continues the checksum, so several calls give the same value
// as one call over the joined data. A new checksum starts with 0.
uint32_t Crc(uint32_t crc, const void* data, size_t size) {
  return uint32_t(crc32_z(crc, static_cast<const Bytef*>(data), size));
}

// The transaction's nonce goes into the checksum first. The journal file is reused from its start,
// so whole records of an earlier transaction may lie behind the current ones, and the different
// nonce makes them fail here. Only 20 header bytes are covered, since the checksum itself sits at
// byte 20.
uint32_t RecordCrc(uint64_t nonce, const uint8_t* header20, const uint8_t* payload, size_t length) {
  uint8_t n[8];
  PutU64(n, nonce);
  uint32_t crc = Crc(0, n, 8);
  crc = Crc(crc, header20, 20);
  return Crc(crc, payload, length);
}

// Only the ASCII letters are folded; bytes of other characters must match exactly.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// The ranges of a file of the given size that its fingerprint covers: the first and the last
// 4096 bytes and 14 sectors spread evenly between, so that two files made alike (which share
// their first pages) still differ in it.
std::vector<std::pair<int64_t, int64_t>> FingerprintRanges(int64_t size) {
  // For a size of 6000 the result is {0, 4096} and {4096, 1904}; the sectors between are taken
  // only above 8192 bytes. An empty file gives the single range {0, 0}, which WriteJournal drops.
  std::vector<std::pair<int64_t, int64_t>> ranges;
  const int64_t edge = TRollbackJournal::kFingerprintLength;
  ranges.push_back({0, std::min(size, edge)});
  for (int i = 1; i <= 14 && size > 2 * edge; ++i) {
    // Dividing before multiplying keeps the product within the file size, and the second division
    // rounds the offset down to a sector boundary.
    const int64_t at = (size / 15 * i) / TRollbackJournal::kSectorSize * TRollbackJournal::kSectorSize;
    ranges.push_back({at, std::min(TRollbackJournal::kSectorSize, size - at)});
  }
  // The inner maximum keeps the tail from overlapping the head when the file is shorter than two
  // edges.
  if (size > edge) ranges.push_back({std::max(edge, size - edge), size - std::max(edge, size - edge)});
  return ranges;
}

// CRC-32 of the size and of the ranges, read through read(offset, buffer, count).
uint32_t FingerprintOf(int64_t size, const std::vector<std::pair<int64_t, int64_t>>& ranges,
                       const std::function<void(int64_t, uint8_t*, int64_t)>& read) {
  uint8_t n[8];
  PutU64(n, uint64_t(size));
  uint32_t crc = Crc(0, n, 8);
  for (const auto& [at, length] : ranges) {
    // The buffer starts as zeros, so bytes that the reader cannot supply, because a file is
    // missing or too short, still give a defined checksum.
    std::vector<uint8_t> bytes(size_t(length), 0);
    read(at, bytes.data(), length);
    crc = Crc(crc, bytes.data(), bytes.size());
  }
  return crc;
}

// A journal as read from its file.
struct TParsed {
  struct TMemberRec {
    std::string Name;
    int64_t OriginalSize = 0;
    bool Created = false;
  };
  struct TBytesRec {
    uint32_t Slot;
    int64_t Offset;
    std::vector<uint8_t> Data;
  };
  TJournalInfo Info;
  std::map<uint32_t, TMemberRec> Members;
  std::vector<TBytesRec> Bytes;
};

// Reads the journal through an open file. Fills State Cold, Hot, Damaged or Foreign.
// Opens a journal exclusively for Inspect or Recover. Without one, or when it cannot be opened
// (a writer holds it, or it does not open), info says so and the answer is null.
std::unique_ptr<platform::TPlatformFile> OpenJournal(const std::string& journalPath, bool readOnly,
                                                     const char* purpose, TJournalInfo& info) {
  if (!platform::FileExists(journalPath)) {
    info.State = TJournalState::None;
    info.Message = "no journal";
    return nullptr;
  }
  platform::TOpenOptions options;
  options.ReadOnly = readOnly;
  // Even a read-only look asks for exclusive access, because that is how a journal held by a
  // running writer is told from one that was left behind.
  options.Exclusive = true;
  int error = 0;
  auto file = platform::TPlatformFile::Open(journalPath, options, &error);
  if (!file) {
    info.State = error == EWOULDBLOCK ? TJournalState::Busy : TJournalState::Damaged;
    info.Message = error == EWOULDBLOCK ? std::string("the journal is in use by a writer")
                                        : std::string("the journal cannot be ") + purpose + ": " +
                                              platform::ErrorText(error);
  }
  return file;
}

// Works in three stages: the header sector, then the records, then the fingerprint against the
// file on disk. It changes no file. Each stage that finds a problem sets the state and returns, so
// Hot is reached only when nothing contradicted the journal.
void Parse(platform::TPlatformFile& file, const std::string& folder, const std::string& owner,
           const std::function<bool(const std::string&)>& memberOk, TParsed& out) {
  TJournalInfo& info = out.Info;
  const int64_t size = file.Size();
  uint8_t sector[TRollbackJournal::kSectorSize] = {};
  const int64_t got = size > 0 ? file.ReadAt(0, sector, std::min<int64_t>(size, sizeof sector)) : 0;
  // For an empty file the tested range is empty and all_of answers true. So a journal without
  // contents and one whose header Commit has zeroed both count as Cold.
  bool zero = std::all_of(sector, sector + got, [](uint8_t b) { return b == 0; });
  if (zero) {
    info.State = TJournalState::Cold;
    info.Message = "journal present, nothing to roll back";
    return;
  }
  // The checksum at byte 8 covers the sector from byte 12 to its end: version, nonce, fingerprint,
  // owner and ranges. The length test comes first, so that a partly filled sector is not taken for
  // a header.
  if (got < TRollbackJournal::kSectorSize || std::memcmp(sector, kSignature, 8) != 0 ||
      GetU32(sector + 8) != Crc(0, sector + 12, sizeof sector - 12) || GetU32(sector + 12) != kVersion) {
    info.State = TJournalState::Damaged;
    info.Message = "the journal's header is damaged";
    return;
  }
  const uint64_t nonce = GetU64(sector + 16);
  const uint32_t fpSlot = GetU32(sector + 24);
  const int64_t fpLength = int64_t(GetU64(sector + 28));
  const uint32_t fpCrc = GetU32(sector + 36);
  const uint32_t ownerLength = GetU32(sector + 40);
  // The length is bounded before the name is built from it, which keeps the read inside the
  // sector.
  if (ownerLength > kMaxOwnerLength || fpLength < 0) {
    info.State = TJournalState::Damaged;
    info.Message = "the journal's header is damaged";
    return;
  }
  const std::string ownerName(reinterpret_cast<const char*>(sector + 44), ownerLength);
  const uint32_t rangeCount = GetU32(sector + kRangesAt);
  if (rangeCount > kMaxRanges) {
    info.State = TJournalState::Damaged;
    info.Message = "the journal's header is damaged";
    return;
  }
  std::vector<std::pair<int64_t, int64_t>> ranges;
  for (uint32_t i = 0; i < rangeCount; ++i) {
    // An entry is a 64-bit offset and a 32-bit length; entry 3, for example, starts at 256 + 4 +
    // 36 = 296.
    const uint8_t* r = sector + kRangesAt + 4 + 12 * i;
    ranges.push_back({int64_t(GetU64(r)), int64_t(GetU32(r + 8))});
  }
  if (!SameName(ownerName, owner)) {
    info.State = TJournalState::Foreign;
    info.Message = "the journal belongs to \"" + ownerName + "\", not to \"" + owner + "\"";
    return;
  }
  // Records up to the first that does not check: the tail a crash may have torn, or records of
  // an earlier transaction.
  for (int64_t at = TRollbackJournal::kSectorSize; at + kRecordHeader <= size;) {
    uint8_t head[kRecordHeader];
    if (file.ReadAt(at, head, kRecordHeader) != kRecordHeader) break;
    const uint32_t kind = GetU32(head), slot = GetU32(head + 4), length = GetU32(head + 16);
    const int64_t a = int64_t(GetU64(head + 8));
    // The length is tested before a buffer of that size is allocated. A bytes record carries at
    // most one page and a member record a flag and a name, so anything much longer than a page is
    // not a record. One that runs past the end of the file was not written whole.
    if ((kind != kMemberRecord && kind != kBytesRecord) || at + kRecordHeader + int64_t(length) > size ||
        length > uint32_t(TRollbackJournal::kPageSize) + 1024)
      break;
    std::vector<uint8_t> payload(length);
    if (length > 0 && file.ReadAt(at + kRecordHeader, payload.data(), length) != int64_t(length)) break;
    // A mismatch ends the scan without an error. Files are changed only after the records
    // protecting them were synced, so a torn record at the tail belongs to a change that had not
    // yet reached its file.
    if (RecordCrc(nonce, head, payload.data(), length) != GetU32(head + 20)) break;
    at += kRecordHeader + length;
    if (kind == kMemberRecord) {
      if (length < 1 || a < 0) break;
      TParsed::TMemberRec m;
      m.Created = payload[0] != 0;
      m.Name.assign(reinterpret_cast<const char*>(payload.data() + 1), length - 1);
      m.OriginalSize = a;
      // The name is appended to the journal's folder to form a path that Recover writes to or
      // deletes. It must therefore be a bare name that the caller accepts as one of its files; a
      // single other name turns the whole journal down.
      if (m.Name.empty() || m.Name.find('/') != std::string::npos || m.Name == "." || m.Name == ".." ||
          !memberOk(m.Name)) {
        info.State = TJournalState::Foreign;
        info.Message = "the journal names a file \"" + m.Name + "\" that is not one of \"" + owner + "\"";
        return;
      }
      out.Members[slot] = m;
      info.Members.push_back(m.Name);
    } else {
      auto it = out.Members.find(slot);
      // Declare adds the member record before any page of that member is saved, and saved pages
      // lie within the original size. A record with a correct checksum that breaks either rule is
      // a contradiction rather than a torn tail, so it is reported as damage.
      if (it == out.Members.end() || a < 0 || a + int64_t(length) > it->second.OriginalSize) {
        info.State = TJournalState::Damaged;
        info.Message = "the journal's records are damaged";
        return;
      }
      out.Bytes.push_back({slot, a, std::move(payload)});
      ++info.Ranges;
      info.Bytes += length;
    }
  }
  // The fingerprint: the first file's first bytes, as the journal turns them back, are the ones
  // the transaction started from.
  auto fp = out.Members.find(fpSlot);
  // The fingerprint's file is the one named by the transaction's first record. If that record did
  // not survive, none behind it was read either, and there is nothing to compare or restore.
  if (fp != out.Members.end()) {
    platform::TOpenOptions ro;
    ro.ReadOnly = true;
    auto member = platform::TPlatformFile::Open(folder + fp->second.Name, ro);
    const uint32_t crc = FingerprintOf(fpLength, ranges, [&](int64_t at, uint8_t* buffer, int64_t length) {
      if (member) member->ReadAt(at, buffer, length);
      // The ranges were unsaved when the header was written, but later writes may have changed
      // them on disk. Laying the journaled bytes over what was read gives the original contents
      // again. For a range 100..200 and a record of 100 bytes at 150, from is 150 and to is 200,
      // so 50 bytes go to buffer + 50.
      for (const auto& r : out.Bytes) {
        if (r.Slot != fpSlot) continue;
        const int64_t from = std::max(at, r.Offset), to = std::min(at + length, r.Offset + int64_t(r.Data.size()));
        if (from < to) std::copy(r.Data.begin() + (from - r.Offset), r.Data.begin() + (to - r.Offset), buffer + (from - at));
      }
    });
    // A file the transaction created has length 0 and no ranges, so only its size is checksummed.
    // The test then passes whether or not the file had been made before the crash.
    if (fpLength != fp->second.OriginalSize || crc != fpCrc) {
      info.State = TJournalState::Foreign;
      info.Message = "the journal was not written for these files (their first bytes differ)";
      return;
    }
  }
  info.State = TJournalState::Hot;
  info.Message = "hot journal: a change that did not commit, to be rolled back (" + std::to_string(info.Ranges) +
                 " ranges, " + std::to_string(info.Bytes) + " bytes)";
}

}  // namespace

const char* JournalStateName(TJournalState state) {
  switch (state) {
    case TJournalState::None: return "none";
    case TJournalState::Cold: return "present, cold";
    case TJournalState::Hot: return "HOT";
    case TJournalState::Damaged: return "damaged";
    case TJournalState::Foreign: return "foreign";
    case TJournalState::Busy: return "in use by a writer";
  }
  return "?";
}

// The switch is process-wide and is only stored and reported here; changing it does not alter a
// journal object that already exists.
void TRollbackJournal::SetEnabled(bool enabled) { gEnabled.store(enabled); }
bool TRollbackJournal::Enabled() { return gEnabled.load(); }

// No file is touched here. The journal is opened or created by the first WriteJournal.
TRollbackJournal::TRollbackJournal(std::string journalPath, std::string ownerName)
    : path_(std::move(journalPath)), owner_(std::move(ownerName)), folder_(platform::ExtractFilePath(path_)) {
  if (owner_.size() > kMaxOwnerLength) owner_.resize(kMaxOwnerLength);
}

TRollbackJournal::~TRollbackJournal() {
  // A journal with nothing to roll back is not needed once its files are closed.
  // So is one whose transaction failed before any of its files was changed on disk.
  if (file_ && ((!pending_ && !failed_) || (failed_ && !filesChanged_))) {
    file_.reset();
    platform::DeleteFile(path_);
  }
}

// The result is the member's index, which the records store as its slot. Members are not removed,
// so attaching the same path again gives the same slot with a new file handle.
int TRollbackJournal::Attach(const std::string& path, platform::TPlatformFile* file, bool created) {
  const std::string name = platform::ExtractFileName(path);
  for (size_t i = 0; i < members_.size(); ++i) {
    if (members_[i].Path == path) {
      members_[i].File = file;
      // A member already touched keeps its mark: rollback deletes created files, and setting it
      // late would delete a file that had original contents.
      if (created && !members_[i].Touched) members_[i].Created = true;
      return int(i);
    }
  }
  TMember m;
  m.Path = path;
  m.Name = name;
  m.File = file;
  m.Created = created;
  members_.push_back(std::move(m));
  return int(members_.size() - 1);
}

// To be called before the file is created. The record must be on disk first, or a crash right
// after the creation would leave a file that no rollback knows to delete. For that reason it
// writes the journal at once, whereas Declare leaves its record in memory until the next
// WriteJournal.
bool TRollbackJournal::PrepareCreate(const std::string& path) {
  if (failed_) return false;
  for (auto& m : members_)
    if (m.Path == path && m.Touched) return true;  // already noted in this transaction
  int slot = -1;
  for (size_t i = 0; i < members_.size(); ++i)
    if (members_[i].Path == path) slot = int(i);
  if (slot < 0) {
    members_.emplace_back();
    slot = int(members_.size() - 1);
    members_.back().Path = path;
    members_.back().Name = platform::ExtractFileName(path);
  }
  TMember& m = members_[size_t(slot)];
  if (nonce_ == 0) {
    // Zero means that no transaction has begun, so it is drawn again. The clock stands in when no
    // random bytes are to be had.
    while (nonce_ == 0)
      if (!platform::RandomBytes(&nonce_, sizeof nonce_)) nonce_ = platform::TickCountMs();
  }
  m.Created = true;
  m.Touched = true;
  m.OriginalSize = m.Size = m.DiskSize = m.DiskValid = 0;
  m.Saved.clear();
  m.Held.clear();
  // The first file noted in a transaction becomes the one whose fingerprint ties the journal to
  // its files.
  if (fingerprintSlot_ < 0) {
    fingerprintSlot_ = slot;
    fingerprintLength_ = 0;
  }
  std::string payload(1, '\1');
  payload += m.Name;
  AddRecord(kMemberRecord, uint32_t(slot), 0, payload.data(), uint32_t(payload.size()));
  pending_ = true;
  if (!WriteJournal()) return false;
  filesChanged_ = true;  // the caller creates the file next
  return true;
}

bool TRollbackJournal::Detach(int slot) {
  if (slot < 0 || size_t(slot) >= members_.size()) return true;
  bool ok = true;
  // Held pages can be written only while the file is open, so a member with changes is committed
  // before its handle is forgotten. This commits the whole transaction, including the changes to
  // other members.
  if (members_[size_t(slot)].Touched && !failed_) ok = Commit();
  members_[size_t(slot)].File = nullptr;
  return ok;
}

// The failed state lasts for the life of the object; ResetTransaction does not clear it. Later
// writes, truncations and commits are refused, while the first message is kept as the cause. It
// returns false so that callers can end with it directly.
bool TRollbackJournal::Fail(const std::string& what) {
  failed_ = true;
  if (failure_.empty()) failure_ = what;
  return false;
}

// Drops the changes still in memory and refuses further ones. Pages that a Spill already wrote
// stay in the files, and undoing them is left to the journal at the next open.
void TRollbackJournal::Abandon(const std::string& reason) {
  if (!pending_) return;  // nothing changed since the last commit: nothing to give up
  for (auto& m : members_) m.Held.clear();
  heldBytes_ = 0;
  Fail(reason.empty() ? std::string("a change was given up part-way") : reason);
}

// The record is only appended to memory; WriteJournal makes it durable. nonce_ must be set by
// then, and the checksum is filled in last because it covers the fields and the payload.
void TRollbackJournal::AddRecord(uint32_t kind, uint32_t slot, int64_t a, const void* payload, uint32_t length) {
  const size_t at = records_.size();
  records_.resize(at + size_t(kRecordHeader) + length);
  uint8_t* head = records_.data() + at;
  PutU32(head, kind);
  PutU32(head + 4, slot);
  PutU64(head + 8, uint64_t(a));
  PutU32(head + 16, length);
  if (length > 0) std::memcpy(head + kRecordHeader, payload, length);
  PutU32(head + 20, RecordCrc(nonce_, head, head + kRecordHeader, length));
}

// Takes a member into the transaction on its first change and notes the size to which rollback
// returns it. The member must be an element of members_, as its slot is computed from its address.
bool TRollbackJournal::Declare(TMember& m) {
  if (!m.File) return Fail("TRollbackJournal - file " + m.Name + " is not open");
  const int64_t size = m.File->Size();
  if (size < 0) return Fail("TRollbackJournal - cannot read the size of " + m.Name);
  if (nonce_ == 0) {
    while (nonce_ == 0)
      if (!platform::RandomBytes(&nonce_, sizeof nonce_)) nonce_ = platform::TickCountMs();
  }
  m.Touched = true;
  // OriginalSize is what rollback restores, Size is what readers see, DiskSize is the file's
  // length now, and DiskValid is how far its contents are current. The four part ways as the
  // transaction goes on.
  m.OriginalSize = m.Size = m.DiskSize = m.DiskValid = size;
  // One flag for each page of the original file, rounded up: two and a half pages get three flags.
  // Pages beyond it have no flag and must not be looked up.
  m.Saved.assign(size_t((size + kPageSize - 1) / kPageSize), false);
  m.Held.clear();
  const int slot = int(&m - members_.data());
  if (fingerprintSlot_ < 0) {
    fingerprintSlot_ = slot;
    fingerprintLength_ = size;
  }
  std::string payload(1, m.Created ? '\1' : '\0');
  payload += m.Name;
  AddRecord(kMemberRecord, uint32_t(slot), size, payload.data(), uint32_t(payload.size()));
  pending_ = true;
  return true;
}

// The page must begin below OriginalSize, which the callers test. The last page may be short: with
// two and a half pages, page 2 saves half a page. The Saved flag makes this happen once, so bytes
// spilled later are not taken for original ones.
bool TRollbackJournal::SaveOriginal(TMember& m, int64_t page) {
  const int64_t start = page * kPageSize;
  const int64_t length = std::min(kPageSize, m.OriginalSize - start);
  std::vector<uint8_t> original(static_cast<size_t>(length));
  if (m.File->ReadAt(start, original.data(), length) != length)
    return Fail("TRollbackJournal - cannot read the original bytes of " + m.Name + ": " +
                platform::ErrorText(m.File->LastError()));
  AddRecord(kBytesRecord, uint32_t(&m - members_.data()), start, original.data(), uint32_t(length));
  m.Saved[size_t(page)] = true;
  return true;
}

// Shows the file as the transaction has changed it: held pages first, then the disk, then zeros.
// An untouched member is read straight from its file. The count is cut at the logical size, and a
// slot out of range throws.
int64_t TRollbackJournal::ReadAt(int slot, int64_t offset, void* buffer, int64_t count) {
  TMember& m = members_.at(size_t(slot));
  if (!m.File || count <= 0 || offset < 0) return 0;
  if (!m.Touched) return m.File->ReadAt(offset, buffer, count);
  if (offset >= m.Size) return 0;
  count = std::min(count, m.Size - offset);
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    const int64_t pos = offset + done;
    const int64_t page = pos / kPageSize;
    // lower_bound finds either this page or the next held one, which is where the run of pages not
    // held has to stop.
    auto held = m.Held.lower_bound(page);
    if (held != m.Held.end() && held->first == page) {
      const int64_t n = std::min(count - done, (page + 1) * kPageSize - pos);
      std::memcpy(out + done, held->second.data() + (pos - page * kPageSize), size_t(n));
      done += n;
      continue;
    }
    // A run of pages not held: from the file as far as it is current, zeros beyond.
    int64_t runEnd = offset + count;
    if (held != m.Held.end()) runEnd = std::min(runEnd, held->first * kPageSize);
    const int64_t n = runEnd - pos;
    // At position 1000 with 500 bytes wanted and DiskValid at 1200, 200 come from the disk and 300
    // are zeros. Bytes past DiskValid may be leftovers from before a shrink and must not show.
    const int64_t fromDisk = std::clamp<int64_t>(m.DiskValid - pos, 0, n);
    if (fromDisk > 0) {
      const int64_t got = m.File->ReadAt(pos, out + done, fromDisk);
      if (got < fromDisk) return done + got;
    }
    if (n > fromDisk) std::memset(out + done + fromDisk, 0, size_t(n - fromDisk));
    done += n;
  }
  return done;
}

// Changes go into held pages; the file itself is written only by Spill. On a failure the bytes
// taken so far are returned, or 0 when the spill fails.
int64_t TRollbackJournal::WriteAt(int slot, int64_t offset, const void* buffer, int64_t count) {
  TMember& m = members_.at(size_t(slot));
  if (failed_ || !m.File || count <= 0 || offset < 0) return 0;
  if (!m.Touched && !Declare(m)) return 0;
  const auto* in = static_cast<const uint8_t*>(buffer);
  for (int64_t done = 0; done < count;) {
    const int64_t pos = offset + done;
    const int64_t page = pos / kPageSize;
    auto it = m.Held.find(page);
    if (it == m.Held.end()) {
      const int64_t start = page * kPageSize;
      // The original is saved before the page is held, so a page that Spill can write always has
      // its old bytes among the records, which Spill writes first.
      if (start < m.OriginalSize && !m.Saved[size_t(page)] && !SaveOriginal(m, page)) return done;
      std::vector<uint8_t> bytes(size_t(kPageSize), 0);
      // A page partly overwritten needs its current contents around the new bytes. A page starting
      // at or beyond DiskValid gives 0 here and stays all zeros.
      const int64_t current = std::clamp<int64_t>(m.DiskValid - start, 0, kPageSize);
      if (current > 0 && m.File->ReadAt(start, bytes.data(), current) != current) {
        Fail("TRollbackJournal - cannot read " + m.Name);
        return done;
      }
      it = m.Held.emplace(page, std::move(bytes)).first;
      heldBytes_ += kPageSize;
    }
    const int64_t n = std::min(count - done, (page + 1) * kPageSize - pos);
    std::memcpy(it->second.data() + (pos - page * kPageSize), in + done, size_t(n));
    done += n;
  }
  m.Size = std::max(m.Size, offset + count);
  pending_ = true;
  // Tested after the whole write, so a large write may hold more than the limit for a while.
  if (heldBytes_ > kSpillBytes && !Spill()) return 0;
  return count;
}

// A shrink is only noted in memory and reaches the file at the next Spill. A new size between the
// logical size and the length on disk changes nothing but Size.
bool TRollbackJournal::Truncate(int slot, int64_t size) {
  TMember& m = members_.at(size_t(slot));
  if (failed_ || !m.File || size < 0) return false;
  if (!m.Touched && !Declare(m)) return false;
  if (size < m.Size) {
    // The bytes cut away are original ones where they lie below the size at the start.
    for (int64_t page = size / kPageSize; page * kPageSize < m.OriginalSize; ++page)
      if (!m.Saved[size_t(page)] && !SaveOriginal(m, page)) return false;
    // Rounding up selects pages that lie wholly behind the new end. With a new size of two and a
    // half pages, pages from 3 on are dropped and page 2 stays.
    for (auto it = m.Held.lower_bound((size + kPageSize - 1) / kPageSize); it != m.Held.end();) {
      it = m.Held.erase(it);
      heldBytes_ -= kPageSize;
    }
    // The rest of the page that now holds the end is cleared, so that growing again later shows
    // zeros there instead of the old bytes.
    auto last = m.Held.find(size / kPageSize);
    if (last != m.Held.end())
      std::fill(last->second.begin() + (size - last->first * kPageSize), last->second.end(), 0);
    m.DiskValid = std::min(m.DiskValid, size);
  } else if (size > m.DiskSize) {
    // Growth reaches the disk at once, so that a full disk shows where the space is asked for.
    // It needs no copy: rollback cuts the file back to its size at the start.
    filesChanged_ = true;
    // A refused growth returns false without marking the journal as failed, so the transaction can
    // go on at its old size.
    if (!m.File->Truncate(size)) return false;
    m.DiskSize = size;
  }
  m.Size = size;
  pending_ = true;
  return true;
}

int64_t TRollbackJournal::Size(int slot) {
  TMember& m = members_.at(size_t(slot));
  if (!m.File) return -1;
  return m.Touched ? m.Size : m.File->Size();
}

// When this answers true, the records added so far are synced, and the files they protect may be
// changed. The first call of a transaction also writes the header; later ones append behind
// journalEnd_.
bool TRollbackJournal::WriteJournal() {
  if (headerWritten_ && records_.empty()) return true;
  bool createdJournal = false;
  if (!file_) {
    platform::TOpenOptions options;
    // The exclusive handle is kept between transactions, and it makes another opener find the
    // journal busy.
    options.Exclusive = true;
    createdJournal = !platform::FileExists(path_);
    options.Create = createdJournal;
    int error = 0;
    file_ = platform::TPlatformFile::Open(path_, options, &error);
    if (!file_)
      return Fail("TRollbackJournal - cannot open the journal " + path_ + ": " + platform::ErrorText(error));
  }
  if (!headerWritten_) {
    uint8_t sector[kSectorSize] = {};
    std::memcpy(sector, kSignature, 8);
    PutU32(sector + 12, kVersion);
    PutU64(sector + 16, nonce_);
    PutU32(sector + 24, uint32_t(std::max(fingerprintSlot_, 0)));
    PutU64(sector + 28, uint64_t(fingerprintLength_));
    PutU32(sector + 40, uint32_t(owner_.size()));
    std::memcpy(sector + 44, owner_.data(), owner_.size());
    // The fingerprint covers sample ranges of the first file that the transaction has not
    // journaled so far: they still hold its original bytes, and a file made alike but not the
    // same differs there. (A file the transaction rewrote whole is restored whole.)
    std::vector<std::pair<int64_t, int64_t>> ranges;
    if (fingerprintSlot_ >= 0) {
      TMember& m = members_[size_t(fingerprintSlot_)];
      for (const auto& [at, length] : FingerprintRanges(m.OriginalSize)) {
        if (ranges.size() >= kMaxRanges) break;
        bool saved = false;
        for (int64_t p = at / kPageSize; p * kPageSize < at + length; ++p)
          saved = saved || (size_t(p) < m.Saved.size() && m.Saved[size_t(p)]);
        if (!saved && length > 0) ranges.push_back({at, length});
      }
      bool read = true;
      fingerprintCrc_ = FingerprintOf(m.OriginalSize, ranges, [&](int64_t at, uint8_t* buffer, int64_t length) {
        // After the first failed read the others are skipped. The failure counts only for a file
        // that had contents, since a newly created one may have no handle yet.
        read = read && m.File && m.File->ReadAt(at, buffer, length) == length;
      });
      if (!read && m.OriginalSize > 0) return Fail("TRollbackJournal - cannot read " + m.Name);
    }
    PutU32(sector + 36, fingerprintCrc_);
    PutU32(sector + kRangesAt, uint32_t(ranges.size()));
    for (size_t i = 0; i < ranges.size(); ++i) {
      PutU64(sector + kRangesAt + 4 + 12 * i, uint64_t(ranges[i].first));
      PutU32(sector + kRangesAt + 4 + 12 * i + 8, uint32_t(ranges[i].second));
    }
    // Filled in last, because it covers the fields from byte 12 on. The copy in header_ lets
    // Commit put the header back.
    PutU32(sector + 8, Crc(0, sector + 12, kSectorSize - 12));
    std::memcpy(header_, sector, kSectorSize);
    // Header and the first records in one transfer.
    std::vector<uint8_t> first(sector, sector + kSectorSize);
    first.insert(first.end(), records_.begin(), records_.end());
    if (file_->WriteAt(0, first.data(), int64_t(first.size())) != int64_t(first.size()))
      return Fail("TRollbackJournal - cannot write the journal: " + platform::ErrorText(file_->LastError()));
    journalEnd_ = int64_t(first.size());
    headerWritten_ = true;
  } else {
    if (file_->WriteAt(journalEnd_, records_.data(), int64_t(records_.size())) != int64_t(records_.size()))
      return Fail("TRollbackJournal - cannot write the journal: " + platform::ErrorText(file_->LastError()));
    journalEnd_ += int64_t(records_.size());
  }
  records_.clear();
  if (!file_->Sync())
    return Fail("TRollbackJournal - cannot sync the journal: " + platform::ErrorText(file_->LastError()));
  // Syncing a new file does not make its folder entry durable, and without the entry a crash could
  // lose the journal as a whole.
  if (createdJournal && !platform::SyncFolder(folder_))
    return Fail("TRollbackJournal - cannot sync the folder of the journal");
  return true;
}

// The order is the point of the journal: the saved originals are synced before the first file is
// written. The files themselves are not synced here; Commit does that.
bool TRollbackJournal::Spill() {
  if (failed_) return false;
  if (!WriteJournal()) return false;
  for (auto& m : members_) {
    if (!m.Touched) continue;
    filesChanged_ = true;
    if (!m.File) return Fail("TRollbackJournal - file " + m.Name + " was closed with changes held");
    // Stale bytes behind DiskValid are cut off first. A file of 10000 bytes shrunk to 3000 and
    // grown to 8000 is cut to 3000 and then set to 8000 below, so the part between reads as zeros.
    if (m.DiskSize > m.DiskValid) {
      if (!m.File->Truncate(m.DiskValid))
        return Fail("TRollbackJournal - cannot cut " + m.Name + ": " + platform::ErrorText(m.File->LastError()));
      m.DiskSize = m.DiskValid;
    }
    // Consecutive held pages go out in one transfer.
    for (auto it = m.Held.begin(); it != m.Held.end();) {
      const int64_t start = it->first * kPageSize;
      std::vector<uint8_t> run;
      int64_t next = it->first;
      while (it != m.Held.end() && it->first == next) {
        run.insert(run.end(), it->second.begin(), it->second.end());
        ++next;
        ++it;
      }
      // Held pages are whole, but the file may end inside the last one. With a size of two and a
      // half pages, a run of pages 1 and 2 writes one and a half.
      const int64_t length = std::min<int64_t>(int64_t(run.size()), m.Size - start);
      if (length <= 0) continue;
      if (m.File->WriteAt(start, run.data(), length) != length)
        return Fail("TRollbackJournal - cannot write " + m.Name + ": " + platform::ErrorText(m.File->LastError()));
      m.DiskSize = std::max(m.DiskSize, start + length);
    }
    if (m.Size != m.DiskSize) {
      if (!m.File->Truncate(m.Size))
        return Fail("TRollbackJournal - cannot set the size of " + m.Name + ": " +
                    platform::ErrorText(m.File->LastError()));
      m.DiskSize = m.Size;
    }
    // The file now matches the logical view, so the held pages can go. The Saved flags stay, since
    // the originals remain in the journal until the commit.
    m.DiskValid = m.DiskSize;
    m.Held.clear();
  }
  heldBytes_ = 0;
  return true;
}

// Members keep their slots and handles. Setting journalEnd_ back lets the next transaction
// overwrite the old records, and clearing nonce_ forces a new one, which makes any leftovers
// invalid.
void TRollbackJournal::ResetTransaction() {
  for (auto& m : members_) {
    m.Touched = false;
    m.Created = false;
    m.Saved.clear();
    m.Held.clear();
  }
  records_.clear();
  heldBytes_ = 0;
  journalEnd_ = kSectorSize;
  headerWritten_ = false;
  fingerprintSlot_ = -1;
  fingerprintLength_ = 0;
  fingerprintCrc_ = 0;
  nonce_ = 0;
  pending_ = false;
  filesChanged_ = false;
}

bool TRollbackJournal::Commit() {
  if (failed_) return false;
  if (!pending_) return true;
  if (!Spill()) return false;
  bool created = false;
  for (auto& m : members_) {
    if (!m.Touched) continue;
    // The files must be durable before the header is zeroed. The other way round, a crash could
    // leave half-written files and no journal to restore them.
    if (!m.File->Sync())
      return Fail("TRollbackJournal - cannot sync " + m.Name + ": " + platform::ErrorText(m.File->LastError()));
    created = created || m.Created;
  }
  if (created && !platform::SyncFolder(folder_)) return Fail("TRollbackJournal - cannot sync the folder of " + owner_);
  // One sector, one synced write: the transaction is committed once it is on disk.
  static const uint8_t zero[kSectorSize] = {};
  if (file_->WriteAt(0, zero, kSectorSize) != kSectorSize || !file_->Sync()) {
    // Taken before the next write, which could replace it.
    const int error = file_->LastError();
    // The commit is reported as failed, so it must not stand: the header goes back, and the next
    // open rolls the transaction back.
    file_->WriteAt(0, header_, kSectorSize);
    return Fail("TRollbackJournal - cannot invalidate the journal: " + platform::ErrorText(error));
  }
  // Smaller journals keep their length for reuse. The result does not matter, because the zeroed
  // header already makes the contents void.
  if (journalEnd_ > kTruncateJournalAbove) file_->Truncate(kSectorSize);
  ResetTransaction();
  return true;
}

TJournalInfo TRollbackJournal::Inspect(const std::string& journalPath, const std::string& ownerName,
                                       const std::function<bool(const std::string&)>& memberOk) {
  TParsed parsed;
  auto file = OpenJournal(journalPath, /*readOnly=*/true, "read", parsed.Info);
  if (!file) return parsed.Info;
  Parse(*file, platform::ExtractFilePath(journalPath), ownerName, memberOk, parsed);
  return parsed.Info;
}

// Restores the files, syncs them and only then voids the journal. A crash at any point before that
// leaves the journal hot, and doing it all again writes the same bytes.
TJournalInfo TRollbackJournal::Recover(const std::string& journalPath, const std::string& ownerName,
                                       const std::function<bool(const std::string&)>& memberOk) {
  TParsed parsed;
  auto file = OpenJournal(journalPath, /*readOnly=*/false, "opened for rolling back", parsed.Info);
  if (!file) return parsed.Info;
  const std::string folder = platform::ExtractFilePath(journalPath);
  Parse(*file, folder, ownerName, memberOk, parsed);
  TJournalInfo& info = parsed.Info;
  if (info.State != TJournalState::Hot) return info;
  auto failed = [&](const std::string& what) {
    // Callers see Damaged, but the header on disk is left as it is, so recovery can be tried again
    // once the cause is gone.
    info.State = TJournalState::Damaged;
    info.Message = "rolling back failed: " + what + "; the journal is kept";
    return info;
  };
  // Every file to restore must be there before anything is changed.
  for (const auto& [slot, m] : parsed.Members)
    if (!platform::FileExists(folder + m.Name) && m.OriginalSize > 0 && !m.Created)
      return failed("the file " + m.Name + " is missing");
  bool deleted = false;
  for (const auto& [slot, m] : parsed.Members) {
    const std::string path = folder + m.Name;
    // A missing file gets this far only if the transaction was to create it or if it was empty at
    // the start; neither has bytes to restore.
    if (!platform::FileExists(path)) continue;
    if (m.Created) {
      if (!platform::DeleteFile(path)) return failed("cannot delete " + m.Name);
      deleted = true;
      continue;
    }
    platform::TOpenOptions rw;
    int error = 0;
    auto member = platform::TPlatformFile::Open(path, rw, &error);
    if (!member) return failed("cannot open " + m.Name + ": " + platform::ErrorText(error));
    for (const auto& r : parsed.Bytes) {
      if (r.Slot != slot) continue;
      if (member->WriteAt(r.Offset, r.Data.data(), int64_t(r.Data.size())) != int64_t(r.Data.size()))
        return failed("cannot write " + m.Name + ": " + platform::ErrorText(member->LastError()));
    }
    // The size is set after the bytes are back: this cuts off what the transaction appended, or
    // extends a file that is still too short.
    if (member->Size() != m.OriginalSize && !member->Truncate(m.OriginalSize))
      return failed("cannot cut " + m.Name + ": " + platform::ErrorText(member->LastError()));
    if (!member->Sync()) return failed("cannot sync " + m.Name + ": " + platform::ErrorText(member->LastError()));
  }
  if (deleted && !platform::SyncFolder(folder)) return failed("cannot sync the folder");
  static const uint8_t zero[kSectorSize] = {};
  const bool invalidated = file->WriteAt(0, zero, kSectorSize) == kSectorSize && file->Sync();
  const int invalidateError = file->LastError();
  file.reset();
  // When the journal cannot be invalidated it is deleted instead: applying it once more (should
  // the deletion not last) restores the same bytes again.
  if (!invalidated && !platform::DeleteFile(journalPath))
    return failed("cannot invalidate the journal: " + platform::ErrorText(invalidateError));
  if (!invalidated) platform::SyncFolder(folder);
  info.Message = "rolled back a change that did not commit (" + std::to_string(info.Ranges) + " ranges, " +
                 std::to_string(info.Bytes) + " bytes)";
  file.reset();
  platform::DeleteFile(journalPath);  // invalidated: nothing in it is needed any more
  return info;
}

void TRollbackJournal::RecoverBeforeOpen(const std::string& journalPath, const std::string& ownerName,
                                         const std::function<bool(const std::string&)>& memberOk, bool mayWrite,
                                         const std::string& who, bool deleteCold) {
  if (!platform::FileExists(journalPath)) return;
  // Inspect needs only read access, so the state is known before write access matters. Its handle
  // is closed on return, which Recover needs for its own exclusive open.
  TJournalInfo info = Inspect(journalPath, ownerName, memberOk);
  switch (info.State) {
    case TJournalState::Cold:  // left by a run that ended after its last commit
      if (mayWrite && deleteCold) platform::DeleteFile(journalPath);
      return;
    case TJournalState::None:
    case TJournalState::Busy:  // a writer works on it now: not left by a crash
      return;
    case TJournalState::Damaged:
    case TJournalState::Foreign:
      // Opening is refused instead of ignoring the journal, since the files may hold half of a
      // change that nothing else records.
      throw EJournalRefused(who + " - The rollback journal \"" + journalPath + "\" was not applied: " + info.Message +
                         ". Move it away to open \"" + ownerName + "\" as it is.");
    case TJournalState::Hot:
      break;
  }
  if (!mayWrite || !platform::IsWritable(journalPath))
    throw EJournalRefused(who + " - \"" + ownerName +
                       "\" holds a change that did not commit (hot journal) and cannot be rolled back without "
                       "write access. Open it once with write access, or run \"quillrun-edb recover\" on it.");
  info = Recover(journalPath, ownerName, memberOk);
  // Recover reads the journal afresh, and its own failures also come back as Damaged, so both end
  // in the same refusal.
  if (info.State == TJournalState::Damaged || info.State == TJournalState::Foreign)
    throw EJournalRefused(who + " - The rollback journal \"" + journalPath + "\" was not applied: " + info.Message + ".");
}
