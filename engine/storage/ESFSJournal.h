// Rollback journal: makes every change to a group of files (the part files of a container, or
// the four files of a table in a folder store) reach the disk as one commit or not at all,
// without changing the files' formats.
//
// While a transaction is open, the changes are held in memory pages over the files (reads see
// them) and the original bytes of every journal page of a file's old contents that a change
// touches are copied into the journal file, a side file beside the group ("<file>-journal").
// Pages beyond a file's size at the start need no copy: rollback cuts the file back to that
// size. A commit writes the journal (header and records) and syncs it, then writes the changes
// into the files and syncs them, then invalidates the journal with one synced write of its
// first sector. Large transactions spill the held pages into the files early, the same way
// (journal synced first). So at any moment the files on disk are the last committed state, or a
// state that the synced journal turns back into it.
//
// What stays true of the journal file:
//   sector 0 (512 bytes): all zero when cold; when hot, the signature "QRJRNL01", a CRC-32 over
//   the rest of the sector, a random transaction number, the owner's name and the fingerprint
//   (size and CRC-32 of the first bytes of the transaction's first file as they were at the
//   start), which ties the journal to the very files it was written for.
//   From byte 512, records: a member record (a file of the group: its bare name, its size at the
//   start, whether the transaction created it) or a bytes record (the original bytes of a range
//   of a member), each with a CRC-32 that covers the transaction number, so that records of
//   earlier transactions and a torn tail are told apart from the current ones.
//
// A journal found hot when the files are opened is rolled back first (Recover). A damaged one, or
// one written for other files, is reported and never applied (Inspect tells which).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class TPlatformFile;
}

enum class TJournalState {
  None,     // no journal file
  Cold,     // present, nothing to roll back
  Hot,      // a transaction that did not commit: roll back before reading the files
  Damaged,  // the journal cannot be read; it is never applied
  Foreign,  // written for other files; it is never applied
  Busy,     // open by a writer in another process (live, not left by a crash)
};

const char* JournalStateName(TJournalState state);

struct TJournalInfo {
  TJournalState State = TJournalState::None;
  std::string Message;               // what was found, for reports
  std::vector<std::string> Members;  // bare names of the files a hot journal restores
  int64_t Ranges = 0;                // byte ranges it restores
  int64_t Bytes = 0;                 // bytes it restores
};

class TRollbackJournal {
 public:
  static constexpr int64_t kSectorSize = 512;
  static constexpr int64_t kPageSize = 4096;  // unit of the original copies and held changes
  static constexpr int64_t kFingerprintLength = 4096;
  // Held changes beyond this size are spilled into the files before the commit.
  static constexpr int64_t kSpillBytes = 16 << 20;

  // The journal file journalPath guards files of its folder; ownerName names the group (the
  // container's or the table's bare name) and is checked on recovery.
  TRollbackJournal(std::string journalPath, std::string ownerName);
  // Closes the journal file and deletes it when it is cold; an open transaction stays
  // uncommitted (a hot journal stays for the next open).
  ~TRollbackJournal();

  TRollbackJournal(const TRollbackJournal&) = delete;
  TRollbackJournal& operator=(const TRollbackJournal&) = delete;

  const std::string& Path() const { return path_; }

  // Adds a file of the group (or, for a path already added, binds the reopened file object).
  // created: the file was made empty by this opener just now. Answers the member's slot.
  int Attach(const std::string& path, platform::TPlatformFile* file, bool created);
  // Before a new file of the group is created: notes it in the journal and syncs the journal, so
  // that a crash before the commit deletes the file again instead of leaving it half made.
  bool PrepareCreate(const std::string& path);
  // The file object goes away. Held changes are spilled into the files first (the transaction
  // stays open); answers false when that fails.
  bool Detach(int slot);

  // Transfers through the held pages; the same contracts as TPlatformFile's.
  int64_t ReadAt(int slot, int64_t offset, void* buffer, int64_t count);
  int64_t WriteAt(int slot, int64_t offset, const void* buffer, int64_t count);
  // Growing beyond the file's size on disk extends the file at once (a failure there, such as a
  // full disk, answers false and leaves the journal usable; LastError of the file tells why).
  bool Truncate(int slot, int64_t size);
  int64_t Size(int slot);

  // Something changed since the last commit.
  bool Pending() const { return pending_; }
  // Makes every change durable (see above). Answers false, with LastFailure(), when a write or a
  // sync fails; the journal then stays as it is on disk (hot when the files were touched), every
  // later change is refused and the next open of the files rolls the transaction back.
  bool Commit();
  // Gives up the open transaction after a failure part-way through a change: held pages are
  // dropped, and the group refuses changes from now on (its state in memory is not to be trusted);
  // the files on disk stay as the last commit left them or as a hot journal rolls them back to.
  void Abandon(const std::string& reason);
  bool Failed() const { return failed_; }
  const std::string& LastFailure() const { return failure_; }

  // What lies in a journal file. memberOk tells whether a bare name may be a member of the group.
  static TJournalInfo Inspect(const std::string& journalPath, const std::string& ownerName,
                              const std::function<bool(const std::string&)>& memberOk);
  // Rolls a hot journal back (the files of its folder are restored, cut back and synced, files
  // the transaction created are deleted, then the journal is invalidated). Answers the state
  // found; Hot means rolled back. Damaged, Foreign and Busy leave everything untouched.
  static TJournalInfo Recover(const std::string& journalPath, const std::string& ownerName,
                              const std::function<bool(const std::string&)>& memberOk);

  // What an open does before reading the files: nothing without a journal, a cold one or one in
  // use by a live writer; a hot one is rolled back when mayWrite (the caller may write the files
  // and the journal), else the open is refused; a damaged or foreign one is never applied and
  // refuses the open. Raises EEngineError with who (the class and operation) in front.
  static void RecoverBeforeOpen(const std::string& journalPath, const std::string& ownerName,
                                const std::function<bool(const std::string&)>& memberOk, bool mayWrite,
                                const std::string& who);

  // Journals are made for writable stores unless switched off (only for measuring what a crash
  // does without them).
  static void SetEnabled(bool enabled);
  static bool Enabled();

 private:
  struct TMember {
    std::string Path, Name;
    platform::TPlatformFile* File = nullptr;
    bool Created = false;       // made empty by this opener (new file)
    bool Touched = false;       // declared in the open transaction
    int64_t OriginalSize = 0;   // size at the start of the transaction
    int64_t Size = 0;           // size with the held changes
    int64_t DiskSize = 0;       // size of the file on disk
    int64_t DiskValid = 0;      // bytes of the file on disk that are still current
    std::vector<bool> Saved;    // per journal page below OriginalSize: original bytes journaled
    std::map<int64_t, std::vector<uint8_t>> Held;  // journal page -> its current bytes
  };
  bool Declare(TMember& m);
  bool SaveOriginal(TMember& m, int64_t page);
  void AddRecord(uint32_t kind, uint32_t slot, int64_t a, const void* payload, uint32_t length);
  bool Spill();
  bool WriteJournal();
  bool Fail(const std::string& what);
  void ResetTransaction();

  std::string path_, owner_, folder_;
  std::unique_ptr<platform::TPlatformFile> file_;
  std::vector<TMember> members_;
  bool pending_ = false;
  bool failed_ = false;
  bool filesChanged_ = false;  // a file of the open transaction was changed on disk
  std::string failure_;
  uint64_t nonce_ = 0;
  bool headerWritten_ = false;
  int fingerprintSlot_ = -1;
  uint32_t fingerprintCrc_ = 0;
  int64_t fingerprintLength_ = 0;
  std::vector<uint8_t> records_;  // records not yet written to the journal file
  int64_t journalEnd_ = kSectorSize;
  int64_t heldBytes_ = 0;
};
