// The per-entry commands of the main window on a small catalogue in a temporary program folder:
// Delete with its question and its cascade over the entry's picture and note, files and
// favourite row (and nothing of another entry), Go Online handing only http and https addresses
// to the desktop, and Quick View, Save and Print on the current entry.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <memory>
#include <ostream>

#include "app/support/MainWindowFixture.h"
#include "app/support/AppTestSupport.h"
#include "app/support/Catalogues.h"
#include "app/support/Recorders.h"
#include "app/editing/EntryCommands.h"
#include "app/export/TextExport.h"
#include "app/export/TextPrinter.h"
#include "app/main/MainWindow.h"
#include "app/export/LargeView.h"
#include "app/online/OnlinePage.h"
#include "app/platform/UrlOpener.h"
#include "engine/ZovuDevir.h"

void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

namespace qc = quill::catalogue;

constexpr char kPassword[] = "entry-commands-pw";
constexpr char kHome[] = "http://quillrun.example";

// An entry with a note; with details it also has a picture, `files` stored files and a
// favourite row.
qc::Entry MakeEntry(qc::Collection c, const char* title, int flag, bool details, int files, const char* system = "") {
  qc::Entry e = quilltest::MakeEntry(c, title, flag, std::string("Text of ") + title, system);
  e.seite = flag ? "1234" : "";
  e.note = std::string("note of ") + title;
  e.noteflag = "Yes";
  if (details) {
    e.picture = qc::Attachment{"p.bmp", "p.bmp", "BMbytes", "", 0};
    e.graphicflag = "Yes";
    e.favorit = 1;
  }
  for (int i = 0; i < files; ++i) e.files.push_back({"f.txt", "f" + std::to_string(i) + ".txt", "bytes", "a file", 0});
  if (files) e.fileflag = "Yes";
  return e;
}

// Ids in brackets. Every collection's entry 1 has a picture, two files and a favourite row;
// entry 2 has one file, and a favourite row except on PC-Walk.
void BuildCatalogue(const QString& folder) {
  qc::Entry barrage = MakeEntry(qc::Collection::Cheat, "Barrage", 1, true, 2);  // [1]
  barrage.gamelinks = {"http://quillrun.example/game"};
  qc::Entry age = MakeEntry(qc::Collection::Cheat, "Age of Empires", 0, false, 1);  // [2]
  age.favorit = 1;
  qc::Entry mario = MakeEntry(qc::Collection::Konsole, "Mario", 1, false, 1, "Wii");  // [2]
  mario.favorit = 1;
  qc::Entry other = MakeEntry(qc::Collection::Own, "Other", 0, false, 1, "PC");  // [2]
  other.favorit = 1;
  quilltest::WriteSmallCatalogue(folder, kPassword,
                                 {barrage, age, MakeEntry(qc::Collection::Walk, "Doom", 1, true, 2),  // [1]
                                  MakeEntry(qc::Collection::Walk, "Anno", 1, false, 1),               // [2]
                                  MakeEntry(qc::Collection::Konsole, "Zelda", 1, true, 2, "Wii"),     // [1]
                                  mario, MakeEntry(qc::Collection::Own, "Joe's Notes", 0, true, 2, "PC"),  // [1]
                                  other},
                                 {quilltest::MakeLink("Home", "http://quillrun.example/"),
                                  quilltest::MakeLink("Local", "file:///etc/passwd")});
}

class EntryCommands : public quilltest::MainWindowFixture {
 protected:
  void Prepare(quill::TQuillSettings& settings) override {
    BuildCatalogue(folder_.path());
    settings.databasePassword = kPassword;
    settings.homeSite = kHome;
    settings.partners[0] = {"Varnhold", "https://varnhold.example", {}};
    settings.partners[1] = {"Kelvaro", "file:///tmp", {}};  // not a web address: never opened
  }

  static int Rows(const char* table, const char* field, int id) { return quilltest::RowsWithId(table, field, id); }
};

struct Collection {
  const char* entry;
  const char* pictures;
  const char* files;
  const char* favourites;
};
constexpr Collection kCheats{"cheat", "lager", "lagerf", "favorit"};

TEST_F(EntryCommands, AnsweringNoDeletesNothing) {
  TForm1& f = *form_;
  SelectRow(f.TabSheet1, f.GridCheats, 1);  // Barrage [1]
  boxes_.answer = false;
  ASSERT_TRUE(f.btnDelete->isEnabled());
  f.btnDelete->trigger();
  EXPECT_EQ(boxes_.questions, QStringList{"Delete selected Cheat?\r'Barrage'"});
  EXPECT_EQ(f.GridCheats->model()->rowCount(), 2);
  EXPECT_EQ(Rows(kCheats.entry, "id", 1), 1);
  EXPECT_EQ(Rows(kCheats.pictures, "ID", 1), 1);
  EXPECT_EQ(Rows(kCheats.files, "id", 1), 2);
  EXPECT_EQ(Rows(kCheats.favourites, "ID", 1), 1);
}

TEST_F(EntryCommands, YesDeletesTheEntryWithItsDetailsAndNothingElse) {
  TForm1& f = *form_;
  struct Case {
    QWidget* tab;
    QTableView* grid;
    int row;  // of the entry with id 1
    Collection tables;
    const char* question;
    int keptFavourites;  // favourite rows of entry 2
  };
  const Case cases[] = {
      {f.TabSheet1, f.GridCheats, 1, kCheats, "Delete selected Cheat?\r'Barrage'", 1},
      {f.TabSheet2, f.GridWalk, 1, {"walk", "lagerw", "lagerwf", "favoritw"}, "Delete selected Walkthrough?\r'Doom'", 0},
      {f.TabSheet6, f.GridKonsole, 1, {"konsole", "lagerk", "lagerkf", "favoritc"}, "Delete selected Cheat?\r'Zelda'", 1},
      {f.TabSheet9, f.GridOwn, 0, {"own", "lagero", "lagerof", "favorito"}, "Delete selected Cheat?\r'Joe''s Notes'", 1},
  };
  boxes_.answer = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tables.entry);
    boxes_.questions.clear();
    SelectRow(c.tab, c.grid, c.row);
    f.SetPanelText(1, "kept");
    f.popDelete->trigger();
    EXPECT_EQ(boxes_.questions, QStringList{c.question});
    EXPECT_EQ(Rows(c.tables.entry, "id", 1), 0);
    // Committed: the file itself holds one entry and one file row fewer.
    EXPECT_EQ(quilltest::RecordsOnDisk(folder_.file("quillrun.edb"), kPassword, c.tables.entry), 1);
    EXPECT_EQ(quilltest::RecordsOnDisk(folder_.file("quillrun.edb"), kPassword, c.tables.files), 1);
    EXPECT_EQ(Rows(c.tables.pictures, "ID", 1), 0);
    EXPECT_EQ(Rows(c.tables.files, "id", 1), 0);
    EXPECT_EQ(Rows(c.tables.favourites, "ID", 1), 0);
    // The other entry keeps all of its rows.
    EXPECT_EQ(Rows(c.tables.entry, "id", 2), 1);
    EXPECT_EQ(Rows(c.tables.pictures, "ID", 2), 1);
    EXPECT_EQ(Rows(c.tables.files, "id", 2), 1);
    EXPECT_EQ(Rows(c.tables.favourites, "ID", 2), c.keptFavourites);
    EXPECT_EQ(c.grid->model()->rowCount(), 1);
    EXPECT_EQ(f.PanelText(1), "");
  }
  EXPECT_EQ(Rows("gamelink", "id", 1), 1);  // game links stay

  // The Links tab deletes the link alone.
  boxes_.questions.clear();
  SelectRow(f.TabSheet5, f.GridLinks, 0);  // Home [1]
  f.btnDelete->trigger();
  EXPECT_EQ(boxes_.questions, QStringList{"Delete selected Url?\r'Home'"});
  EXPECT_EQ(Rows("urlman", "id", 1), 0);
  EXPECT_EQ(Rows("urlman", "id", 2), 1);
  EXPECT_EQ(f.GridLinks->model()->rowCount(), 1);
}

// The browse row's entry was deleted elsewhere: nothing is deleted in its place, and the grid
// shows what is left.
TEST_F(EntryCommands, ARowThatIsGoneDeletesNothingAndRefreshes) {
  TForm1& f = *form_;
  SelectRow(f.TabSheet1, f.GridCheats, 1);  // Barrage [1]
  ASSERT_TRUE(f.Catalogue().cheat.Locate("id", TVariant(1), 0));
  f.Catalogue().cheat.Delete();
  ASSERT_TRUE(f.Catalogue().cheat.Locate("id", TVariant(2), 0));
  boxes_.answer = true;
  f.btnDelete->trigger();
  EXPECT_EQ(Rows(kCheats.entry, "id", 2), 1);
  EXPECT_EQ(Rows(kCheats.pictures, "ID", 2), 1);
  EXPECT_EQ(Rows(kCheats.files, "id", 2), 1);
  EXPECT_EQ(Rows(kCheats.favourites, "ID", 2), 1);
  EXPECT_EQ(f.GridCheats->model()->rowCount(), 1);
}

TEST_F(EntryCommands, GoOnlineOpensOnlyWebAddresses) {
  const std::pair<const char*, bool> addresses[] = {
      {"http://quillrun.example/files/1", true}, {" HTTPS://quillrun.example ", true},
      {"file:///etc/passwd", false},             {"javascript:alert(1)", false},
      {"mailto:me@quillrun.example", false},      {"ftp://quillrun.example/", false},
      {"http://", false},                         {"quillrun.example", false},
      {"", false},
  };
  for (const auto& [address, web] : addresses) {
    quilltest::UrlRecorder urls;
    EXPECT_EQ(quill::OpenWebAddress(address), web) << address;
    EXPECT_EQ(urls.opened.size(), web ? 1 : 0) << address;
  }

  quilltest::UrlRecorder urls;
  const std::array<quill::TSite, 4> sites = {quill::TSite{"Quillrun", kHome, {}},
                                             {"Varnhold", "https://varnhold.example", {}},
                                             {"Kelvaro", "file:///tmp", {}},
                                             {"Pellitor", "http://pellitor.example/", {}}};
  // A shipped PC cheat: the site, "/files/" and seite; a site that is no web address opens nothing.
  Tonline pc(1, 1, "1234", sites);
  EXPECT_TRUE(pc.GoOnline(0));
  EXPECT_FALSE(pc.GoOnline(2));
  Tonline walk(2, 2, "77", sites);
  walk.SiteButtons[1]->click();
  Tonline console(3, 1, "9", sites);
  EXPECT_TRUE(console.GoOnline(3));
  // The user's own entry has no online page.
  Tonline own(1, 0, "1234", sites);
  EXPECT_FALSE(own.GoOnline(0));
  EXPECT_EQ(urls.opened, (QStringList{"http://quillrun.example/files/1234", "https://varnhold.example/wfiles/77",
                                      "http://pellitor.example/cfiles/9"}));

  // The Links tab hands the row's address to the desktop, and refuses a local file; either
  // failure is said in the status bar.
  TForm1& f = *form_;
  urls.opened.clear();
  SelectRow(f.TabSheet5, f.GridLinks, 0);  // Home
  f.LinksGoOnlineClick();
  EXPECT_EQ(f.statusBar()->currentMessage(), "");
  urls.answer = false;  // no desktop handler
  f.LinksGoOnlineClick();
  EXPECT_EQ(f.statusBar()->currentMessage(), TForm1::kNoBrowser);
  urls.answer = true;
  SelectRow(f.TabSheet5, f.GridLinks, 1);  // Local
  f.LinksGoOnlineClick();
  EXPECT_EQ(f.statusBar()->currentMessage(), QString(TForm1::kNoWebAddress) + "file:///etc/passwd");
  EXPECT_EQ(urls.opened, (QStringList{"http://quillrun.example/", "http://quillrun.example/"}));

  // The grid pop-up offers Go Online only for a shipped entry.
  SelectRow(f.TabSheet1, f.GridCheats, 0);  // Age of Empires, flag 0
  emit f.GridMenu->aboutToShow();
  EXPECT_FALSE(f.popGoOnline->isEnabled());
  SelectRow(f.TabSheet1, f.GridCheats, 1);  // Barrage, flag 1
  emit f.GridMenu->aboutToShow();
  EXPECT_TRUE(f.popGoOnline->isEnabled());
}

TEST_F(EntryCommands, QuickViewSaveAndPrintTakeTheCurrentEntry) {
  TForm1& f = *form_;
  // Quick View: the large view on the selected entry.
  SelectRow(f.TabSheet1, f.GridCheats, 1);  // Barrage
  QString caption, shown;
  QTimer::singleShot(0, [&] {
    if (auto* view = qobject_cast<Tcheatgros*>(QApplication::activeModalWidget())) {
      caption = view->windowTitle();
      shown = view->Memo1->toPlainText();
      view->close();
    }
  });
  f.popQuickView->trigger();
  EXPECT_EQ(f.QuickViewKind, 1);
  EXPECT_EQ(caption, "Quillrun 2007 - PC Cheat - Barrage");
  EXPECT_EQ(shown, "Text of Barrage");

  // Save and Print on the Console tab: the row's text with the footer, named title-system.
  SelectRow(f.TabSheet6, f.GridKonsole, 1);  // Zelda, Wii
  quilltest::SaveRecorder save(folder_.path() + "saved.txt");
  f.popSave->trigger();
  EXPECT_EQ(save.proposed, QStringList{"Zelda-Wii"});
  QFile file(folder_.path() + "saved.txt");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), quill::ExportBytes("Text of Zelda", kHome));
  quilltest::PrintRecorder printer;
  f.popPrint->trigger();
  EXPECT_EQ(printer.printedNow, QStringList{quill::ExportText("Text of Zelda", kHome)});
}

}  // namespace
