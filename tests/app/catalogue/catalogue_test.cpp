// The catalogue data module without any window: it opens the starter catalogue as the start-up
// does, its picture and file tables follow their entry tables, a missing catalogue costs one
// message, closing leaves nothing open, and a commit puts the changes into the file.
#include "app/catalogue/Catalogue.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <set>
#include <string>
#include <vector>

#include "app/catalogue/Schema.h"
#include "app/support/AppTestSupport.h"
#include "app/support/Catalogues.h"
#include "engine/EasyDatabase.h"

namespace {

namespace qc = quill::catalogue;
namespace sc = quill::schema;

constexpr char kPassword[] = "catalogue-module-pw";

void PointAt(quill::TCatalogue& catalogue, const QString& folder) {
  catalogue.SetFile(QFile::encodeName(folder + "quillrun.edb").toStdString(), kPassword);
}

std::vector<std::string> OpenNames(quill::TCatalogue& catalogue) {
  std::vector<std::string> open;
  for (TZovuDevir* t : catalogue.Tables())
    if (t->Active()) open.push_back(t->TableName());
  for (TEasyQuery* q : catalogue.Queries())
    if (q->Active()) open.push_back(q->Name());
  return open;
}

TEST(CatalogueModule, StartOnTheStarterCatalogueOpensEveryTableAndQueryInOrder) {
  quilltest::MessageRecorder boxes;
  quilltest::TempFolder folder;
  quilltest::WriteStarterCatalogue(folder.path(), kPassword);
  const qc::Catalogue& data = quilltest::StarterData();

  quill::TCatalogue catalogue;
  PointAt(catalogue, folder.path());
  QStringList steps;
  const bool opened = catalogue.Open({[&](const char* text) { steps << QString::fromLatin1(text); },
                                      [&](TEasyQuery& q) {
                                        EXPECT_FALSE(q.Active());  // bound before it opens
                                        steps << QString::fromStdString("bind " + q.Name());
                                      },
                                      [&] { steps << QStringLiteral("after"); }});
  ASSERT_TRUE(opened) << boxes.messages.join(" / ").toStdString() << boxes.errors.join(" / ").toStdString();
  EXPECT_TRUE(catalogue.IsOpen());
  EXPECT_TRUE(boxes.messages.isEmpty());
  EXPECT_EQ(steps, (QStringList{"Load PC-Cheats...", "Load PC-Walkthrough...", "Load Konsole Cheats...",
                                "Load Own Base...", "Load Files...", "bind Cheatsql", "bind walk1", "bind konsole1",
                                "bind ownsql", "bind linksql", "Load Favourites...", "Load last Update...",
                                "Load Options...", "after"}));

  // Every table but update and gamelink (their windows open them), and every browse query.
  for (TZovuDevir* t : catalogue.Tables()) {
    const bool later = t == &catalogue.update || t == &catalogue.gamelink;
    EXPECT_EQ(t->Active(), !later) << t->TableName();
  }
  const struct {
    TEasyQuery* query;
    size_t rows;
  } browse[] = {{&catalogue.Cheatsql, data.cheat.size()}, {&catalogue.walk1, data.walk.size()},
                {&catalogue.konsole1, data.konsole.size()}, {&catalogue.ownsql, data.own.size()},
                {&catalogue.linksql, data.links.size()}};
  for (const auto& b : browse) {
    ASSERT_TRUE(b.query->Active()) << b.query->Name();
    EXPECT_EQ(size_t(b.query->RecordCount()), b.rows) << b.query->Name();
    EXPECT_GT(b.rows, 0u) << b.query->Name();
  }
  EXPECT_TRUE(boxes.errors.isEmpty()) << boxes.errors.join(" / ").toStdString();
}

// Every collection: entry 1 has a picture and two files, entry 2 one file and no picture.
class CatalogueLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<qc::Entry> entries;
    for (qc::Collection c : {qc::Collection::Cheat, qc::Collection::Walk, qc::Collection::Konsole,
                             qc::Collection::Own}) {
      qc::Entry first = quilltest::MakeEntry(c, "Alpha", 1, "first", c == qc::Collection::Cheat ? "" : "Wii");
      first.picture = qc::Attachment{"a.bmp", "a.bmp", "BMalpha", "", 0};
      first.graphicflag = "Yes";
      first.note = "note of alpha";
      first.noteflag = "Yes";
      first.favorit = 1;
      first.fileflag = "Yes";
      for (const char* name : {"a1.txt", "a2.txt"}) first.files.push_back({name, name, "bytes", "a file", 0});
      qc::Entry second = quilltest::MakeEntry(c, "Beta", 1, "second", c == qc::Collection::Cheat ? "" : "Wii");
      second.files.push_back({"b1.txt", "b1.txt", "bytes", "b file", 0});
      second.fileflag = "Yes";
      entries.push_back(first);
      entries.push_back(second);
    }
    quilltest::WriteSmallCatalogue(folder_.path(), kPassword, entries,
                                   {quilltest::MakeLink("Home", "http://quillrun.example/")});
    PointAt(catalogue_, folder_.path());
    ASSERT_TRUE(catalogue_.Open()) << boxes_.messages.join(" / ").toStdString();
  }
  void TearDown() override { EXPECT_TRUE(boxes_.errors.isEmpty()) << boxes_.errors.join(" / ").toStdString(); }

  quilltest::MessageRecorder boxes_;
  quilltest::TempFolder folder_;
  quill::TCatalogue catalogue_;
};

TEST_F(CatalogueLinks, PictureAndFileTablesFollowTheirEntryTable) {
  for (const quill::TCollectionInfo* c : catalogue_.EntryCollections()) {
    SCOPED_TRACE(c->caption);
    ASSERT_EQ(c->entrySource->DataSet(), c->entry);
    ASSERT_EQ(c->browseSource->DataSet(), c->browse);
    ASSERT_TRUE(c->entry->Active());
    for (int id : {1, 2, 1}) {
      ASSERT_TRUE(c->entry->Locate(sc::field::kId, TVariant(id), 0));
      // One picture row for entry 1, none for entry 2; its files and no others.
      ASSERT_EQ(c->pictures->RecordCount(), id == 1 ? 1 : 0);
      if (id == 1) EXPECT_EQ(c->pictures->FieldByName(sc::field::kID)->AsInteger(), 1);
      ASSERT_EQ(c->files->RecordCount(), id == 1 ? 2 : 1);
      for (c->files->First(); !c->files->Eof(); c->files->Next())
        EXPECT_EQ(c->files->FieldByName(sc::field::kId)->AsInteger(), id);
    }
    // The favourite table is not linked: it holds the favourite row of entry 1 whatever the
    // entry table stands on.
    EXPECT_EQ(c->favourites->MasterSource(), nullptr);
    EXPECT_EQ(c->favourites->RecordCount(), 1);
  }
  // The links have no detail tables; asking for the search engine is a fault of the caller.
  EXPECT_EQ(catalogue_.Collection(sc::kLinks).entry, &catalogue_.urlman);
  EXPECT_EQ(catalogue_.Collection(sc::kLinks).pictures, nullptr);
  EXPECT_EQ(catalogue_.FindCollection(sc::kSearchEngine), nullptr);
  EXPECT_THROW(catalogue_.Collection(sc::kSearchEngine), std::out_of_range);
}

TEST_F(CatalogueLinks, CloseAndCloseAllLeaveNothingOpen) {
  catalogue_.update.Open();
  catalogue_.gamelink.Open();
  // The window's close: the tables it names; gamelink and the browse queries stay.
  catalogue_.Close();
  EXPECT_FALSE(catalogue_.IsOpen());
  const std::vector<std::string> open = OpenNames(catalogue_);
  EXPECT_EQ(std::set<std::string>(open.begin(), open.end()),
            (std::set<std::string>{"gamelink", "Cheatsql", "walk1", "konsole1", "ownsql", "linksql"}));
  // The program's end: nothing of the catalogue, and no database manager, is left.
  catalogue_.CloseAll();
  EXPECT_TRUE(OpenNames(catalogue_).empty());
  EXPECT_FALSE(catalogue_.EasyDatabase1.Connected());
  EXPECT_EQ(TEasyDatabaseManager::ManagerCount(), 0);
  for (TZovuDevir* t : {&catalogue_.lager, &catalogue_.lagerof}) EXPECT_EQ(t->MasterSource(), nullptr);
  // Closing again does nothing.
  catalogue_.CloseAll();
  catalogue_.Close();
}

TEST_F(CatalogueLinks, CommitPutsThePostedChangesIntoTheFile) {
  // The options table has no BLOB field, so nothing reads its changes back (which would write
  // them out on the way): they wait in the table's write-behind log until the commit.
  TZovuDevir& options = catalogue_.options;
  ASSERT_TRUE(options.Locate(sc::field::kID, TVariant(13), 0));
  options.Edit();
  options.FieldByName(sc::field::kFontname)->SetAsString("Courier New");
  options.Post();
  options.Append();
  options.FieldByName(sc::field::kID)->SetAsInteger(40);
  options.FieldByName(sc::field::kFontname)->SetAsString("Arial");
  options.Post();
  catalogue_.Commit();

  // A copy of the file as it stands now, opened as another database, holds both changes.
  quilltest::TempFolder copy;
  ASSERT_TRUE(QFile::copy(folder_.path() + "quillrun.edb", copy.path() + "quillrun.edb"));
  TEasyDatabase db;
  db.SetDatabaseName("copy");
  db.SetDatabaseFileName(QFile::encodeName(copy.path() + "quillrun.edb").toStdString());
  db.SetPassword(kPassword);
  TZovuDevir copied;
  copied.SetDatabaseName("copy");
  copied.SetTableName(sc::table::kOptions);
  copied.Open();
  EXPECT_EQ(copied.RecordCount(), 6);
  ASSERT_TRUE(copied.Locate(sc::field::kID, TVariant(13), 0));
  EXPECT_EQ(copied.FieldByName(sc::field::kFontname)->AsString(), "Courier New");
  ASSERT_TRUE(copied.Locate(sc::field::kID, TVariant(40), 0));
  EXPECT_EQ(copied.FieldByName(sc::field::kFontname)->AsString(), "Arial");
  copied.Close();
  db.Close();
}

TEST(CatalogueModule, MissingCatalogueGivesOneMessageAndAnEmptyContainer) {
  quilltest::MessageRecorder boxes;
  quilltest::TempFolder folder;
  {
    quill::TCatalogue catalogue;
    PointAt(catalogue, folder.path());
    QStringList steps;
    EXPECT_FALSE(catalogue.Open({[&](const char* text) { steps << QString::fromLatin1(text); }, {}, {}}));
    EXPECT_FALSE(catalogue.IsOpen());
    EXPECT_EQ(boxes.messages, QStringList{quill::TCatalogue::kTablesNotOpen});
    EXPECT_TRUE(boxes.errors.isEmpty()) << boxes.errors.join(" / ").toStdString();
    EXPECT_TRUE(steps.isEmpty());  // the first table did not open
    EXPECT_TRUE(OpenNames(catalogue).empty());
    // The engine left an empty container in the file's place; it has none of the tables.
    ASSERT_TRUE(QFile::exists(folder.path() + "quillrun.edb"));
    EXPECT_FALSE(catalogue.cheat.Exists());
    catalogue.CloseAll();
    EXPECT_TRUE(OpenNames(catalogue).empty());
  }
  EXPECT_EQ(boxes.messages.size(), 1);
  EXPECT_EQ(TEasyDatabaseManager::ManagerCount(), 0);
}

}  // namespace
