// Crash simulator; see PlatformCrashSim.h.
#include "engine/platform/PlatformCrashSim.h"

#include <algorithm>
#include <cstdio>

#include "engine/platform/PlatformFile.h"

namespace platform {
namespace {

// Keeps an ordered log of the changes made to one folder and replays a prefix of it, in memory,
// into a possible state after a power cut. The constructor takes the starting contents and then
// registers as observer; the callbacks append operations under lock_, and MakeImage reads the log
// under the same lock. Files are tracked by a number, their index in initial_, while separate maps
// tie names to numbers, so contents follow a file through renames. The constant is the unit in
// which a torn write survives or is lost.
constexpr int64_t kSector = 512;

// Only runs of slashes are collapsed ("a//b" becomes "a/b"). "." and ".." stay, so a reported path
// matches only if it spells the folder as the constructor was given it.
std::string Normalised(std::string path) {
  std::string out;
  for (char c : path) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  return out;
}

// splitmix64: a small, well-mixed generator, so that a seed gives the same image everywhere.
struct TRandom {
  uint64_t State;
  uint64_t Next() {
    uint64_t z = (State += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // n must not be 0. Each call advances the state, so adding or reordering draws in MakeImage
  // changes the image a given seed yields.
  unsigned Below(unsigned n) { return unsigned(Next() % n); }
};

bool ReadWhole(const std::string& path, std::vector<uint8_t>& out) {
  out.clear();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + got);
  std::fclose(f);
  return true;
}

bool WriteWhole(const std::string& path, const std::vector<uint8_t>& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // fclose flushes what stdio still buffers, so a full disk may show up only here; it must run
  // even when fwrite fell short.
  return std::fclose(f) == 0 && ok;
}

// Grows the file when the data ends past it, zero-filling a gap as a sparse file would read: 10
// bytes at offset 100 of a 50-byte file make it 110 long, with bytes 50 to 99 zero.
void Put(std::vector<uint8_t>& file, int64_t offset, const uint8_t* data, int64_t count) {
  if (int64_t(file.size()) < offset + count) file.resize(size_t(offset + count), 0);
  std::copy(data, data + count, file.begin() + offset);
}

}  // namespace

TCrashRecorder::TCrashRecorder(const std::string& folder) {
  folder_ = Normalised(folder.empty() ? std::string("./") : folder);
  if (folder_.back() != '/') folder_ += '/';
  std::vector<TDirEntry> entries;
  ListDirectory(folder_, entries);
  for (const auto& e : entries) {
    if (e.IsDirectory) continue;
    std::vector<uint8_t> bytes;
    if (!ReadWhole(folder_ + e.Name, bytes)) continue;
    // The number is the index the contents are about to get, so it must be taken before the
    // push_back.
    initialNames_[e.Name] = int(initial_.size());
    initial_.push_back(std::move(bytes));
  }
  names_ = initialNames_;
  // Comes last, so that no callback can arrive before the snapshot and both name maps are
  // complete.
  TFaults::SetObserver(this);
}

TCrashRecorder::~TCrashRecorder() { Stop(); }

void TCrashRecorder::Stop() {
  std::lock_guard<std::mutex> guard(lock_);
  // Detaches only itself: if another observer has been set since, that one stays. A second call,
  // as from the destructor after an explicit Stop, does nothing more.
  if (recording_ && TFaults::Observer() == this) TFaults::SetObserver(nullptr);
  recording_ = false;
}

int64_t TCrashRecorder::OperationCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  return int64_t(ops_.size());
}

// With folder_ "/d/", "/d/x" gives "x", while "/d/" itself and "/d/s/x" give an empty string,
// which the callbacks take as not theirs.
std::string TCrashRecorder::InFolder(const std::string& path) const {
  const std::string p = Normalised(path);
  if (p.size() <= folder_.size() || p.compare(0, folder_.size(), folder_) != 0) return {};
  const std::string name = p.substr(folder_.size());
  return name.find('/') == std::string::npos ? name : std::string();
}

// The caller must hold lock_, since this may add a file: an unknown name gets a new number, so the
// result is never negative.
int TCrashRecorder::FileOf(const std::string& name) {
  auto it = names_.find(name);
  if (it != names_.end()) return it->second;
  // A file the snapshot did not see (made behind the recorder's back): it starts empty.
  const int id = int(initial_.size());
  initial_.emplace_back();
  names_[name] = id;
  return id;
}

void TCrashRecorder::Written(const std::string& path, int64_t offset, const void* data, int64_t count) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!recording_ || count <= 0) return;
  const std::string name = InFolder(path);
  if (name.empty()) return;
  TOp op{TKind::Write, FileOf(name), offset, {}, {}, {}};
  const auto* bytes = static_cast<const uint8_t*>(data);
  // The bytes are copied because the caller's buffer may be reused long before MakeImage replays
  // the write.
  op.Data.assign(bytes, bytes + count);
  ops_.push_back(std::move(op));
}

void TCrashRecorder::Cut(const std::string& path, int64_t size) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!recording_) return;
  const std::string name = InFolder(path);
  if (name.empty()) return;
  ops_.push_back(TOp{TKind::Cut, FileOf(name), size, {}, {}, {}});
}

void TCrashRecorder::Synced(const std::string& path) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!recording_) return;
  const std::string name = InFolder(path);
  if (name.empty()) return;
  ops_.push_back(TOp{TKind::Sync, FileOf(name), 0, {}, {}, {}});
}

void TCrashRecorder::Created(const std::string& path) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!recording_) return;
  const std::string name = InFolder(path);
  if (name.empty()) return;
  // Every creation gets a fresh number, even for a name used before, so writes and syncs of a
  // deleted file never mix with those of its successor.
  const int id = int(initial_.size());
  initial_.emplace_back();
  names_[name] = id;
  ops_.push_back(TOp{TKind::Create, id, 0, {}, name, {}});
}

void TCrashRecorder::Deleted(const std::string& path) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!recording_) return;
  const std::string name = InFolder(path);
  if (name.empty()) return;
  // Only the name goes; the contents slot stays, since earlier operations in the log still refer
  // to its number.
  names_.erase(name);
  ops_.push_back(TOp{TKind::Delete, -1, 0, {}, name, {}});
}

void TCrashRecorder::Renamed(const std::string& from, const std::string& to) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!recording_) return;
  const std::string a = InFolder(from), b = InFolder(to);
  if (a.empty() && b.empty()) return;
  if (a.empty() || b.empty()) return;  // moves across folders are outside the model
  auto it = names_.find(a);
  if (it != names_.end()) {
    // The file keeps its number under the new name, so later writes and syncs there still belong
    // to the same contents.
    names_[b] = it->second;
    names_.erase(a);
  }
  ops_.push_back(TOp{TKind::Rename, -1, 0, {}, a, b});
}

void TCrashRecorder::FolderSynced(const std::string& folder) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!recording_) return;
  std::string f = Normalised(folder);
  if (f.empty() || f.back() != '/') f += '/';
  if (f != folder_) return;
  ops_.push_back(TOp{TKind::FolderSync, -1, 0, {}, {}, {}});
}

bool TCrashRecorder::MakeImage(int64_t cut, uint64_t seed, const std::string& targetFolder,
                               TCrashImageStats* stats) const {
  std::lock_guard<std::mutex> guard(lock_);
  cut = std::clamp<int64_t>(cut, 0, int64_t(ops_.size()));
  TRandom random{seed * 0x2545F4914F6CDD1DULL + 1};
  TCrashImageStats counts;

  // The last sync of each file and of the folder before the cut.
  std::vector<int64_t> lastSync(initial_.size(), -1);
  int64_t lastFolderSync = -1;
  for (int64_t i = 0; i < cut; ++i) {
    const TOp& op = ops_[size_t(i)];
    if (op.Kind == TKind::Sync) lastSync[size_t(op.File)] = i;
    if (op.Kind == TKind::FolderSync) lastFolderSync = i;
  }

  std::map<std::string, int> names = initialNames_;
  std::vector<std::vector<uint8_t>> contents = initial_;
  for (size_t f = 0; f < contents.size(); ++f) {
    bool initial = false;
    for (const auto& [name, id] : initialNames_) initial = initial || id == int(f);
    if (!initial) contents[f].clear();
  }
  for (int64_t i = 0; i < cut; ++i) {
    const TOp& op = ops_[size_t(i)];
    switch (op.Kind) {
      case TKind::Sync:
      case TKind::FolderSync:
        break;
      case TKind::Create:
      case TKind::Delete:
      case TKind::Rename: {
        // With a create at 0, a folder sync at 3 and a rename at 4, the create is certain and the
        // rename is drawn. The short circuit means certain operations use up no random number.
        const bool keep = i < lastFolderSync || random.Below(2) == 0;
        if (!keep) {
          ++counts.Lost;
          break;
        }
        if (op.Kind == TKind::Create) {
          names[op.Name] = op.File;
        } else if (op.Kind == TKind::Delete) {
          names.erase(op.Name);
        } else {
          auto it = names.find(op.Name);
          // The old name is absent if the creation that made it was lost; the rename then has
          // nothing to move.
          if (it != names.end()) {
            const int id = it->second;
            names.erase(it);
            names[op.Name2] = id;
          }
        }
        break;
      }
      case TKind::Cut: {
        auto& file = contents[size_t(op.File)];
        if (i < lastSync[size_t(op.File)] || random.Below(2) == 0) {
          file.resize(size_t(op.Offset), 0);
          ++counts.Survived;
        } else {
          ++counts.Lost;
        }
        break;
      }
      case TKind::Write: {
        auto& file = contents[size_t(op.File)];
        const int64_t count = int64_t(op.Data.size());
        // 0 keeps the write whole, 1 loses it and 2 tears it. A write ahead of the file's last
        // sync is always 0.
        const unsigned choice = i < lastSync[size_t(op.File)] ? 0 : random.Below(3);
        if (choice == 0) {
          Put(file, op.Offset, op.Data.data(), count);
          ++counts.Survived;
        } else if (choice == 1) {
          ++counts.Lost;
        } else {
          ++counts.Torn;
          for (int64_t at = op.Offset; at < op.Offset + count;) {
            // Pieces end at sector boundaries of the file, not of the write: 600 bytes at offset
            // 500 split into 500-511, 512-1023 and 1024-1099.
            const int64_t end = std::min(op.Offset + count, (at / kSector + 1) * kSector);
            // A piece that is not kept leaves the older bytes, or zeros where a later piece
            // extends the file.
            if (random.Below(2) == 0) Put(file, at, op.Data.data() + (at - op.Offset), end - at);
            at = end;
          }
        }
        break;
      }
    }
  }

  std::string target = targetFolder;
  if (target.empty()) return false;
  if (target.back() != '/') target += '/';
  if (!DirectoryExists(target) && !CreateDirectory(target)) return false;
  std::vector<TDirEntry> entries;
  ListDirectory(target, entries);
  for (const auto& e : entries)
    if (!e.IsDirectory) ::remove((target + e.Name).c_str());
  // Only files that still have a name are written, so contents whose creation was lost or whose
  // deletion survived are dropped here.
  for (const auto& [name, id] : names)
    if (!WriteWhole(target + name, contents[size_t(id)])) return false;
  if (stats) *stats = counts;
  return true;
}

}  // namespace platform
