// Random operations against an in-memory model: the container must read back what the model
// holds, keep its maps consistent after every step and survive reopening at any point.
#include <cctype>
#include <map>
#include <random>

#include "engine/storage/container_fixture.h"

using namespace container_test;

namespace {

// Runs one container and an in-memory map side by side through a seeded sequence of random
// operations. Each step draws an operation, derives the expected result from the map and the list
// of open handles, compares it with what the container returns and only then updates the model.
// Steps that find no file or handle to act on are skipped. Handles name their file by its
// upper-case key, so several can share one file, each with its own position.
struct ModelFile {
  std::string name;  // as last created or renamed
  Bytes content;
};

// The key stays valid while the handle is listed, because create, delete and rename are expected
// to be refused on an open file.
struct ModelHandle {
  int32_t handle;
  std::string key;
  int64_t position;
};

// The model's key of a path: upper case, without a leading separator.
std::string Upper(std::string s) {
  // toupper is undefined for negative values, hence the cast to unsigned char.
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (!s.empty() && s[0] == '\\') s.erase(0, 1);
  return s;
}

struct Config {
  int32_t pageSize, extent;
  const char* password;
  int steps;
  uint32_t seed;
  int64_t pageCacheBytes = -1;  // -1: the default page cache
};

class ContainerModelTest : public ::testing::TestWithParam<Config> {};

TEST_P(ContainerModelTest, RandomOperationsMatchTheModel) {
  const Config cfg = GetParam();
  TempFolder dir;
  const std::string path = dir.File("model.edb");
  // The seed fixes the sequence, so a failing configuration can be run again. pick needs n above
  // zero because it divides by n.
  std::mt19937 rng(cfg.seed);
  auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
  // The small pool makes names collide often, which exercises replacing, refused renames and
  // reused entries.
  const std::vector<std::string> pool = {"a", "B", "c.dat", "d.idx", "e", "F.bdf", "sub\\g", "\\sub\\h"};
  auto randomName = [&]() {
    std::string n = pool[size_t(pick(int(pool.size())))];
    if (pick(4) == 0) n = Upper(n);  // names compare without regard to case
    return n;
  };

  // The cache size is set on the container object, so every newly created or opened one has to
  // pass through here. Zero counts as a setting; only a negative value keeps the default.
  auto withCache = [&](std::unique_ptr<TESingleFileSystem> f) {
    if (cfg.pageCacheBytes >= 0) f->PageFile().SetPageCacheBytes(size_t(cfg.pageCacheBytes));
    return f;
  };
  auto fs = withCache(CreateContainer(path, cfg.pageSize, cfg.extent, cfg.password));
  // The folder must exist before the pool's two names below it can be created; the model does not
  // track it.
  ASSERT_TRUE(fs->CreateDir("sub"));
  std::map<std::string, ModelFile> files;
  std::vector<ModelHandle> handles;
  auto openCount = [&](const std::string& key) {
    return std::count_if(handles.begin(), handles.end(), [&](const ModelHandle& h) { return h.key == key; });
  };
  // A fatal assertion only leaves this lambda, so callers wrap it in ASSERT_NO_FATAL_FAILURE. The
  // sizes are compared first because std::mismatch walks the model's bytes for the full length of
  // got.
  auto verifyAll = [&]() {
    for (const auto& [key, f] : files) {
      bool ok = false;
      const Bytes got = GetFile(*fs, f.name, &ok);
      ASSERT_TRUE(ok) << f.name;
      ASSERT_EQ(f.content.size(), got.size()) << f.name;
      const auto diff = std::mismatch(got.begin(), got.end(), f.content.begin());
      ASSERT_TRUE(diff.first == got.end()) << f.name << " differs at " << (diff.first - got.begin());
    }
  };

  for (int step = 0; step < cfg.steps; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    // The width of each range is the weight of its operation: writes take 25 of 100 draws,
    // reopening 4.
    const int op = pick(100);
    if (op < 10) {  // create
      const std::string name = randomName(), key = Upper(name);
      const int32_t r = fs->FileCreate(name);
      if (openCount(key) > 0) {
        ASSERT_EQ(-16, r);
      } else {
        ASSERT_GE(r, 0);
        // Creating over a closed file empties it and takes the new spelling of the name.
        files[key] = ModelFile{name, {}};
      }
    } else if (op < 20) {  // open
      if (files.empty() || handles.size() >= 4) continue;
      auto it = std::next(files.begin(), pick(int(files.size())));
      const int32_t h = fs->FileOpen(it->second.name, kESFSModeReadWrite);
      ASSERT_GE(h, 0);
      handles.push_back({h, it->first, 0});
    } else if (op < 45) {  // write
      if (handles.empty()) continue;
      ModelHandle& h = handles[size_t(pick(int(handles.size())))];
      Bytes& content = files[h.key].content;
      const Bytes data = Pattern(size_t(pick(3 * cfg.pageSize)), rng());
      ASSERT_EQ(int32_t(data.size()), fs->FileWrite(h.handle, data.data(), int32_t(data.size())));
      // An empty write past the end must not lengthen the file.
      if (!data.empty()) {
        // The position may lie past the end, and resize fills the gap with zeros. With 100 bytes,
        // position 600 and 50 new bytes, the size becomes 650 and bytes 100 to 599 must read as
        // zero.
        if (content.size() < size_t(h.position) + data.size()) content.resize(size_t(h.position) + data.size());
        std::copy(data.begin(), data.end(), content.begin() + long(h.position));
        h.position += int64_t(data.size());
      }
    } else if (op < 55) {  // seek
      if (handles.empty()) continue;
      ModelHandle& h = handles[size_t(pick(int(handles.size())))];
      const int64_t size = int64_t(files[h.key].content.size());
      const int origin = pick(3);
      const int64_t offset = int64_t(pick(2 * cfg.pageSize)) - (origin == 0 ? 0 : cfg.pageSize);
      const int64_t base = origin == 0 ? 0 : origin == 1 ? h.position : size;
      // A target before the start is refused and leaves the position alone: from position 100, an
      // offset of -544 gives -444, so -1 is expected.
      const int64_t expect = base + offset < 0 ? -1 : base + offset;
      ASSERT_EQ(expect, fs->FileSeek(h.handle, origin, offset));
      if (expect >= 0) h.position = expect;
    } else if (op < 65) {  // set size
      if (handles.empty()) continue;
      ModelHandle& h = handles[size_t(pick(int(handles.size())))];
      const int64_t size = pick(3) == 0 ? 0 : pick(6 * cfg.pageSize);
      ASSERT_EQ(size, fs->FileSetSize(h.handle, size));
      files[h.key].content.resize(size_t(size));
      // Only this handle moves to the new end; others on the same file may now stand past it.
      h.position = size;
    } else if (op < 75) {  // read
      if (handles.empty()) continue;
      ModelHandle& h = handles[size_t(pick(int(handles.size())))];
      const Bytes& content = files[h.key].content;
      const int32_t want = pick(2 * cfg.pageSize);
      Bytes got(size_t(want) + 1);
      const int32_t n = fs->FileRead(h.handle, got.data(), want);
      // Past the end the difference is negative and is raised to 0: size 100 and position 600 give
      // -500, so nothing is read.
      const int64_t expect = std::max<int64_t>(0, std::min<int64_t>(want, int64_t(content.size()) - h.position));
      ASSERT_EQ(expect, n);
      ASSERT_TRUE(std::equal(got.begin(), got.begin() + n, content.begin() + long(std::min<int64_t>(h.position, int64_t(content.size())))));
      h.position += n;
    } else if (op < 82) {  // close
      if (handles.empty()) continue;
      const size_t i = size_t(pick(int(handles.size())));
      fs->FileClose(handles[i].handle);
      handles.erase(handles.begin() + long(i));
    } else if (op < 89) {  // rename
      const std::string from = randomName(), to = randomName();
      const std::string fk = Upper(from), tk = Upper(to);
      // An open target needs no test of its own, since any other existing target already refuses
      // the rename.
      const bool expect = files.count(fk) && openCount(fk) == 0 && (fk == tk || !files.count(tk));
      ASSERT_EQ(expect, fs->FileRename(from, to)) << from << " -> " << to;
      if (expect) {
        ModelFile f = files[fk];
        // Erasing before inserting matters when only the case changes: both keys are then equal,
        // and the reverse order would drop the file.
        files.erase(fk);
        f.name = to;
        files[tk] = f;
      }
    } else if (op < 96) {  // delete
      const std::string name = randomName(), key = Upper(name);
      const bool expect = files.count(key) && openCount(key) == 0;
      ASSERT_EQ(expect, fs->FileDelete(name));
      if (expect) files.erase(key);
    } else {  // reopen
      for (const ModelHandle& h : handles) fs->FileClose(h.handle);
      handles.clear();
      // The old container must be gone before the same path is opened; assigning directly would
      // construct the new one first.
      fs.reset();
      fs = withCache(OpenContainer(path, cfg.password));
      ASSERT_NO_FATAL_FAILURE(verifyAll());
    }
    const TESFSCheckReport report = CheckContainer(*fs);
    ASSERT_TRUE(report.Sound()) << Problems(report);
  }
  for (const ModelHandle& h : handles) fs->FileClose(h.handle);
  handles.clear();
  fs.reset();
  fs = withCache(OpenContainer(path, cfg.password));
  ASSERT_NO_FATAL_FAILURE(verifyAll());
  const TESFSCheckReport report = CheckContainer(*fs);
  EXPECT_TRUE(report.Sound()) << Problems(report);
}

// Each configuration carries its own seed, so adding one leaves the sequences of the others
// unchanged.
INSTANTIATE_TEST_SUITE_P(Geometries, ContainerModelTest,
                         ::testing::Values(Config{544, 2, "", 2500, 11}, Config{4096, 8, "model", 1500, 12},
                                           Config{1024, 1, "", 1500, 13},
                                           // a page cache of three pages recycles on nearly every
                                           // read; none at all reads every page from the stream
                                           Config{4096, 8, "model", 1500, 14, 3 * 4096},
                                           Config{544, 2, "", 1500, 15, 0}));

}  // namespace
