// Table copy operations and tables in memory: ImportTable keeps identifiers unique whatever order
// the records come in, RestructureTable keeps records, indexes, required flags and field types
// (and leaves the table whole when it fails part-way), a table of the memory location lives as
// long as its database is connected, and an in-memory dataset writes its table back when it
// leaves memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <unistd.h>

#include "engine/EasyDatabase.h"
#include "engine/ZovuDevir.h"
#include "engine/platform/PlatformFaults.h"

namespace {

namespace fs = std::filesystem;

// Runs op and hands back the text of the exception it throws. An empty result stands for success,
// which the restructure loop further down relies on to know when to stop. Exceptions not derived
// from std::exception pass through and fail the test.
std::string ErrorText(const std::function<void()>& op) {
  try {
    op();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

// The explicit length is needed because the second byte is zero: built from the literal alone, the
// string would end after one byte. Comparing it later therefore shows whether a copy kept zero
// bytes and bytes above 127.
const std::string kCode = std::string("\x01\x00\x02\xFF", 4);

// A read-only dataset over rows held in the test, with any field types (the stored tables have
// no field type that an import must skip).
class RowsDataSet : public TDataSet {
 public:
  // Each row must hold its values in the order of defs, one per field, since FetchAt hands a row
  // over as it stands.
  RowsDataSet(std::vector<TFieldDef> defs, std::vector<std::vector<TVariant>> rows)
      : defs_(std::move(defs)), rows_(std::move(rows)) {}
  // Close has to run here. Once the base destructor starts, virtual calls no longer reach this
  // class, so InternalClose could not be called from there.
  ~RowsDataSet() override { Close(); }

 protected:
  void InternalOpen() override {
    // Cleared first, so that opening a second time does not add the same definitions again.
    FieldDefs().Clear();
    for (const auto& d : defs_) FieldDefs().Add(d.Name, d.DataType, d.Size, d.Required);
    open_ = true;
  }
  void InternalClose() override { open_ = false; }
  bool IsCursorOpen() const override { return open_; }
  // The cursor has two resting places outside the rows: -1 before the first and rows_.size() after
  // the last. First and Last only go there; the GetRecord call that follows steps onto a row.
  void InternalFirst() override { cursor_ = -1; }
  void InternalLast() override { cursor_ = static_cast<int>(rows_.size()); }
  // Steps the cursor and fills the buffer. With two rows, gmNext from -1 gives rows 0 and 1, then
  // grEOF with the cursor still on 1; after InternalLast the cursor is 2 and gmPrior gives row 1.
  // With no rows, gmNext meets -1 >= -1 and reports grEOF at once. The remaining mode rereads the
  // current row and is an error when the cursor is on none.
  TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode, bool) override {
    const int n = static_cast<int>(rows_.size());
    if (mode == gmNext) {
      if (cursor_ >= n - 1) return grEOF;
      ++cursor_;
    } else if (mode == gmPrior) {
      if (cursor_ <= 0) return grBOF;
      --cursor_;
    } else if (cursor_ < 0 || cursor_ >= n) {
      return grError;
    }
    FetchAt(cursor_, buffer);
    return grOK;
  }
  // Reads a row by index without moving cursor_. Bookmarks count from 1 and RecordPosition from 0,
  // so index 0 has bookmark 1; the two methods that take a position back from a bookmark subtract
  // that 1 again.
  bool FetchAt(int index, TRecordBuffer& buffer) override {
    if (index < 0 || index >= static_cast<int>(rows_.size())) return false;
    buffer.Values = rows_[static_cast<size_t>(index)];
    buffer.Bookmark = index + 1;
    buffer.HasBookmark = true;
    buffer.RecordPosition = index;
    return true;
  }
  void InternalPost() override { throw EEngineError("read only"); }
  void InternalDelete() override { throw EEngineError("read only"); }
  // Without a bookmark the cursor goes to -1, before the first row.
  void InternalGotoBookmark(const TBookmark& b) override { cursor_ = b ? static_cast<int>(*b) - 1 : -1; }
  void InternalSetToRecord(const TRecordBuffer& b) override { cursor_ = static_cast<int>(b.Bookmark) - 1; }
  int GetRecordCount() override { return static_cast<int>(rows_.size()); }
  int GetRecNo() override { return cursor_ + 1; }
  // The inverse of GetRecNo: record number 1 is cursor 0. The value is not checked here; GetRecord
  // and FetchAt do the range checks.
  void DoSetRecNo(int value) override { cursor_ = value - 1; }
  bool GetCanModify() override { return false; }

 private:
  std::vector<TFieldDef> defs_;
  std::vector<std::vector<TVariant>> rows_;
  bool open_ = false;
  int cursor_ = -1;
};

// Gives each test a new folder that also serves as the database name, so datasets reach the
// database through dir_ and a test can look at the files a table operation leaves there.
class RestructureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this array, so it must be writable and not a pointer to a
    // literal.
    char tmpl[] = "/tmp/quill_restructXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    db_.SetDatabaseName(dir_);
    db_.Open();
  }
  void TearDown() override {
    // Faults are disarmed before anything else, so that a plan still in force cannot make closing
    // the database fail. The folder goes last, once the database no longer uses it.
    platform::TFaults::Disarm();
    db_.Close();
    fs::remove_all(dir_);
  }

  void Use(TZovuDevir& t, const std::string& table) {
    t.SetDatabaseName(dir_);
    t.SetTableName(table);
  }

  // items: id (identifier), name (required, unique index), qty (text, indexed), old, code (bytes),
  // note (memo); one row per name, qty "10", "20", ...
  void CreateItems(const std::vector<std::string>& names) {
    // The names must be distinct and present, as the name field is required and has a unique
    // index. No identifier is set, so the records get 1, 2, 3 in the order of names. Quantities
    // are stored as text that reads as a number, which lets a test retype the field to Integer.
    TZovuDevir t;
    Use(t, "items");
    t.FieldDefs().Add("id", ftAutoInc);
    t.FieldDefs().Add("name", ftString, 20, true);
    t.FieldDefs().Add("qty", ftString, 10);
    t.FieldDefs().Add("old", ftInteger);
    t.FieldDefs().Add("code", ftBytes, 4);
    t.FieldDefs().Add("note", ftMemo);
    t.IndexDefs().Add("byName", "name", ixUnique);
    t.IndexDefs().Add("byQty", "qty", 0);
    t.CreateTable();
    t.Open();
    for (size_t i = 0; i < names.size(); ++i) {
      t.Append();
      t.FieldByName("name")->SetAsString(names[i]);
      t.FieldByName("qty")->SetAsString(std::to_string(10 * (i + 1)));
      t.FieldByName("old")->SetAsInteger(7);
      t.FieldByName("code")->SetValue(kCode);
      t.FieldByName("note")->SetAsString("note of " + names[i]);
      t.Post();
    }
    t.Close();
  }

  // The rows of a table as "id:name:qty:note", in identifier order.
  std::vector<std::string> Rows(const std::string& table) {
    TZovuDevir t;
    Use(t, table);
    t.Open();
    std::vector<std::string> rows;
    for (t.First(); !t.Eof(); t.Next())
      rows.push_back(t.FieldByName("id")->AsString() + ":" + t.FieldByName("name")->AsString() + ":" +
                     t.FieldByName("qty")->AsString() + ":" + t.FieldByName("note")->AsString());
    // The comparison is by text, so "10:" comes before "2:". Lists written out in the tests stay
    // below ten rows; the test with twelve compares two results that were both sorted here.
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  // Files in the folder that do not belong to the table.
  std::vector<std::string> StrayFiles(const std::string& table) {
    std::vector<std::string> stray;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().stem() != table) stray.push_back(e.path().filename().string());
    return stray;
  }

  // Drop "old", retype qty to Integer, add "extra": the restructure definitions of an open table.
  static void AlterItems(TZovuDevir& t) {
    // The new list is built apart and assigned at the end, because now refers to the very list
    // being replaced. The table must be open when this runs; callers then close it and call
    // RestructureTable, which uses the definitions set here.
    TFieldDefs next;
    const TFieldDefs& now = t.RestructureFieldDefs();
    for (int i = 0; i < now.Count(); ++i) {
      TFieldDef d = now[i];
      if (d.Name == "old") continue;
      if (d.Name == "qty") {
        d.DataType = ftInteger;
        // The text length 10 would otherwise be carried over to the Integer field.
        d.Size = 0;
      }
      next.Add(d.Name, d.DataType, d.Size, d.Required);
    }
    next.Add("extra", ftString, 8);
    t.RestructureFieldDefs() = next;
  }

  std::string dir_;
  TEasyDatabase db_;
};

TEST_F(RestructureTest, ImportOutOfOrderKeepsIdentifiersAndLaterAppendsGetNewOnes) {
  CreateItems({"c", "a", "b"});  // identifiers 1, 2, 3; in name order 2, 3, 1
  TZovuDevir source;
  Use(source, "items");
  // Reading through the name index delivers a, b, c, which is identifiers 2, 3, 1. The record with
  // the lowest identifier thus arrives last.
  source.SetIndexName("byName");
  source.Open();
  TDataSource ds(&source);
  TZovuDevir copy;
  Use(copy, "copy");
  std::vector<int> progress;
  copy.OnProgress = [&](TEasyDataset&, TaaProgressPhase phase, int percent) {
    EXPECT_EQ(aappImport, phase);
    progress.push_back(percent);
  };
  std::string message;
  TIndexDefs indexes = source.IndexDefs();
  EXPECT_TRUE(copy.ImportTable(&ds, &indexes, message)) << message;
  EXPECT_EQ("", message);
  // This must stop the test, since back() on an empty vector is undefined.
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(100, progress.back());
  source.Close();

  copy.Open();
  EXPECT_GE(copy.IndexDefs().IndexOf("byName"), 0);
  // The sequence follows the highest identifier and not the last one imported. Going on from 1
  // would give the next record 2, which a already has.
  EXPECT_EQ(3, copy.LastAutoInc());
  copy.Append();
  copy.FieldByName("name")->SetAsString("d");
  copy.Post();
  EXPECT_EQ(4, copy.FieldByName("id")->AsInteger());
  copy.Close();
  // The appended record has no quantity or note, and both read as empty text: "4:d::".
  EXPECT_EQ((std::vector<std::string>{"1:c:10:note of c", "2:a:20:note of a", "3:b:30:note of b", "4:d::"}),
            Rows("copy"));
  // The unique index came along.
  copy.Open();
  copy.Append();
  copy.FieldByName("name")->SetAsString("a");
  EXPECT_NE(std::string::npos, ErrorText([&] { copy.Post(); }).find("key violation"));
  // Drops the append that the refused Post left pending.
  copy.Cancel();
  copy.Close();

  // A busy or open table is refused.
  TZovuDevir holder;
  Use(holder, "copy");
  holder.Open();
  source.Open();
  // Here copy itself is closed, but holder has the same table open. The next call goes through
  // holder and gets the other message, because that dataset is itself open. The source is open in
  // both cases, so it is not the cause.
  EXPECT_EQ("TEasyDataSet.InternalImportTable - Table is busy, table copy",
            ErrorText([&] { copy.ImportTable(&ds, nullptr, message); }));
  EXPECT_EQ("Error in TEasyDataset.InternalImportTable - table is opened.",
            ErrorText([&] { holder.ImportTable(&ds, nullptr, message); }));
}

TEST_F(RestructureTest, ImportSkipsWhatItCannotTakeAndCopiesTheRest) {
  // The literal is split before "BM" because B is a hex digit and would otherwise be read as part
  // of the last \x escape. The length 10 counts eight bytes plus the two letters and keeps the
  // zero bytes.
  const std::string picture = std::string("\x01\x00\x00\x01\x00\x00\x00\x00" "BM", 10) + "pixels";
  // The first row fills all the fields and the second leaves three of them null, so the import
  // meets both. The identifiers come as 9 and then 4, again with the highest not last.
  RowsDataSet source({{"nr", ftAutoInc}, {"name", ftString, 12}, {"raw", ftVarBytes, 8}, {"price", ftBCD},
                      {"pic", ftBlob}},
                     {{TVariant(int64_t(9)), TVariant("nine"), TVariant("xx"), TVariant(1.5), TVariant(picture)},
                      {TVariant(int64_t(4)), TVariant("four"), TVariant::Null(), TVariant::Null(), TVariant::Null()}});
  source.Open();
  TDataSource ds(&source);
  TIndexDefs indexes;
  indexes.Add("byRaw", "name;raw", 0);
  indexes.Add("byName", "name", ixUnique);
  TZovuDevir copy;
  Use(copy, "copy");
  std::string message;
  // False does not mean that nothing was copied: the table exists afterwards with the fields and
  // indexes that could be taken, and message lists the rest. The index byRaw is skipped although
  // its other field, name, was imported.
  EXPECT_FALSE(copy.ImportTable(&ds, &indexes, message));
  EXPECT_EQ("Field type not supported! FieldName = raw. Field skipped.\r\n"
            "Index contains skipped field! IndexName = byRaw. Index skipped.\r\n",
            message);
  copy.Open();
  EXPECT_EQ(nullptr, copy.FindField("raw"));
  EXPECT_LT(copy.IndexDefs().IndexOf("byRaw"), 0);
  EXPECT_GE(copy.IndexDefs().IndexOf("byName"), 0);
  // A BCD field arrives as Float; the value 1.5 is checked below.
  EXPECT_EQ(ftFloat, copy.FieldByName("price")->DataType());
  EXPECT_EQ(ftGraphic, copy.FieldByName("pic")->DataType());  // a picture in the first record
  copy.SetIndexName("byName");
  copy.First();
  EXPECT_EQ("four", copy.FieldByName("name")->AsString());
  EXPECT_EQ(4, copy.FieldByName("nr")->AsInteger());
  copy.Next();
  EXPECT_EQ(9, copy.FieldByName("nr")->AsInteger());
  EXPECT_DOUBLE_EQ(1.5, copy.FieldByName("price")->AsFloat());
  EXPECT_EQ(picture, copy.FieldByName("pic")->AsString());
  // Still 9, although the record imported last has identifier 4.
  EXPECT_EQ(9, copy.LastAutoInc());

  RowsDataSet nothing({{"raw", ftVarBytes, 8}}, {});
  TDataSource none(&nothing);
  TZovuDevir empty;
  Use(empty, "empty");
  // With its only field skipped there is nothing to create, so the import throws instead of
  // returning false. The message is filled in all the same, which is why it can be checked after
  // the exception.
  EXPECT_EQ("Cannot create table without fields", ErrorText([&] { empty.ImportTable(&none, nullptr, message); }));
  EXPECT_NE(std::string::npos, message.find("All fields in table were skipped, so table is also skipped."));
  EXPECT_EQ("Error in TEasyDataset.ImportTable - dataSource 0 pointer.",
            ErrorText([&] { empty.ImportTable(nullptr, nullptr, message); }));
}

TEST_F(RestructureTest, LastAutoIncNeverGoesBelowAnIdentifierInUse) {
  CreateItems({"a", "b", "c"});
  TZovuDevir t;
  Use(t, "items");
  t.Open();
  // The number is the last identifier used, not the next one. Setting 1 while 3 is in use leaves
  // 3; setting 40 is accepted, and the next record gets 41.
  t.SetLastAutoInc(1);
  EXPECT_EQ(3, t.LastAutoInc());
  t.SetLastAutoInc(40);
  t.Append();
  t.FieldByName("name")->SetAsString("d");
  t.Post();
  EXPECT_EQ(41, t.FieldByName("id")->AsInteger());
}

TEST_F(RestructureTest, AddDropRetypeKeepsRecordsIndexesRequiredFlagsAndBytes) {
  CreateItems({"a", "b", "c"});
  TZovuDevir t;
  Use(t, "items");
  t.Open();
  AlterItems(t);
  t.Close();
  // Starts at a value that is no percentage, so the check for 100 also fails if no progress is
  // reported.
  int last = -1;
  t.OnProgress = [&](TEasyDataset&, TaaProgressPhase phase, int percent) {
    EXPECT_EQ(aappRestructure, phase);
    last = percent;
  };
  t.RestructureTable(false, "", clNone, 512);
  EXPECT_EQ(100, last);
  EXPECT_EQ(std::vector<std::string>{}, StrayFiles("items"));

  t.Open();
  std::vector<std::string> layout;
  for (int i = 0; i < t.FieldDefs().Count(); ++i) {
    const TFieldDef& d = t.FieldDefs()[i];
    layout.push_back(d.Name + "/" + FieldTypeName(d.DataType) + "/" + std::to_string(d.Size) + (d.Required ? "/req" : ""));
  }
  // The fields keep their order, with the new one after them and the identifier at the end,
  // although CreateItems defines it first. Code that addresses fields by position must not expect
  // the order of creation.
  EXPECT_EQ((std::vector<std::string>{"name/String/20/req", "qty/Integer/0", "code/Bytes/4", "note/Memo/0",
                                      "extra/String/8", "id/AutoInc/0"}),
            layout);
  EXPECT_GE(t.IndexDefs().IndexOf("byName"), 0);
  EXPECT_GE(t.IndexDefs().IndexOf("byQty"), 0);
  // An index that kept its name but lost its unique option would pass the two checks above.
  EXPECT_TRUE(t.IndexDefs()[t.IndexDefs().IndexOf("byName")].Options & ixUnique);

  // Walking by the retyped field shows that its index works on the restructured table; the rows
  // below are compared as read, without sorting.
  t.SetIndexName("byQty");
  std::vector<std::string> rows;
  for (t.First(); !t.Eof(); t.Next()) {
    EXPECT_EQ(kCode, t.FieldByName("code")->AsString());
    EXPECT_TRUE(t.FieldByName("extra")->IsNull());
    rows.push_back(t.FieldByName("id")->AsString() + ":" + t.FieldByName("name")->AsString() + ":" +
                   std::to_string(t.FieldByName("qty")->AsInteger()) + ":" + t.FieldByName("note")->AsString());
  }
  EXPECT_EQ((std::vector<std::string>{"1:a:10:note of a", "2:b:20:note of b", "3:c:30:note of c"}), rows);

  // Required, unique and the identifier sequence are as before.
  t.Append();
  // The three posts work on one and the same append: the first fails for lack of a name, the
  // second because b is taken, and the third succeeds with d. The record gets identifier 4, so the
  // refused posts used up none.
  EXPECT_EQ("Field 'name' must have a value", ErrorText([&] { t.Post(); }));
  t.FieldByName("name")->SetAsString("b");
  EXPECT_NE(std::string::npos, ErrorText([&] { t.Post(); }).find("Unique index name = \"byName\""));
  t.FieldByName("name")->SetAsString("d");
  t.Post();
  EXPECT_EQ(4, t.FieldByName("id")->AsInteger());
  t.SetIndexName("");
  t.Close();

  // An index over a dropped field goes with it.
  t.Open();
  TFieldDefs withoutQty;
  for (int i = 0; i < t.RestructureFieldDefs().Count(); ++i) {
    const TFieldDef& d = t.RestructureFieldDefs()[i];
    if (d.Name != "qty") withoutQty.Add(d.Name, d.DataType, d.Size, d.Required);
  }
  t.RestructureFieldDefs() = withoutQty;
  t.Close();
  t.RestructureTable(false, "", clNone, 512);
  t.Open();
  EXPECT_LT(t.IndexDefs().IndexOf("byQty"), 0);
  EXPECT_GE(t.IndexDefs().IndexOf("byName"), 0);
  EXPECT_EQ(4, t.RecordCount());
}

TEST_F(RestructureTest, FailurePartWayLeavesTheTableWholeUnderItsName) {
  std::vector<std::string> names;
  // Names such as "item100" cannot be read as integers, which the first failure below depends on.
  for (int i = 0; i < 12; ++i) names.push_back("item" + std::to_string(100 + i));
  CreateItems(names);
  const std::vector<std::string> before = Rows("items");

  // Checks the state a failed restructure must leave. The field types need their own check because
  // Rows would show a quantity of 10 alike as text or Integer, and it does not show the field old
  // at all.
  auto unchanged = [&](const std::string& when) {
    EXPECT_EQ(before, Rows("items")) << when;
    EXPECT_EQ(std::vector<std::string>{}, StrayFiles("items")) << when;
    TZovuDevir check;
    Use(check, "items");
    check.Open();
    EXPECT_EQ(ftString, check.FieldByName("qty")->DataType()) << when;
    EXPECT_NE(nullptr, check.FindField("old")) << when;
  };

  // A value that does not convert to the new type stops the copy after some records.
  TZovuDevir t;
  Use(t, "items");
  t.Open();
  TFieldDefs bad = t.RestructureFieldDefs();
  bad[bad.IndexOf("name")].DataType = ftInteger;
  bad[bad.IndexOf("name")].Size = 0;
  t.RestructureFieldDefs() = bad;
  t.Close();
  EXPECT_NE(std::string::npos,
            ErrorText([&] { t.RestructureTable(false, "", clNone, 512); })
                .find("Error in TEasyDataset.RestructureTable - error while saving data. Restructure aborted. "));
  unchanged("conversion failure");

  // Every write from the n-th on fails, for each n until the restructure gets through.
  t.Open();
  // The definitions are set once for the whole loop. Each failed attempt has to leave them in
  // place, as the next call uses them again; the Integer check at the end shows that they were
  // applied.
  AlterItems(t);
  t.Close();
  int failures = 0;
  bool done = false;
  // Moves the point of failure on by one operation per round. If a restructure needed 20 matching
  // operations, n = 1 to 20 would fail and n = 21 would get through, giving 20 failures. The bound
  // of 400 only keeps the loop finite.
  for (int64_t n = 1; n < 400 && !done; ++n) {
    platform::TFaultPlan plan;
    plan.Ops = platform::foWrite | platform::foResize | platform::foSync;
    plan.Nth = n;
    // Later operations fail as well, so leaving the table whole cannot depend on a write that
    // succeeds after the first failure.
    plan.Persistent = true;
    // Confines the faults to files of this test's folder.
    plan.PathContains = dir_;
    std::string error;
    {
      // The fault lasts only for this block, so that the checks in unchanged run on a working
      // disk.
      platform::TScopedFault fault(plan);
      error = ErrorText([&] { t.RestructureTable(false, "", clNone, 512); });
    }
    if (error.empty()) {
      done = true;
      break;
    }
    ++failures;
    EXPECT_EQ(0u, error.find("Error in TEasyDataset.RestructureTable - ")) << error;
    unchanged("write " + std::to_string(n) + " failing");
  }
  // Fails if the bound was reached without one successful restructure.
  ASSERT_TRUE(done);
  // Guards against a plan that hardly matches anything: the first round would then succeed and the
  // loop would have tested nothing.
  EXPECT_GT(failures, 5);
  TZovuDevir check;
  Use(check, "items");
  check.Open();
  EXPECT_EQ(ftInteger, check.FieldByName("qty")->DataType());
  EXPECT_EQ(12, check.RecordCount());
}

TEST_F(RestructureTest, AlterTableStatementsRestructureThroughTheCopy) {
  CreateItems({"a", "b"});
  auto exec = [&](const std::string& sql) {
    TEasyQuery q;
    q.SetDatabaseName(dir_);
    q.SetSQLText(sql);
    q.ExecSQL();
  };
  // Gives the code of the engine error, or 0 if the statement succeeds. Exceptions of other types
  // are not caught and fail the test.
  auto nativeError = [&](const std::string& sql) {
    try {
      exec(sql);
    } catch (const ETblException& e) {
      return e.NativeError();
    }
    return 0;
  };
  exec("ALTER TABLE items ADD (extra INTEGER)");
  exec("ALTER TABLE items MODIFY (qty INTEGER, name VARCHAR(30))");
  // Dropping a field that does not exist is accepted, and old is still removed. MODIFY of an
  // unknown field, next, is an error.
  exec("ALTER TABLE items DROP (old, nosuch)");
  EXPECT_EQ(2047, nativeError("ALTER TABLE items MODIFY (nosuch INTEGER)"));
  // A NOT NULL field added to a table with records cannot be filled: the table stays as it was.
  EXPECT_EQ(2047, nativeError("ALTER TABLE items ADD (must INTEGER NOT NULL)"));
  EXPECT_EQ(std::vector<std::string>{}, StrayFiles("items"));

  TZovuDevir t;
  Use(t, "items");
  t.Open();
  EXPECT_EQ(nullptr, t.FindField("old"));
  EXPECT_EQ(nullptr, t.FindField("must"));
  EXPECT_FALSE(t.FieldByName("extra")->Required());
  EXPECT_TRUE(t.FieldByName("name")->Required());  // MODIFY without NULL / NOT NULL keeps it
  EXPECT_EQ(30, t.FieldByName("name")->Size());
  EXPECT_EQ(ftInteger, t.FieldByName("qty")->DataType());
  EXPECT_GE(t.IndexDefs().IndexOf("byName"), 0);
  EXPECT_EQ(2, t.RecordCount());
  // By now the bytes have been through three restructures.
  EXPECT_EQ(kCode, t.FieldByName("code")->AsString());
  t.Close();
  EXPECT_EQ((std::vector<std::string>{"1:a:10:note of a", "2:b:20:note of b"}), Rows("items"));

  // LASTAUTOINC sets where the identifiers go on, never back below one in use.
  exec("CREATE TABLE seq (nr AUTOINC, a INTEGER, LASTAUTOINC 100)");
  // Gets 101, the first number after the 100 given at creation.
  exec("INSERT INTO seq (a) VALUES (1)");
  // The 5 is below 101, which is in use, so the sequence stays there and the next insert gets 102.
  exec("ALTER TABLE seq ADD (b INTEGER, LASTAUTOINC 5)");
  exec("INSERT INTO seq (a) VALUES (2)");
  TZovuDevir seq;
  Use(seq, "seq");
  seq.Open();
  std::vector<std::string> rows;
  for (seq.First(); !seq.Eof(); seq.Next()) rows.push_back(seq.FieldByName("a")->AsString() + ":" + seq.FieldByName("nr")->AsString());
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ((std::vector<std::string>{"1:101", "2:102"}), rows);
}

TEST_F(RestructureTest, MemoryTableLivesWhileItsDatabaseIsConnected) {
  // This object keeps the MEMORY database connected throughout the test. The datasets refer to it
  // by name only, and the tables last as long as this connection.
  TEasyDatabase memory;
  memory.SetDatabaseName("MEMORY");
  memory.Open();
  TZovuDevir t;
  t.SetDatabaseName("MEMORY");
  t.SetTableName("scratch");
  t.FieldDefs().Add("id", ftAutoInc);
  t.FieldDefs().Add("name", ftString, 10);
  t.FieldDefs().Add("note", ftMemo);
  t.CreateTable();
  t.Open();
  for (const char* name : {"x", "y"}) {
    t.Append();
    t.FieldByName("name")->SetAsString(name);
    t.FieldByName("note")->SetAsString(std::string("memo ") + name);
    t.Post();
  }
  t.Close();
  // No dataset is open now; the database still is.
  EXPECT_TRUE(t.Exists());
  t.Open();
  EXPECT_EQ(2, t.RecordCount());
  t.Last();
  EXPECT_EQ("memo y", t.FieldByName("note")->AsString());
  t.Close();

  // Each statement opens and closes its MEMORY target; the rows stay between them.
  TEasyQuery q;
  // The query itself belongs to the folder database; the word MEMORY in each statement sends the
  // table to the memory location. The first text holds two statements, run by a single ExecSQL.
  q.SetDatabaseName(dir_);
  q.SetSQLText("CREATE TABLE MEMORY sqlmem (a INTEGER); INSERT INTO MEMORY sqlmem (a) VALUES (5)");
  q.ExecSQL();
  q.SetSQLText("INSERT INTO MEMORY sqlmem (a) VALUES (6)");
  q.ExecSQL();
  TZovuDevir fromSql;
  fromSql.SetDatabaseName("MEMORY");
  fromSql.SetTableName("sqlmem");
  fromSql.Open();
  // One row from each ExecSQL call, 5 and 6.
  EXPECT_EQ(2, fromSql.RecordCount());
  fromSql.Close();

  // Disconnecting discards the tables, and connecting again starts with none, whether they were
  // made by a dataset or by SQL.
  memory.Close();
  memory.Open();
  EXPECT_FALSE(fromSql.Exists());
  EXPECT_FALSE(t.Exists());
  EXPECT_EQ("TEasyDataset.OpenTable - table \"scratch\" does not exist.", ErrorText([&] { t.Open(); }));
  memory.Close();
}

TEST_F(RestructureTest, InMemoryDatasetWritesItsTableBackWhenLeavingMemory) {
  CreateItems({"a", "b"});
  TZovuDevir t;
  Use(t, "items");
  // SaveTable has two preconditions, checked with separate messages: the dataset must be open, and
  // it must be in memory.
  EXPECT_EQ("TEasyDataset.InternalSaveTable - table is not opened.", ErrorText([&] { t.SaveTable(); }));
  t.Open();
  EXPECT_EQ("TEasyDataset.InternalSaveTable - table is not in in-memory mode.", ErrorText([&] { t.SaveTable(); }));
  // Switching an open dataset keeps it open and brings the stored records along. From here its
  // changes stay in memory until it leaves that mode or SaveTable is called.
  t.SetInMemory(true);
  EXPECT_TRUE(t.Active());
  EXPECT_EQ(2, t.RecordCount());
  t.Append();
  t.FieldByName("name")->SetAsString("c");
  t.FieldByName("note")->SetAsString("in memory");
  t.Post();
  // The stored table has not changed yet.
  EXPECT_EQ(2u, Rows("items").size());

  // Leaving memory is what writes the third record to the stored table; the dataset stays open
  // across this switch too.
  t.SetInMemory(false);
  EXPECT_TRUE(t.Active());
  EXPECT_EQ(3, t.RecordCount());
  t.Close();
  const std::vector<std::string> rows = Rows("items");
  ASSERT_EQ(3u, rows.size());
  EXPECT_EQ("3:c::in memory", rows[2]);

  // A later switch into memory starts from the stored table, and SaveTable writes it out.
  TZovuDevir u;
  // A second dataset changes the stored table while t is closed, so a copy kept from the earlier
  // time in memory would show up as the old note.
  Use(u, "items");
  u.Open();
  u.Edit();
  u.FieldByName("note")->SetAsString("changed on disk");
  u.Post();
  u.Close();
  // This time the mode is set while the dataset is closed, and the records are loaded by Open.
  t.SetInMemory(true);
  t.Open();
  t.First();
  EXPECT_EQ("changed on disk", t.FieldByName("note")->AsString());
  t.Edit();
  t.FieldByName("note")->SetAsString("saved");
  t.Post();
  // Called before Close, while the dataset is still open and in memory as SaveTable requires.
  t.SaveTable();
  t.Close();
  // Read through the other dataset, so the value comes from the stored table and not from the copy
  // t had in memory.
  u.Open();
  EXPECT_EQ("saved", u.FieldByName("note")->AsString());
}

}  // namespace
