// The record-cursor framework over a small in-memory record provider: states, navigation, editing,
// fields and conversions, bookmarks, Locate and Lookup, data links, controls and master-detail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <unistd.h>

#include "engine/EDataSet.h"
#include "engine/platform/PlatformFaults.h"

namespace {

// A table kept in memory and shared by several datasets, like a table manager.
struct MemTable {
  // Column order matters: a row's values, orderField, uniqueField and detailField all index into
  // this list from 0.
  std::vector<TFieldDef> defs;
  struct Row {
    // Identity of the row for its whole life; datasets hand it out as the bookmark, so it must not
    // depend on the row's position.
    int64_t id;
    std::vector<TVariant> values;
  };
  std::vector<Row> rows;
  // Id given to the newest row. It only grows, so the id of a deleted row is not handed out again
  // and an old bookmark cannot land on a later row.
  int64_t lastId = 0;
  int uniqueField = -1;  // 0-based field whose non-NULL values must be unique

  // Appends without checking uniqueField; InternalPost does that check beforehand. The first row
  // gets id 1, because lastId is raised before it is used.
  void Add(std::vector<TVariant> values) { rows.push_back({++lastId, std::move(values)}); }
};

// A dataset over a MemTable: visible records ordered by one field, optionally restricted to the
// rows whose detail field equals the master's field (a detail dataset).
class MemDataSet : public TDataSet {
 public:
  // A moving master and a master that goes inactive take the same path, since Passes reads the
  // link's present state each time rows are filtered.
  explicit MemDataSet(MemTable* table, int orderField = 0) : table_(table), orderField_(orderField), link_(this) {
    link_.OnMasterChange = [this] { MasterMoved(); };
    link_.OnMasterDisable = [this] { MasterMoved(); };
  }
  // The callbacks capture this, so they are dropped first and no master notification can start a
  // rebuild during teardown. Close has to run here because, once this destructor has finished,
  // virtual calls from the base class no longer reach InternalClose and the other overrides.
  ~MemDataSet() override {
    link_.OnMasterChange = nullptr;
    link_.OnMasterDisable = nullptr;
    Close();
  }

  // detailField is the 0-based column of this dataset compared with masterField. It is stored
  // before the link is attached, so a notification raised by attaching already filters on the
  // right column.
  void SetMaster(TDataSource* source, const std::string& masterField, int detailField) {
    detailField_ = detailField;
    link_.SetFieldNames(masterField);
    link_.SetDataSource(source);
  }
  TDataSource* GetDataSource() const override { return link_.DataSource(); }
  void SetReadOnlyForTest(bool v) { readOnly_ = v; }
  int masterChanges = 0;

 protected:
  // The definitions are cleared first so that reopening does not add them twice. Changes to
  // table_->defs, such as a Required flag, take effect only if made before opening. Rebuild(-1)
  // leaves the cursor in front of the first record.
  void InternalOpen() override {
    FieldDefs().Clear();
    for (const auto& d : table_->defs) FieldDefs().Add(d.Name, d.DataType, d.Size, d.Required);
    open_ = true;
    Rebuild(-1);
  }
  void InternalClose() override {
    open_ = false;
    visible_.clear();
  }
  bool IsCursorOpen() const override { return open_; }
  // Position -1 is the gap before the first record, so the next gmNext lands on index 0.
  void InternalFirst() override { cursor_ = -1; }
  // Position size() is the gap after the last record. With three records the cursor becomes 3 and
  // the next gmPrior lands on index 2.
  void InternalLast() override { cursor_ = static_cast<int>(visible_.size()); }
  // Moves the cursor as asked and copies the record there into buffer. An empty dataset answers
  // grEOF for every mode, gmPrior and gmCurrent included.
  TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode, bool) override {
    if (visible_.empty()) return grEOF;
    // A buffer that already holds a record sets the starting point, so the step is relative to
    // that record and not to wherever the cursor was left. If its row is no longer visible, the
    // cursor stays as it is.
    if (buffer.HasBookmark) {
      int p = PositionOf(buffer.Bookmark);
      if (p >= 0) cursor_ = p;
    }
    const int n = static_cast<int>(visible_.size());
    switch (mode) {
      case gmNext:
        // At the last record the cursor does not move: with n = 3 and cursor 2 the answer is grEOF
        // and the cursor remains 2.
        if (cursor_ >= n - 1) return grEOF;
        ++cursor_;
        break;
      case gmPrior:
        // Stepping back from index 0, or from the gap before it, parks the cursor in the gap, so a
        // following gmNext returns the first record again.
        if (cursor_ <= 0) {
          cursor_ = -1;
          return grBOF;
        }
        // The list can shrink below the cursor; clamping to n makes the decrement end on the last
        // record, n - 1.
        if (cursor_ > n) cursor_ = n;
        --cursor_;
        break;
      case gmCurrent:
        // Neither gap holds a record, so there is nothing to fetch again.
        if (cursor_ < 0 || cursor_ >= n) return grError;
        break;
    }
    Fill(cursor_, buffer);
    return grOK;
  }
  // Every check that can refuse the record runs before the table is touched, so a throw leaves the
  // table and the visible list as they were and the caller can correct the values and post again.
  void InternalPost() override {
    const TRecordBuffer& b = ActiveBuffer();
    CheckRequiredFields();
    // An insert has no row yet, so its id is predicted. It must match what Add assigns: with
    // lastId 3 this gives 4, and Add raises lastId to 4.
    const int64_t id = State() == dsInsert ? table_->lastId + 1 : b.Bookmark;
    // The row's own id is skipped, so an edit that keeps its key value passes, and NULL never
    // collides with anything.
    if (table_->uniqueField >= 0) {
      const TVariant& v = b.Values[static_cast<size_t>(table_->uniqueField)];
      for (const auto& r : table_->rows)
        if (r.id != id && !v.IsNull() && r.values[static_cast<size_t>(table_->uniqueField)] == v)
          throw EDatabaseError("key violation");
    }
    if (State() == dsInsert) {
      table_->Add(b.Values);
    } else {
      for (auto& r : table_->rows)
        if (r.id == id) r.values = b.Values;
    }
    // Sorts the row into place and follows it by id. Renaming Alpha to Delta gives Beta, Delta,
    // Gamma, so the cursor goes from 0 to 1. If the row no longer passes the master filter, the
    // cursor ends at -1.
    Rebuild(id);
  }
  // The row is taken from the cursor, not from the active buffer. A cursor on no record makes at()
  // throw before anything is erased.
  void InternalDelete() override {
    const int64_t id = visible_.at(static_cast<size_t>(cursor_));
    auto& rows = table_->rows;
    rows.erase(std::remove_if(rows.begin(), rows.end(), [id](const MemTable::Row& r) { return r.id == id; }), rows.end());
    const int at = cursor_;
    Rebuild(-1);
    // The same index now holds the following record. Deleting index 2 of three rows gives min(2,
    // 1) = 1, the new last one; deleting the only row gives -1.
    cursor_ = std::min(at, static_cast<int>(visible_.size()) - 1);
  }
  // Holds on to the current record by id even if its place in the order changed; with no bookmark
  // the cursor goes before the first record.
  void InternalRefresh() override { Rebuild(ActiveBuffer().HasBookmark ? ActiveBuffer().Bookmark : -1); }
  // An empty bookmark and one whose row is not visible both end in the gap before the first
  // record.
  void InternalGotoBookmark(const TBookmark& b) override { cursor_ = b ? PositionOf(*b) : -1; }
  // Unlike InternalGotoBookmark, a row that is not visible leaves the cursor where it was.
  void InternalSetToRecord(const TRecordBuffer& b) override {
    int p = PositionOf(b.Bookmark);
    if (p >= 0) cursor_ = p;
  }
  int GetRecordCount() override { return static_cast<int>(visible_.size()); }
  // Positions count from 1. An empty dataset and a new, unposted record report 0, and so does a
  // current row that has left the visible list, because PositionOf returns -1.
  int GetRecNo() override {
    if (!HasCurrentRecord() || State() == dsInsert) return 0;
    return PositionOf(ActiveBuffer().Bookmark) + 1;
  }
  void DoSetRecNo(int value) override { cursor_ = value - 1; }
  // Reads by 0-based index without moving cursor_, so rows can be inspected while the current
  // record stays put.
  bool FetchAt(int index, TRecordBuffer& buffer) override {
    if (index < 0 || index >= static_cast<int>(visible_.size())) return false;
    Fill(index, buffer);
    return true;
  }
  bool GetCanModify() override { return !readOnly_; }
  // Fills in the master's key before the base class does its part, so a new detail row belongs to
  // the current master record from the start. FieldByNumber counts from 1, hence the + 1.
  void DoOnNewRecord() override {
    if (detailField_ >= 0 && link_.Active() && !link_.Fields().empty())
      FieldByNumber(detailField_ + 1)->SetValue(link_.Fields()[0]->Value());
    TDataSet::DoOnNewRecord();
  }

 private:
  void MasterMoved() {
    ++masterChanges;
    // A closed detail has no list to renew; InternalOpen filters against the master's position at
    // that time.
    if (!Active()) return;
    Rebuild(-1);
    // Rebuild changes only the list and the cursor; First then loads the record that belongs to
    // the new list.
    First();
  }
  // Without a detail column, an active link or a resolved link field there is no restriction and
  // every row passes. That is why closing the master brings back all detail rows.
  bool Passes(const MemTable::Row& r) const {
    if (detailField_ < 0 || !link_.Active() || link_.Fields().empty()) return true;
    const TVariant key = link_.Fields()[0]->Value();
    const TVariant& v = r.values[static_cast<size_t>(detailField_)];
    // A NULL master key selects the rows whose own key is NULL; a non-NULL key never matches
    // those.
    if (key.IsNull()) return v.IsNull();
    return !v.IsNull() && v == key;
  }
  // Recomputes the filtered and sorted id list from the table, then puts the cursor on keepId, or
  // at -1 if keepId is negative or not visible. The row pointers live only within this call,
  // because adding or erasing rows would invalidate them; what is kept are ids.
  void Rebuild(int64_t keepId) {
    visible_.clear();
    std::vector<const MemTable::Row*> rows;
    for (const auto& r : table_->rows)
      if (Passes(r)) rows.push_back(&r);
    const size_t f = static_cast<size_t>(orderField_);
    // The sort is stable, so rows with equal keys keep the order in which they were added.
    std::stable_sort(rows.begin(), rows.end(), [f](const MemTable::Row* a, const MemTable::Row* b) {
      const TVariant &x = a->values[f], &y = b->values[f];
      // NULL goes before any value. Two NULLs must compare as not less, since the sort requires an
      // ordering in which no element precedes an equal one.
      if (x.IsNull() || y.IsNull()) return x.IsNull() && !y.IsNull();
      if (x.IsText()) return x.AsString() < y.AsString();
      return x.AsDouble() < y.AsDouble();
    });
    for (const auto* r : rows) visible_.push_back(r->id);
    cursor_ = keepId >= 0 ? PositionOf(keepId) : -1;
  }
  // Translates an id to its 0-based place among the visible rows; -1 means the row was deleted or
  // is filtered out.
  int PositionOf(int64_t id) const {
    for (size_t i = 0; i < visible_.size(); ++i)
      if (visible_[i] == id) return static_cast<int>(i);
    return -1;
  }
  // The index must lie within visible_; GetRecord and FetchAt make sure of that before calling.
  // The row id doubles as the bookmark, which is what lets GetRecord find its way back from a
  // buffer.
  void Fill(int index, TRecordBuffer& buffer) const {
    const int64_t id = visible_[static_cast<size_t>(index)];
    for (const auto& r : table_->rows)
      if (r.id == id) buffer.Values = r.values;
    buffer.Bookmark = id;
    buffer.HasBookmark = true;
    buffer.BookmarkFlag = bfCurrent;
  }

  MemTable* table_;
  int orderField_;
  // 0-based column matched against the master's key; -1 means the dataset is not a detail.
  int detailField_ = -1;
  TMasterDataLink link_;
  // Ids of the rows shown, in display order. This is a snapshot: a change made through another
  // dataset on the same table shows up here only after the next Rebuild.
  std::vector<int64_t> visible_;
  // Index into visible_, where -1 stands for before the first record and visible_.size() for after
  // the last.
  int cursor_ = -1;
  bool open_ = false;
  bool readOnly_ = false;
};

// Three games ordered by title: Alpha (id 2), Beta (id 3), Gamma (id 1).
MemTable Games() {
  // Rows are added out of title order so that the id order (1, 2, 3) differs from the display
  // order (2, 3, 1). Beta carries NULL in every column after Zahl.
  MemTable t;
  t.defs = {TFieldDef("Titel", ftString, 20), TFieldDef("Zahl", ftInteger), TFieldDef("Datum", ftDateTime),
            TFieldDef("Preis", ftFloat), TFieldDef("Flag", ftBoolean), TFieldDef("Notiz", ftMemo)};
  // Derives the 1-based number from the element's offset in the vector: the second definition,
  // Zahl, gets 1 + 1 = 2.
  for (auto& d : t.defs) d.FieldNo = static_cast<int>(&d - &t.defs[0]) + 1;
  t.Add({TVariant("Gamma"), TVariant(30), TVariant::Date(39000.5), TVariant(3.5), TVariant(true), TVariant::Null()});
  t.Add({TVariant("Alpha"), TVariant(10), TVariant::Date(39001), TVariant(1.25), TVariant(false), TVariant("note")});
  t.Add({TVariant("Beta"), TVariant(20), TVariant::Null(), TVariant::Null(), TVariant::Null(), TVariant::Null()});
  return t;
}

// Walks the dataset itself, so afterwards it stands at Eof on its last record; tests that call
// this must not expect their earlier position.
std::vector<std::string> Titles(TDataSet& ds) {
  std::vector<std::string> out;
  for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName("titel")->AsString());
  return out;
}

// Records what a link hears.
class RecordingLink : public TDataLink {
 public:
  // Entries appear in the order the notifications came. State such as Active() is read at the
  // moment of the call, so the text shows what a control would have seen then.
  std::vector<std::string> heard;

 protected:
  void ActiveChanged() override { heard.push_back(Active() ? "active" : "inactive"); }
  void EditingChanged() override { heard.push_back(Editing() ? "editing" : "browsing"); }
  void RecordChanged(TField* f) override { heard.push_back(f ? "field:" + f->FieldName() : "record"); }
  void DataSetChanged() override { heard.push_back("changed"); }
  void DataSetScrolled(int d) override { heard.push_back("scrolled:" + std::to_string(d)); }
  void LayoutChanged() override { heard.push_back("layout"); }
};

TEST(DataSetNavigation, WalksVisibleRecordsInOrder) {
  MemTable t = Games();
  MemDataSet ds(&t);
  EXPECT_FALSE(ds.Active());
  ds.Close();  // closing a closed dataset does nothing
  ds.Open();
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(ds.RecordCount(), 3);
  EXPECT_EQ(Titles(ds), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.FieldByName("Titel")->AsString(), "Gamma");  // Next at the end stays on the last
  EXPECT_EQ(ds.RecNo(), 3);
  // The walk ended on Gamma with Eof set, not beyond it, so one step back gives record 2.
  ds.Prior();
  EXPECT_EQ(ds.RecNo(), 2);
  EXPECT_FALSE(ds.Eof());
  ds.First();
  ds.Prior();
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(ds.RecNo(), 1);
  ds.Last();
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.FieldByName("Titel")->AsString(), "Gamma");
  // MoveBy returns the distance really covered: from record 3 to record 1 is -2, and at the first
  // record a further step back yields 0.
  EXPECT_EQ(ds.MoveBy(-2), -2);
  EXPECT_EQ(ds.FieldByName("Titel")->AsString(), "Alpha");
  EXPECT_EQ(ds.MoveBy(-1), 0);
  ds.Close();
  EXPECT_EQ(ds.FieldCount(), 0);  // default fields go with the close
  EXPECT_THROW(ds.Next(), EDatabaseError);
}

TEST(DataSetNavigation, RecNoSetIsBoundedByVisibleRecords) {
  MemTable t = Games();
  MemDataSet ds(&t);
  int scrolls = 0;
  ds.AfterScroll = [&](TDataSet&) { ++scrolls; };
  ds.Open();
  // Drops whatever opening may have counted, so that only the SetRecNo calls are measured.
  scrolls = 0;
  ds.SetRecNo(3);
  EXPECT_EQ(ds.FieldByName("Titel")->AsString(), "Gamma");
  EXPECT_EQ(scrolls, 1);
  // Numbers outside 1 to 3 are ignored without an exception, and the current record stays.
  for (int bad : {0, -1, 4}) {
    ds.SetRecNo(bad);
    EXPECT_EQ(ds.RecNo(), 3) << bad;
  }
  ds.SetRecNo(3);  // same position: no scroll
  EXPECT_EQ(scrolls, 1);

  // A detail shows fewer records than the table holds; positions past them are refused.
  MemTable d;
  d.defs = {TFieldDef("Name", ftString, 10), TFieldDef("Zahl", ftInteger)};
  for (auto& def : d.defs) def.FieldNo = static_cast<int>(&def - &d.defs[0]) + 1;
  d.Add({TVariant("a"), TVariant(10)});
  d.Add({TVariant("b"), TVariant(20)});
  d.Add({TVariant("c"), TVariant(20)});
  TDataSource src(&ds);
  MemDataSet detail(&d);
  detail.SetMaster(&src, "Zahl", 1);
  detail.Open();
  // Until now the master stood on Gamma, whose 30 matches no detail row; moving to Alpha is what
  // brings in row a.
  ds.First();  // Alpha, Zahl 10
  EXPECT_EQ(detail.RecordCount(), 1);
  detail.SetRecNo(3);
  EXPECT_EQ(detail.RecNo(), 1);
  EXPECT_EQ(detail.FieldByName("Name")->AsString(), "a");
}

TEST(DataSetNavigation, EmptyDataSet) {
  MemTable t = Games();
  // Only the rows go; lastId stays 3, so the record posted below gets id 4.
  t.rows.clear();
  MemDataSet ds(&t);
  ds.Open();
  EXPECT_TRUE(ds.Eof());
  EXPECT_TRUE(ds.Bof());
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_EQ(ds.RecNo(), 0);
  EXPECT_TRUE(ds.FieldByName("Titel")->IsNull());
  EXPECT_FALSE(ds.GetBookmark());
  EXPECT_THROW(ds.Delete(), EDatabaseError);
  ds.Edit();  // edit with no record starts an insert
  EXPECT_EQ(ds.State(), dsInsert);
  ds.FieldByName("Titel")->SetAsString("First");
  ds.Post();
  EXPECT_EQ(ds.RecordCount(), 1);
  EXPECT_EQ(ds.FieldByName("Titel")->AsString(), "First");
}

TEST(DataSetEditing, EditInsertAppendPostCancelDelete) {
  MemTable t = Games();
  MemDataSet ds(&t);
  std::vector<std::string> events;
  ds.BeforeInsert = [&](TDataSet&) { events.push_back("BeforeInsert"); };
  ds.OnNewRecord = [&](TDataSet& d) {
    events.push_back("OnNewRecord");
    // Runs while the new record is being prepared, when the dataset already accepts field writes.
    d.FieldByName("Zahl")->SetAsInteger(99);
  };
  ds.AfterInsert = [&](TDataSet&) { events.push_back("AfterInsert"); };
  ds.BeforePost = [&](TDataSet&) { events.push_back("BeforePost"); };
  ds.AfterPost = [&](TDataSet&) { events.push_back("AfterPost"); };
  ds.Open();

  ds.Edit();
  EXPECT_EQ(ds.State(), dsEdit);
  ds.FieldByName("Titel")->SetAsString("Aleph");
  EXPECT_TRUE(ds.Modified());
  ds.Cancel();
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(ds.FieldByName("Titel")->AsString(), "Alpha");

  ds.Edit();
  ds.FieldByName("Titel")->SetAsString("Delta");
  ds.Post();
  EXPECT_EQ(ds.FieldByName("Titel")->AsString(), "Delta");
  EXPECT_EQ(ds.RecNo(), 2);  // the posted record keeps the cursor at its new place
  EXPECT_EQ(Titles(ds), (std::vector<std::string>{"Beta", "Delta", "Gamma"}));

  events.clear();
  ds.Insert();
  EXPECT_EQ(ds.FieldByName("Zahl")->AsInteger(), 99);
  EXPECT_FALSE(ds.Modified());  // values set by OnNewRecord do not count as a change
  ds.FieldByName("Titel")->SetAsString("Omega");
  ds.Post();
  EXPECT_EQ(events, (std::vector<std::string>{"BeforeInsert", "OnNewRecord", "AfterInsert", "BeforePost", "AfterPost"}));
  EXPECT_EQ(ds.FieldByName("Titel")->AsString(), "Omega");
  EXPECT_EQ(ds.RecordCount(), 4);

  ds.Append();
  ds.Cancel();  // an unposted new record leaves nothing behind
  EXPECT_EQ(ds.RecordCount(), 4);
  // Cancelling an append returns to the record that was current before it.
  EXPECT_EQ(ds.FieldByName("Titel")->AsString(), "Omega");

  // The order is now Beta, Delta, Gamma, Omega, so a single Next reaches Delta.
  ds.First();
  ds.Next();  // Delta
  ds.Delete();
  EXPECT_EQ(ds.FieldByName("Titel")->AsString(), "Gamma");  // the next record becomes current
  ds.Last();
  ds.Delete();
  EXPECT_EQ(ds.FieldByName("Titel")->AsString(), "Gamma");  // deleting the last moves to the new last
  EXPECT_EQ(Titles(ds), (std::vector<std::string>{"Beta", "Gamma"}));
}

TEST(DataSetEditing, FailingPostAndRefusals) {
  MemTable t = Games();
  t.uniqueField = 0;
  MemDataSet ds(&t);
  ds.Open();
  ds.Edit();
  // The current record is Alpha, so this title collides with the row of Beta.
  ds.FieldByName("Titel")->SetAsString("Beta");
  EXPECT_THROW(ds.Post(), EDatabaseError);
  EXPECT_EQ(ds.State(), dsEdit);  // the record stays in edit state
  EXPECT_EQ(ds.FieldByName("Titel")->AsString(), "Beta");
  ds.Cancel();
  EXPECT_EQ(ds.FieldByName("Titel")->AsString(), "Alpha");

  // Retry from the error event after the cause was removed.
  int calls = 0;
  // The record is still being edited when the handler runs, so it may correct the value before
  // asking for another attempt. Gamma fails, the handler writes Epsilon and the second attempt
  // succeeds, hence exactly one call.
  ds.OnPostError = [&](TDataSet& d, const std::exception&, TDataAction& action) {
    ++calls;
    d.FieldByName("Titel")->SetAsString("Epsilon");
    action = daRetry;
  };
  ds.Edit();
  ds.FieldByName("Titel")->SetAsString("Gamma");
  ds.Post();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ds.FieldByName("Titel")->AsString(), "Epsilon");

  // Field values can be written only while editing.
  try {
    ds.FieldByName("Titel")->SetAsString("x");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Dataset not in edit or insert mode");
  }
  ds.SetReadOnlyForTest(true);
  // Each operation has to refuse before it changes state, so the dataset is still browsing after
  // every exception.
  for (auto op : {&TDataSet::Edit, &TDataSet::Insert, &TDataSet::Append, &TDataSet::Delete}) {
    try {
      (ds.*op)();
      FAIL();
    } catch (const EDatabaseError& e) {
      EXPECT_STREQ(e.what(), "Cannot modify a read-only dataset");
    }
    EXPECT_EQ(ds.State(), dsBrowse);
  }
}

TEST(DataSetEditing, RequiredFieldAndCheckBrowseMode) {
  MemTable t = Games();
  // Has to be set before Open, which copies the definitions into the dataset.
  t.defs[1].Required = true;
  MemDataSet ds(&t);
  ds.Open();
  ds.Insert();
  ds.FieldByName("Titel")->SetAsString("NoNumber");
  try {
    ds.Post();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Field 'Zahl' must have a value");
  }
  // The failed post keeps the new record and its title, so supplying the missing number is enough
  // to complete it.
  EXPECT_EQ(ds.State(), dsInsert);
  ds.FieldByName("Zahl")->SetAsInteger(5);
  ds.Next();  // scrolling posts a modified record
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(t.rows.size(), 4u);
  ds.Edit();
  ds.Next();  // and cancels an unmodified one
  EXPECT_EQ(ds.State(), dsBrowse);
}

TEST(DataSetFields, AccessByNameAndPosition) {
  MemTable t = Games();
  MemDataSet ds(&t);
  // A named dataset puts its name in front of the error text; unnamed ones, as in the other tests,
  // give the bare message.
  ds.SetName("cheat");
  ds.Open();
  EXPECT_EQ(ds.FieldByName("TITEL"), ds.Fields()[0]);
  EXPECT_EQ(ds.Fields()[1]->FieldName(), "Zahl");
  EXPECT_EQ(ds.Fields()[1]->DataType(), ftInteger);
  EXPECT_EQ(ds.FindField("nothing"), nullptr);
  try {
    ds.FieldByName("nothing");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "cheat: Field 'nothing' not found");
  }
  // There are six fields with indexes 0 to 5, so 6 is the first one out of range.
  EXPECT_THROW(ds.Fields()[6], EDatabaseError);
  EXPECT_NE(dynamic_cast<TBlobField*>(ds.FieldByName("Notiz")), nullptr);
}

TEST(DataSetFields, ConversionsAndNull) {
  MemTable t = Games();
  MemDataSet ds(&t);
  ds.Open();  // Alpha: 10, 39001, 1.25, false, "note"
  // These pointers are used across Edit, Post and First below: field objects stay the same while
  // the dataset is open, and only the values behind them change.
  TField* titel = ds.FieldByName("Titel");
  TField* zahl = ds.FieldByName("Zahl");
  TField* datum = ds.FieldByName("Datum");
  TField* preis = ds.FieldByName("Preis");
  TField* flag = ds.FieldByName("Flag");
  EXPECT_EQ(zahl->AsString(), "10");
  EXPECT_DOUBLE_EQ(zahl->AsFloat(), 10.0);
  EXPECT_DOUBLE_EQ(datum->AsDateTime(), 39001.0);
  EXPECT_EQ(datum->AsInteger(), 39001);
  EXPECT_EQ(datum->AsString(), DateTimeToText(39001.0));
  EXPECT_EQ(preis->AsString(), "1.25");
  EXPECT_EQ(preis->AsInteger(), 1);
  EXPECT_FALSE(flag->AsBoolean());
  EXPECT_EQ(flag->AsString(), "False");
  EXPECT_THROW(titel->AsInteger(), EDatabaseError);

  ds.Edit();
  struct Case {
    TField* field;
    std::string text;
    std::string readBack;
  } cases[] = {
      {zahl, " 42", "42"}, {preis, "2.5", "2.5"}, {flag, "true", "True"}, {datum, DateTimeToText(39002.25), DateTimeToText(39002.25)},
  };
  for (const auto& c : cases) {
    c.field->SetAsString(c.text);
    EXPECT_EQ(c.field->AsString(), c.readBack) << c.field->FieldName();
  }
  // Text that cannot be converted raises an error for each of the non-text types.
  for (TField* f : {zahl, preis, flag, datum}) EXPECT_THROW(f->SetAsString("abc"), EDatabaseError) << f->FieldName();

  // An empty text is stored as NULL; text longer than the field is cut to it.
  titel->SetAsString("");
  EXPECT_TRUE(titel->IsNull());
  ds.FieldByName("Notiz")->SetAsString("");
  EXPECT_TRUE(ds.FieldByName("Notiz")->IsNull());
  zahl->SetAsString("");
  EXPECT_TRUE(zahl->IsNull());
  // NULL reads as 0, so only IsNull can tell it from a stored zero.
  EXPECT_EQ(zahl->AsInteger(), 0);
  ds.Post();
  ds.First();  // NULL titles sort first
  EXPECT_TRUE(ds.FieldByName("Titel")->IsNull());
  EXPECT_TRUE(ds.FieldByName("Titel")->Value().IsNull());
  ds.Edit();
  titel->SetAsString("An overly long title that does not fit");
  // Titel holds 20 characters, and exactly this part of the text fits.
  EXPECT_EQ(titel->AsString(), "An overly long title");
  titel->Clear();
  EXPECT_TRUE(titel->IsNull());
}

TEST(DataSetBookmarks, GotoValidCompare) {
  MemTable t = Games();
  MemDataSet ds(&t);
  ds.Open();
  TBookmark alpha = ds.GetBookmark();
  ds.Last();
  TBookmark gamma = ds.GetBookmark();
  ds.GotoBookmark(alpha);
  EXPECT_EQ(ds.FieldByName("Titel")->AsString(), "Alpha");
  // Alpha has id 2 and Gamma id 1, so this holds only if bookmarks are compared by place in the
  // visible order and not by id.
  EXPECT_LT(ds.CompareBookmarks(alpha, gamma), 0);
  EXPECT_GT(ds.CompareBookmarks(gamma, alpha), 0);
  EXPECT_EQ(ds.CompareBookmarks(alpha, alpha), 0);
  // Empty bookmarks equal each other and sort before any real one.
  EXPECT_EQ(ds.CompareBookmarks(std::nullopt, std::nullopt), 0);
  EXPECT_LT(ds.CompareBookmarks(std::nullopt, alpha), 0);
  EXPECT_TRUE(ds.BookmarkValid(gamma));
  ds.GotoBookmark(gamma);
  ds.Delete();
  EXPECT_FALSE(ds.BookmarkValid(gamma));
  EXPECT_FALSE(ds.BookmarkValid(std::nullopt));
}

TEST(DataSetLocate, FindsMovesOrLeavesCursor) {
  MemTable t = Games();
  MemDataSet ds(&t);
  ds.Open();
  ds.Last();
  int scrolls = 0;
  ds.AfterScroll = [&](TDataSet&) { ++scrolls; };
  struct Case {
    std::string fields;
    TVariant key;
    TLocateOptions options;
    std::string expect;  // title of the found record, empty when not found
  } cases[] = {
      {"Titel", TVariant("Beta"), 0, "Beta"},
      {"titel", TVariant("beta"), 0, ""},
      {"titel", TVariant("beta"), loCaseInsensitive, "Beta"},
      {"Titel", TVariant("Gam"), 0, ""},
      {"Titel", TVariant("Gam"), loPartialKey, "Gamma"},
      {"Titel", TVariant("Gammas"), loPartialKey, ""},  // a longer key never matches a shorter value
      {"Zahl", TVariant(20), 0, "Beta"},
      {"Zahl", TVariant("30"), 0, "Gamma"},
      {"Zahl", TVariant(77), 0, ""},
      {"Zahl", TVariant::Null(), 0, ""},
      {"Preis", TVariant(1.25), 0, "Alpha"},
      {"Titel;Zahl", TVariant::Array({TVariant("Alpha"), TVariant(10)}), 0, "Alpha"},
      {"Titel;Zahl", TVariant::Array({TVariant("Alpha"), TVariant(20)}), 0, ""},
  };
  for (const auto& c : cases) {
    // Each case starts on Gamma, which is therefore the title expected whenever nothing is found.
    ds.Last();
    scrolls = 0;
    const bool found = ds.Locate(c.fields, c.key, c.options);
    EXPECT_EQ(found, !c.expect.empty()) << c.fields << " " << c.key.AsString();
    EXPECT_EQ(ds.FieldByName("Titel")->AsString(), found ? c.expect : "Gamma") << c.key.AsString();
    // A hit counts as one scroll even when the record found is Gamma, where the cursor already
    // stood; a miss causes none.
    EXPECT_EQ(scrolls, found ? 1 : 0);
  }
  // A default-constructed variant is not the same as NULL: NULL is a permitted key that simply
  // finds nothing here, while an unassigned one is an error.
  EXPECT_THROW(ds.Locate("Zahl", TVariant(), 0), EDatabaseError);  // unassigned key
  EXPECT_THROW(ds.Locate("Nothing", TVariant(1), 0), EDatabaseError);
}

TEST(DataSetLocate, LookupDoesNotMove) {
  MemTable t = Games();
  MemDataSet ds(&t);
  ds.Open();
  ds.Last();
  EXPECT_EQ(ds.Lookup("Zahl", TVariant(10), "Titel").AsString(), "Alpha");
  // Several result fields come back as an array in the order listed, whereas the single field
  // above gives a plain value.
  TVariant both = ds.Lookup("Titel", TVariant("Beta"), "Zahl;Preis");
  ASSERT_TRUE(both.IsArray());
  EXPECT_EQ(both.Items()[0].AsInt64(), 20);
  EXPECT_TRUE(both.Items()[1].IsNull());
  EXPECT_TRUE(ds.Lookup("Titel", TVariant("beta"), "Zahl").IsNull());  // whole, case-sensitive
  EXPECT_EQ(ds.FieldByName("Titel")->AsString(), "Gamma");
  std::vector<TVariant> row;
  // Record numbers count from 1 here, so 2 is Beta and 4 lies past the end.
  EXPECT_TRUE(ds.ReadRecordAt(2, row));
  EXPECT_EQ(row[0].AsString(), "Beta");
  EXPECT_FALSE(ds.ReadRecordAt(4, row));
  EXPECT_EQ(ds.RecNo(), 3);
}

TEST(DataSetLinks, NotificationsFollowTheDataSet) {
  MemTable t = Games();
  MemDataSet ds(&t);
  TDataSource src(&ds);
  RecordingLink link;
  link.SetDataSource(&src);
  std::vector<std::string> sourceEvents;
  src.OnStateChange = [&](TDataSource& s) { sourceEvents.push_back("state:" + std::to_string(s.State())); };

  // Returns what was heard and empties the list, so each check covers only the notifications since
  // the previous one.
  auto take = [&] {
    std::vector<std::string> h = link.heard;
    link.heard.clear();
    return h;
  };
  ds.Open();
  EXPECT_EQ(take(), (std::vector<std::string>{"active", "layout"}));
  EXPECT_TRUE(link.Active());
  ds.Next();
  EXPECT_EQ(take(), (std::vector<std::string>{"scrolled:1"}));
  // This too moves by a single record, from Beta to Gamma, yet it is announced as a full change
  // and not as a scroll.
  ds.Last();
  EXPECT_EQ(take(), (std::vector<std::string>{"changed"}));
  ds.Edit();
  EXPECT_EQ(take(), (std::vector<std::string>{"editing", "record"}));
  ds.FieldByName("Zahl")->SetAsInteger(1);
  EXPECT_EQ(take(), (std::vector<std::string>{"field:Zahl"}));
  ds.Post();
  EXPECT_EQ(take(), (std::vector<std::string>{"browsing", "changed"}));
  ds.Refresh();
  EXPECT_EQ(take(), (std::vector<std::string>{"changed"}));

  // Disabled controls hear nothing; enabling them sends one catch-up notification.
  ds.DisableControls();
  ds.First();
  ds.Next();
  // Disabling nests: after two calls the first EnableControls still leaves the link silent, and
  // only the second sends the notification.
  ds.DisableControls();
  ds.EnableControls();
  EXPECT_TRUE(take().empty());
  ds.EnableControls();
  EXPECT_EQ(take(), (std::vector<std::string>{"changed"}));

  ds.Close();
  EXPECT_EQ(take(), (std::vector<std::string>{"inactive"}));
  // One entry per state change: open (1), edit (2), post (1) and close (0). Moving, refreshing and
  // disabling controls add none.
  EXPECT_EQ(sourceEvents, (std::vector<std::string>{"state:1", "state:2", "state:1", "state:0"}));

  // A link on a source that is switched off or freed goes inactive.
  ds.Open();
  take();
  src.SetEnabled(false);
  EXPECT_EQ(take(), (std::vector<std::string>{"inactive"}));
  src.SetEnabled(true);
  take();
  {
    // This source is destroyed at the end of the block while the link still points to it, and it
    // must detach the link itself.
    TDataSource other(&ds);
    link.SetDataSource(&other);
  }
  EXPECT_EQ(link.DataSource(), nullptr);
  EXPECT_FALSE(link.Active());
}

class MasterDetailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = Games();  // Alpha 10, Beta 20, Gamma 30
    files_.defs = {TFieldDef("Datei", ftString, 20), TFieldDef("ID", ftInteger)};
    for (auto& d : files_.defs) d.FieldNo = static_cast<int>(&d - &files_.defs[0]) + 1;
    files_.Add({TVariant("a1"), TVariant(10)});
    files_.Add({TVariant("a2"), TVariant(10)});
    files_.Add({TVariant("g1"), TVariant(30)});
    // Belongs to no game; it appears only under a NULL master key or when the link is inactive.
    files_.Add({TVariant("n1"), TVariant::Null()});
    m_ = std::make_unique<MemDataSet>(&master_);
    src_ = std::make_unique<TDataSource>(m_.get());
    d_ = std::make_unique<MemDataSet>(&files_);
    d_->SetMaster(src_.get(), "Zahl", 1);
    m_->Open();
    d_->Open();
  }
  // Goes from the dependent to what it depends on: the detail's link refers to the source, and the
  // source refers to the master.
  void TearDown() override {
    d_.reset();
    src_.reset();
    m_.reset();
  }
  // Declared before the datasets, which hold raw pointers to these tables, so the tables are
  // destroyed after them.
  MemTable master_, files_;
  std::unique_ptr<MemDataSet> m_, d_;
  std::unique_ptr<TDataSource> src_;
};

TEST_F(MasterDetailTest, DetailFollowsTheMaster) {
  EXPECT_EQ(Titles(*m_).size(), 3u);
  m_->First();
  EXPECT_EQ(d_->RecordCount(), 2);
  m_->Next();  // Beta, 20: no files
  EXPECT_EQ(d_->RecordCount(), 0);
  EXPECT_TRUE(d_->Eof());
  m_->Last();
  EXPECT_EQ(d_->RecordCount(), 1);
  EXPECT_EQ(d_->FieldByName("Datei")->AsString(), "g1");
  m_->Locate("Titel", TVariant("Alpha"), 0);
  EXPECT_EQ(d_->RecordCount(), 2);
  // Following goes on while the master's controls are disabled.
  m_->DisableControls();
  m_->Last();
  EXPECT_EQ(d_->RecordCount(), 1);
  m_->EnableControls();
  // Editing the master's key field moves the detail at once.
  m_->Edit();
  // The edit is not posted: changing Gamma's key from 30 to 10 already shows a1 and a2, and Cancel
  // goes back to g1.
  m_->FieldByName("Zahl")->SetAsInteger(10);
  EXPECT_EQ(d_->RecordCount(), 2);
  m_->Cancel();
  EXPECT_EQ(d_->RecordCount(), 1);
}

TEST_F(MasterDetailTest, NewDetailRowGetsTheMasterKey) {
  m_->Next();  // Beta, 20
  d_->Insert();
  EXPECT_EQ(d_->FieldByName("ID")->AsInteger(), 20);
  d_->FieldByName("Datei")->SetAsString("b1");
  d_->Post();
  EXPECT_EQ(d_->RecordCount(), 1);
  // Leaving Beta and coming back filters the table anew, which proves that the row was stored with
  // key 20.
  m_->First();
  m_->Next();
  EXPECT_EQ(d_->FieldByName("Datei")->AsString(), "b1");
}

TEST_F(MasterDetailTest, PendingDetailChangeIsSettledBeforeTheMasterMoves) {
  m_->First();  // Alpha, files a1, a2
  d_->Edit();
  d_->FieldByName("Datei")->SetAsString("a1-changed");
  m_->Next();  // modified: posted
  EXPECT_EQ(d_->State(), dsBrowse);
  // Looks at the table itself, so the value counts as stored only if a post really took place.
  EXPECT_EQ(files_.rows[0].values[0].AsString(), "a1-changed");

  m_->First();
  // The ID is already filled from the master at this point, but such preset values do not count as
  // a modification, so the row is discarded.
  d_->Insert();  // unmodified: cancelled
  m_->Next();
  EXPECT_EQ(files_.rows.size(), 4u);

  m_->First();
  d_->Edit();
  d_->FieldByName("Datei")->SetAsString("a1-again");
  m_->Edit();
  m_->FieldByName("Preis")->SetAsFloat(9);
  m_->Post();  // posting the master posts the detail first
  EXPECT_EQ(d_->State(), dsBrowse);
  EXPECT_EQ(files_.rows[0].values[0].AsString(), "a1-again");

  d_->Edit();
  d_->FieldByName("Datei")->SetAsString("a1-third");
  m_->Refresh();  // and so does a refresh
  EXPECT_EQ(files_.rows[0].values[0].AsString(), "a1-third");
}

TEST_F(MasterDetailTest, NullMasterKeyAndClosedMaster) {
  m_->Last();
  m_->Edit();
  m_->FieldByName("Zahl")->Clear();  // NULL key: the rows whose link field is NULL
  EXPECT_EQ(d_->RecordCount(), 1);
  EXPECT_EQ(d_->FieldByName("Datei")->AsString(), "n1");
  m_->Cancel();
  // The link reports the disabled master, MasterMoved rebuilds, and Passes no longer restricts
  // anything.
  m_->Close();  // the link goes inactive: every row shows
  EXPECT_EQ(d_->RecordCount(), 4);
  // A source cannot be pointed at a dataset that follows it, nor a master at its own detail.
  TDataSource detailSource(d_.get());
  EXPECT_TRUE(m_->IsLinkedTo(&detailSource));
  try {
    // The detail takes its master from this source, so accepting the change would make it its own
    // master. The refusal must leave the source on the old dataset.
    src_->SetDataSet(d_.get());
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Circular datalinks are not allowed");
  }
  EXPECT_EQ(src_->DataSet(), m_.get());
}

TEST(DataSetBlobs, FilesAndStreams) {
  MemTable t = Games();
  MemDataSet ds(&t);
  ds.Open();  // Alpha, Notiz "note"
  auto* memo = dynamic_cast<TBlobField*>(ds.FieldByName("Notiz"));
  ASSERT_NE(memo, nullptr);
  // mkdtemp writes the final name into this buffer, so it has to be a modifiable array and not a
  // string literal.
  char dir[] = "/tmp/dataset_blobXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string in = std::string(dir) + "/in.bin", out = std::string(dir) + "/out.bin";
  // The length is passed explicitly because the text contains a NUL byte, which would otherwise
  // end it after one character. The high byte and the CR LF pair would reveal any text conversion.
  const std::string bytes("a\0b\xFF\r\n", 6);
  std::ofstream(in, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

  {
    auto rs = ds.CreateBlobStream(memo, bmRead);
    EXPECT_EQ(rs->ReadAll(), "note");
    EXPECT_THROW(rs->Write("x", 1), EEngineError);
  }
  EXPECT_THROW(ds.CreateBlobStream(memo, bmWrite), EDatabaseError);  // writing needs edit state
  EXPECT_THROW(memo->LoadFromFile(std::string(dir) + "/missing"), EEngineError);

  ds.Edit();
  memo->LoadFromFile(in);
  EXPECT_EQ(memo->BlobSize(), 6);
  ds.Post();
  memo->SaveToFile(out);
  std::ifstream back(out, std::ios::binary);
  std::string read((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
  EXPECT_EQ(read, bytes);

  ds.Edit();
  {
    // The inner block ends the stream before the field is read, so the check sees the finished
    // value.
    auto ws = ds.CreateBlobStream(memo, bmWrite);  // writing starts empty
    EXPECT_EQ(ws->Size(), 0);
    ws->Write("xyz", 3);
  }
  EXPECT_EQ(memo->AsString(), "xyz");
  {
    // In this mode the stream starts with the present content, so seeking to the end appends to
    // xyz.
    auto rw = ds.CreateBlobStream(memo, bmReadWrite);
    rw->Seek(0, TBlobStream::FromEnd);
    rw->Write("!", 1);
  }
  EXPECT_EQ(memo->AsString(), "xyz!");
  { ds.CreateBlobStream(memo, bmWrite); }  // an empty write leaves NULL
  EXPECT_TRUE(memo->IsNull());
  ds.Cancel();
  EXPECT_EQ(memo->AsString(), bytes);

  // The file transfers go through the platform's file seam: a failing read or a full disk is
  // reported, never taken for the whole file.
  {
    // The fault applies only to paths containing the given text and ends with the block. Checking
    // Fired shows that the error came from the planned fault and from nothing else.
    platform::TFaultPlan plan;
    plan.Ops = platform::foRead;
    plan.Kind = platform::TFaultKind::Short;
    plan.PathContains = "in.bin";
    platform::TScopedFault fault(plan);
    ds.Edit();
    EXPECT_THROW(memo->LoadFromFile(in), EEngineError);
    EXPECT_EQ(platform::TFaults::Fired(), 1);
    ds.Cancel();
  }
  {
    platform::TFaultPlan plan;
    plan.Ops = platform::foWrite;
    plan.Kind = platform::TFaultKind::NoSpace;
    plan.PathContains = "out.bin";
    platform::TScopedFault fault(plan);
    EXPECT_THROW(memo->SaveToFile(out), EEngineError);
    EXPECT_EQ(platform::TFaults::Fired(), 1);
  }
  EXPECT_THROW(memo->SaveToFile(dir), EEngineError);  // a folder is no file to write
  {
    // A file larger than a BLOB can hold is refused before it is read (a sparse file: cheap).
    const std::string huge = std::string(dir) + "/huge.bin";
    { std::ofstream(huge, std::ios::binary).put('x'); }
    // Extends the one-byte file to 3 * 2^30 = 3221225472 bytes without writing them, which is
    // above the signed 32-bit limit of 2147483647. The int64_t keeps the shift from overflowing
    // int.
    ASSERT_EQ(truncate(huge.c_str(), int64_t(3) << 30), 0);
    ds.Edit();
    try {
      memo->LoadFromFile(huge);
      // Unlike FAIL, this does not leave the test, so the edit is still cancelled and the huge
      // file removed.
      ADD_FAILURE() << "a 3 GiB file was taken";
    } catch (const EEngineError& e) {
      EXPECT_NE(std::string(e.what()).find("larger than a BLOB can hold"), std::string::npos) << e.what();
    }
    ds.Cancel();
    std::remove(huge.c_str());
  }
  // rmdir removes only an empty folder, so the files have to go first.
  std::remove(in.c_str());
  std::remove(out.c_str());
  rmdir(dir);
}

TEST(DataSetSupport, ParamsAndLines) {
  TParams params;
  // Two names remain: the quoted :notme is plain text, ::int is a cast, and :a repeats :A because
  // names ignore case. The spelling of the first occurrence is kept.
  params.ParseSQL("select * from t where a = :A and b = ':notme' and c = :b2 or d = :a::int");
  ASSERT_EQ(params.Count(), 2);
  EXPECT_EQ(params[0].Name, "A");
  EXPECT_EQ(params[1].Name, "b2");
  params.ParamByName("a").SetAsInteger(5);
  params.ParseSQL("select :b2, :a, :new");
  ASSERT_EQ(params.Count(), 3);
  EXPECT_EQ(params.ParamByName("A").AsInteger(), 5);  // values of same-named parameters stay
  EXPECT_TRUE(params.ParamByName("new").IsNull());
  EXPECT_THROW(params.ParamByName("gone"), EDatabaseError);

  TStringList sql;
  int changes = 0;
  sql.OnChange = [&] { ++changes; };
  // The line ends are mixed on purpose; Text() returns each line, the last included, with CR LF.
  // Setting three lines counts as one change, and Add makes the second.
  sql.SetText("Select *\r\nfrom cheat\norder by titel");
  ASSERT_EQ(sql.Count(), 3);
  EXPECT_EQ(sql[2], "order by titel");
  EXPECT_EQ(sql.Text(), "Select *\r\nfrom cheat\r\norder by titel\r\n");
  sql.Add("x");
  EXPECT_EQ(changes, 2);

  // Both separators are accepted, blanks around names are trimmed and empty entries are dropped.
  EXPECT_EQ(SplitFieldList(" Titel ;; ID,Zahl ,"), (std::vector<std::string>{"Titel", "ID", "Zahl"}));
  // The bytes E4 and C4 are the small and capital a-umlaut in the Western single-byte character
  // sets, so ignoring case must reach beyond ASCII.
  EXPECT_TRUE(SameName("satz\xE4hler", "SATZ\xC4HLER"));
  EXPECT_FALSE(SameName("Walk", "Walks"));
}

}  // namespace
