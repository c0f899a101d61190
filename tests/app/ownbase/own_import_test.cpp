// Taking over the own base of an earlier edition: the edition records in a folder made by the
// test, an earlier catalogue written by the test, the rows appended (rate reset, today's date,
// twice when asked twice), the password of the record or the current one, and the editions that
// are missing, damaged, the current catalogue or fail half-way.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTextStream>
#include <cstdlib>
#include <optional>

#include "app/editing/EditorFixture.h"
#include "app/ownbase/Editions.h"
#include "app/ownbase/OwnBaseRows.h"
#include "app/ownbase/takebase.h"
#include "app/platform/Settings.h"
#include "app/support/Catalogues.h"
#include "engine/platform/PlatformFaults.h"

namespace {

namespace qc = quill::catalogue;

constexpr int k2003 = 2, k2004 = 3, k2005 = 4, k2006 = 5;  // rows of the window

double Today() {
  const QDate d = QDate::currentDate();
  return EncodeDate(d.year(), d.month(), d.day());
}

QByteArray Digest(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

class OwnImport : public quilltest::EditorFixture {
 protected:
  // An earlier edition's catalogue in its own folder: own entries of its own, and a PC cheat
  // that is not taken over.
  QString WriteEarlier(const QString& folder, const std::string& password, int extra = 0) {
    std::vector<qc::Entry> entries;
    qc::Entry one = quilltest::MakeEntry(qc::Collection::Own, "Old One", 0, "old text one", "PC");
    one.rate = 4;
    one.favorit = 1;
    one.note = "a note";
    one.noteflag = "Yes";
    qc::Entry two = quilltest::MakeEntry(qc::Collection::Own, "Old Two", 0, "old text two", "Wii");
    two.art = "Hint";
    two.rate = 2;
    two.wieoft = 7;
    entries = {one, two};
    for (int i = 0; i < extra; ++i)
      entries.push_back(quilltest::MakeEntry(qc::Collection::Own, QString("Old %1").arg(i, 3, 10, QChar('0')).toStdString(), 0,
                                             std::string(3000, char('a' + i % 26)), "PC"));
    entries.push_back(quilltest::MakeEntry(qc::Collection::Cheat, "Not Own", 1, "cheat text"));
    quilltest::WriteSmallCatalogue(folder, password, entries);
    return folder + "quillrun.edb";
  }
  // The record of an edition; keys with no value are left out.
  void WriteRecord(const char* key, const std::optional<QString>& cheat, const std::optional<QString>& zahl,
                   const std::optional<QString>& password = std::nullopt) {
    QFile f(editions_.file(QString::fromLatin1(key) + ".ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QTextStream out(&f);
    out << "Tabelle=own\nPfad=unused\n";
    if (cheat) out << "Cheat=" << *cheat << "\n";
    if (zahl) out << "Zahl=" << *zahl << "\n";
    if (password) out << "Password=" << *password << "\n";
  }
  int OwnCount() {
    catalogue_->own.Refresh();
    return catalogue_->own.RecordCount();
  }
  // Titel of the own rows with an id above `after`, in id order, with their rate.
  std::vector<std::string> OwnTitlesAfter(int after) {
    std::vector<std::pair<int, std::string>> rows;
    TZovuDevir& own = catalogue_->own;
    for (own.First(); !own.Eof(); own.Next())
      if (own.FieldByName("id")->AsInteger() > after)
        rows.emplace_back(own.FieldByName("id")->AsInteger(), own.FieldByName("Titel")->AsString());
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> titles;
    for (auto& r : rows) titles.push_back(r.second);
    return titles;
  }
  quilltest::TempFolder editions_, earlier_;
};

TEST_F(OwnImport, GetOldDataAppendsEveryEarlierOwnEntryWithRateResetAndTodaysDate) {
  const QString file = WriteEarlier(earlier_.path(), quilltest::kEditorPassword);
  WriteRecord("Base2005", earlier_.path(), "1");  // no password: the current one is tried
  const QByteArray earlierBytes = Digest(file);
  const QStringList recordsBefore = QDir(editions_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

  Ttakeownbase window(*catalogue_, editions_.path());
  window.show();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(window.Indicators[size_t(i)]->text(), i == k2005 ? "Yes" : "No") << i;
  // The two oldest editions are not taken over.
  EXPECT_FALSE(window.GetButtons[0]->isEnabled());
  EXPECT_FALSE(window.GetButtons[1]->isEnabled());

  const int before = OwnCount();
  window.GetButtons[k2005]->click();
  EXPECT_EQ(window.Status->text(), "Copy Own Base successfully...");
  EXPECT_TRUE(window.Ticks[k2005]->isVisible());
  ASSERT_EQ(OwnCount(), before + 2);
  EXPECT_EQ(catalogue_->ownsql.RecordCount(), before + 2);
  EXPECT_EQ(OwnTitlesAfter(2), (std::vector<std::string>{"Old One", "Old Two"}));
  struct Expect {
    int id;
    const char *text, *system, *art;
  };
  for (const Expect& e : {Expect{3, "old text one", "PC", "Cheat"}, Expect{4, "old text two", "Wii", "Hint"}}) {
    SCOPED_TRACE(e.id);
    EXPECT_EQ(Value("own", e.id, "Text").AsString(), e.text);
    EXPECT_EQ(Value("own", e.id, "System").AsString(), e.system);
    EXPECT_EQ(Value("own", e.id, "Art").AsString(), e.art);
    EXPECT_EQ(Value("own", e.id, "rate").AsInt64(), 0);
    EXPECT_DOUBLE_EQ(Value("own", e.id, "ADate").AsDouble(), Today());
    for (const char* field : {"wieoft", "favorit"}) EXPECT_EQ(Value("own", e.id, field).AsInt64(), 0) << field;
    for (const char* flag : {"NoteFlag", "FileFlag", "FileFlag1", "Graphicflag"})
      EXPECT_EQ(Value("own", e.id, flag).AsString(), "No") << flag;
    EXPECT_EQ(Value("own", e.id, "own").AsInt64(), 1);
  }
  // Asked twice, it takes everything over twice.
  window.GetButtons[k2005]->click();
  EXPECT_EQ(OwnCount(), before + 4);
  EXPECT_TRUE(boxes_.errors.isEmpty());

  // The earlier catalogue and the records are only read.
  EXPECT_EQ(Digest(file), earlierBytes);
  EXPECT_EQ(QDir(editions_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), recordsBefore);

  // What was taken over is on the disk: a catalogue opened afresh sees it.
  catalogue_.reset();
  quill::TCatalogue reopened;
  reopened.SetFile(folder_.file("quillrun.edb").toStdString(), quilltest::kEditorPassword);
  ASSERT_TRUE(reopened.Open());
  EXPECT_EQ(reopened.own.RecordCount(), before + 4);
}

TEST_F(OwnImport, TheRecordsPasswordOrElseTheCurrentOneOpensTheEarlierCatalogue) {
  struct Case {
    const char* written;
    std::optional<QString> named;
    bool taken;
  };
  const Case cases[] = {
      {quilltest::kEditorPassword, std::nullopt, true},
      {"older-pw", QString("older-pw"), true},
      {"older-pw", std::nullopt, false},
      {"older-pw", QString("wrong-pw"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written + std::string(c.named ? " named" : " not named"));
    // A folder name with a comma and a blank is taken as written.
    quilltest::TempFolder folder;
    const QString edition = folder.path() + "old edition, 2006/";
    ASSERT_TRUE(QDir().mkpath(edition));
    WriteEarlier(edition, c.written);
    WriteRecord("Base2006", edition, "3", c.named);
    boxes_.errors.clear();
    const int before = OwnCount();
    Ttakeownbase window(*catalogue_, editions_.path());
    window.GetOldDataClick(k2006);
    EXPECT_EQ(OwnCount(), before + (c.taken ? 2 : 0));
    EXPECT_EQ(boxes_.errors.size(), c.taken ? 0 : 1);
    EXPECT_EQ(window.Status->text(), c.taken ? "Copy Own Base successfully..." : "Base 2006 could not be read...");
    // No password ever appears in what the user is shown.
    for (const QString& e : boxes_.errors) EXPECT_FALSE(e.contains("pw")) << e.toStdString();
  }
  boxes_.errors.clear();
}

TEST_F(OwnImport, MissingDamagedOrCurrentCataloguesChangeNothing) {
  // 2003: the record points at a file of garbage; 2004: a record without Zahl; 2005: Zahl is no
  // number; 2006: the record points at a folder without a catalogue.
  quilltest::TempFolder damaged, empty;
  {
    QFile f(damaged.file("quillrun.edb"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray garbage(8192, '\0');
    for (int i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 131 + 7) % 251);
    f.write(garbage);
  }
  const QByteArray damagedBytes = Digest(damaged.file("quillrun.edb"));
  WriteRecord("Base2003", damaged.path(), "1");
  WriteRecord("Base2004", damaged.path(), std::nullopt);
  WriteRecord("Base2005", damaged.path(), "many");
  WriteRecord("Base2006", empty.path(), "1");

  const int before = OwnCount();
  Ttakeownbase window(*catalogue_, editions_.path());
  const char* indicators[] = {"No", "No", "Yes", "No", "No", "Yes"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(window.Indicators[size_t(i)]->text(), indicators[i]) << i;

  struct Case {
    int row;
    const char* status;
    bool errorBox;
  };
  const Case cases[] = {
      {k2004, "No Base 2004 found...", false},
      {k2005, "No Base 2005 found...", false},
      {k2006, "No Base 2006 found...", true},
      {k2003, "Base 2003 could not be read...", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    boxes_.errors.clear();
    window.GetOldDataClick(c.row);
    EXPECT_EQ(window.Status->text(), c.status);
    EXPECT_EQ(boxes_.errors.size(), c.errorBox ? 1 : 0);
    EXPECT_FALSE(window.Ticks[size_t(c.row)]->isVisible());
    EXPECT_EQ(OwnCount(), before);
  }
  // Nothing was created in place of the missing catalogue, the damaged one is as it was.
  EXPECT_FALSE(QFile::exists(empty.file("quillrun.edb")));
  EXPECT_EQ(Digest(damaged.file("quillrun.edb")), damagedBytes);

  // The current catalogue is no earlier edition, whichever way its folder is written.
  QFile::link(folder_.path(), editions_.file("current-link"));
  for (const QString& folder : {folder_.path(), editions_.file("current-link/")}) {
    SCOPED_TRACE(folder.toStdString());
    boxes_.errors.clear();
    WriteRecord("Base2003", folder, "1");
    window.GetOldDataClick(k2003);
    EXPECT_EQ(boxes_.errors.size(), 1);
    EXPECT_EQ(OwnCount(), before);
  }
  boxes_.errors.clear();
}

TEST_F(OwnImport, AFailureHalfWayKeepsTheRowsTakenBeforeIt) {
  const QString file = WriteEarlier(earlier_.path(), quilltest::kEditorPassword, 60);
  const int before = OwnCount();
  int lastOwnId = 0;
  for (catalogue_->own.First(); !catalogue_->own.Eof(); catalogue_->own.Next())
    lastOwnId = std::max(lastOwnId, catalogue_->own.FieldByName("id")->AsInteger());
  // Reads of the earlier catalogue start failing after some number of them: find a number at
  // which part of the rows were taken over.
  quill::TImportResult result;
  for (int nth = 1; nth < 2000 && result.appended == 0; ++nth) {
    platform::TScopedFault fault({platform::foRead, nth, platform::TFaultKind::Fail, true, file.toStdString()});
    result = quill::ImportOwnBase(*catalogue_, file, quilltest::kEditorPassword);
    if (result.error.isEmpty()) break;  // the fault came too late to matter
  }
  ASSERT_GT(result.appended, 0);
  ASSERT_FALSE(result.error.isEmpty());
  ASSERT_LT(result.appended, 62);
  // The rows taken are the earlier table's first ones, in its order.
  const std::vector<std::string> titles = OwnTitlesAfter(lastOwnId);
  ASSERT_EQ(int(titles.size()), result.appended);
  std::vector<std::string> expected = {"Old One", "Old Two"};
  for (int i = 0; i < 60; ++i) expected.push_back(QString("Old %1").arg(i, 3, 10, QChar('0')).toStdString());
  expected.resize(size_t(result.appended));
  EXPECT_EQ(titles, expected);
  // They stay, on the disk.
  catalogue_.reset();
  quill::TCatalogue reopened;
  reopened.SetFile(folder_.file("quillrun.edb").toStdString(), quilltest::kEditorPassword);
  ASSERT_TRUE(reopened.Open());
  EXPECT_EQ(reopened.own.RecordCount(), before + result.appended);
}

TEST_F(OwnImport, TheDefaultEditionsFolderIsUnderTheUsersConfigurationAndIsNeverMade) {
  quilltest::TempFolder home;
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
  const QString folder = quill::EditionsFolder(quill::TQuillSettings{});
  EXPECT_EQ(folder, home.path() + "quillrun/editions/");
  {
    Ttakeownbase window(*catalogue_, folder);
    for (QLabel* indicator : window.Indicators) EXPECT_EQ(indicator->text(), "No");
    window.GetOldDataClick(k2003);
    EXPECT_EQ(window.Status->text(), "No Base 2003 found...");
  }
  EXPECT_FALSE(QFileInfo::exists(home.path() + "quillrun"));
  quill::TQuillSettings set;
  set.editionsFolder = "/some/where";
  EXPECT_EQ(quill::EditionsFolder(set), "/some/where/");
  if (saved.isNull()) qunsetenv("XDG_CONFIG_HOME");
  else qputenv("XDG_CONFIG_HOME", saved);
}

}  // namespace
