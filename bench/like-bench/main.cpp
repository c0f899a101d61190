// LIKE throughput: a '%word%' filter over generated memo texts, reported as MB/s of text matched,
// next to a plain memmem scan of the same bytes.
//
//   like-bench [--quick] [--texts N] [--size BYTES]
//
// Lines printed: the texts and bytes, then one line per method with its time, MB/s and the
// number of texts that contain the word (every method must find the same number; those without
// regard to case also find the upper-case WORD). The last method runs the filter over a stored
// table (a temporary folder, removed afterwards) whose memo field holds the texts, so it includes
// reading every BLOB value.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <stdlib.h>

#include <filesystem>

#include "engine/storage/ETblFileManage.h"
#include "engine/tables/ETblCollation.h"
#include "engine/tables/ETblDataManager.h"
#include "engine/tables/ETblLike.h"
#include "engine/tables/ETblSearch.h"
#include "engine/tables/ETblSearchTable.h"
#include "engine/tables/ETblTableFormat.h"

namespace {

// An in-memory table of one memo field for the filter path.
class MemoTable : public TSearchSchema, public TSearchScanSource {
 public:
  explicit MemoTable(const std::vector<std::string>& texts) : texts_(texts) {}
  bool FindField(std::string_view name, TSearchField& field) const override {
    if (name != "text") return false;
    field.Number = 0;
    field.Type = tblformat::ftMemo;
    field.Name = "text";
    return true;
  }
  int32_t RecordCount() const override { return int32_t(texts_.size()); }
  const TSearchRecord& RecordAt(int32_t position) override {
    record_.text = &texts_[size_t(position)];
    return record_;
  }

 private:
  struct Record : TSearchRecord {
    const std::string* text = nullptr;
    bool GetValue(const TSearchField&, TSearchValue& value) const override {
      value.Text = *text;
      return true;
    }
  };
  const std::vector<std::string>& texts_;
  Record record_;
};

std::vector<std::string> MakeTexts(int count, int size, unsigned seed) {
  static const char* const kWords[] = {"press", "code", "cheat", "level", "unlock", "warp", "secret",
                                       "health", "ammo", "enter", "menu", "boss", "worm", "blade",
                                       "wo", "w", "wor", "start", "select", "invincible"};
  std::mt19937 rng(seed);
  std::vector<std::string> texts;
  texts.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    std::string t;
    const int target = size / 2 + int(rng() % unsigned(size));
    while (int(t.size()) < target) {
      t += kWords[rng() % (sizeof kWords / sizeof kWords[0])];
      t += rng() % 12 == 0 ? ".\r\n" : " ";
    }
    if (rng() % 10 == 0) t.insert(rng() % t.size(), rng() % 2 ? " word " : " WORD ");
    texts.push_back(std::move(t));
  }
  return texts;
}

template <typename F>
double Seconds(int repeat, F&& body) {
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < repeat; ++r) body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Report(const char* method, double seconds, double bytes, int repeat, long found) {
  std::printf("%-34s %8.3f s  %9.1f MB/s  %ld texts\n", method, seconds, bytes * repeat / seconds / 1e6, found);
}

}  // namespace

int main(int argc, char** argv) {
  int count = 20000, size = 2000, repeat = 3;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--quick")) {
      count = 2000;
      size = 1000;
      repeat = 1;
    } else if (!std::strcmp(argv[i], "--texts") && i + 1 < argc) {
      count = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--size") && i + 1 < argc) {
      size = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: like-bench [--quick] [--texts N] [--size BYTES]\n");
      return 2;
    }
  }
  const std::vector<std::string> texts = MakeTexts(count, size, 2007);
  double bytes = 0;
  for (const std::string& t : texts) bytes += double(t.size());
  std::printf("%d memo texts, %.1f MB, %d repetition(s)\n", count, bytes / 1e6, repeat);

  long memmemFound = 0, likeFound = 0, likeNoCaseFound = 0, filterFound = 0;
  const double tMemmem = Seconds(repeat, [&] {
    memmemFound = 0;
    for (const std::string& t : texts) memmemFound += memmem(t.data(), t.size(), "word", 4) != nullptr;
  });
  Report("memmem \"word\"", tMemmem, bytes, repeat, memmemFound);

  const double tLike = Seconds(repeat, [&] {
    likeFound = 0;
    for (const std::string& t : texts) likeFound += LikeMatch(t, "%word%", false);
  });
  Report("LikeMatch '%word%'", tLike, bytes, repeat, likeFound);

  const double tLikeNoCase = Seconds(repeat, [&] {
    likeNoCaseFound = 0;
    for (const std::string& t : texts) likeNoCaseFound += LikeMatch(t, "%word%", true);
  });
  Report("LikeMatch '%word%' without case", tLikeNoCase, bytes, repeat, likeNoCaseFound);

  // UPPER(text) LIKE '%WORD%' as SQL evaluates it: reading the text as its upper-case form, and
  // the way it would go through an upper-case copy of every text.
  long upperFound = 0, upperCopyFound = 0;
  const double tUpperCopy = Seconds(repeat, [&] {
    upperCopyFound = 0;
    for (const std::string& t : texts) upperCopyFound += LikeMatch(collation::Upper(t), "%WORD%", false);
  });
  Report("upper copy, LikeMatch '%WORD%'", tUpperCopy, bytes, repeat, upperCopyFound);
  const double tUpper = Seconds(repeat, [&] {
    upperFound = 0;
    for (const std::string& t : texts) upperFound += LikeMatchUpper(t, "%WORD%");
  });
  Report("LikeMatchUpper '%WORD%'", tUpper, bytes, repeat, upperFound);

  MemoTable table(texts);
  TSearchParser parser(table);
  parser.Parse("text like '%word%'");
  TSearchBits bits;
  const double tFilter = Seconds(repeat, [&] {
    parser.Evaluate(table, bits);
    filterFound = long(std::count(bits.begin(), bits.end(), uint8_t(1)));
  });
  Report("filter text like '%word%'", tFilter, bytes, repeat, filterFound);

  // The same filter over a stored table with a memo field.
  long tableFound = 0;
  std::string tmpl = (std::filesystem::temp_directory_path() / "like_bench_XXXXXX").string();
  std::vector<char> dir(tmpl.begin(), tmpl.end());
  dir.push_back(0);
  if (!mkdtemp(dir.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string folder = std::string(dir.data()) + "/";
  try {
    bool readOnly = false;
    TAbstractPlainFileSystem* store = TPFSManager::Instance().GetPFSHandle(folder, "", false, readOnly, pfsDisk);
    TEasyDataManager dm(store, "memos");
    dm.CreateTable({{"text", tblformat::ftMemo, 0, false}}, {}, {});
    if (dm.OpenTable({}) != 0) throw std::runtime_error("cannot open the table");
    std::vector<uint8_t> rec(size_t(dm.RecordSize()));
    for (const std::string& t : texts) {
      dm.InitRecordBuffer(rec.data());
      dm.SetFieldNull(rec.data(), 0, t.empty());
      dm.aaAddBLOBRecord();
      dm.AppendRecord(rec.data());
      dm.WriteBLOBValue(t, 0, dm.RecordCount() - 1);
    }
    dm.FlushBuffers();
    TSearchTableSource source(dm);
    TSearchParser tableParser(source);
    tableParser.Parse("text like '%word%'");
    const double tTable = Seconds(repeat, [&] {
      tableParser.Evaluate(source, bits);
      tableFound = long(std::count(bits.begin(), bits.end(), uint8_t(1)));
    });
    Report("stored table text like '%word%'", tTable, bytes, repeat, tableFound);
    dm.CloseTable();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "stored table: %s\n", e.what());
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 1;
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);

  if (tableFound != memmemFound || likeFound != memmemFound || filterFound != memmemFound || likeNoCaseFound < likeFound ||
      upperFound != likeNoCaseFound || upperCopyFound != likeNoCaseFound) {
    std::fprintf(stderr, "methods disagree\n");
    return 1;
  }
  return 0;
}
