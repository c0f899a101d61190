// The links manager on a small catalogue made by the test: adding a link and its refusals, the
// category filter per category, the edit window with its logo, and the favourites import with
// the shortcut reader on a folder of shortcuts made by the test.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <memory>

#include "app/catalogue/Catalogue.h"
#include "app/ownbase/LinkDialogs.h"
#include "app/ownbase/LinkRows.h"
#include "app/ownbase/Shortcuts.h"
#include "app/platform/TextCodec.h"
#include "app/support/AppTestSupport.h"
#include "app/support/Catalogues.h"
#include "engine/ZovuDevir.h"

namespace {

namespace qc = quill::catalogue;

constexpr char kPassword[] = "links-test-pw";

qc::Link Link(const char* title, const char* art) {
  qc::Link l = quilltest::MakeLink(title, std::string("http://") + title + ".example/");
  l.art = art;
  return l;
}

// A failed ASSERT leaves this helper alone and not the test that called it; the failure is still
// recorded, but the caller runs on. ASSERT also requires the function to return void.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  f.write(bytes);
}

// Each test gets its own folder and catalogue. An error box left in the recorder at the end fails
// the test, so a test that provokes one has to clear it.
class Links : public ::testing::Test {
 protected:
  void SetUp() override {
    quilltest::App();
    // "Pics" twice, and two near misses: a longer text and other letters.
    quilltest::WriteSmallCatalogue(folder_.path(), kPassword, {},
                                   {Link("alpha", "Pics"), Link("beta", "Picsx"), Link("gamma", "pics"),
                                    Link("delta", "Cheats"), Link("epsilon", "Pics"), Link("zeta", "Other")});
    catalogue_ = std::make_unique<quill::TCatalogue>();
    catalogue_->SetFile(folder_.file("quillrun.edb").toStdString(), kPassword);
    ASSERT_TRUE(catalogue_->Open());
  }
  void TearDown() override {
    // The catalogue is closed before the temporary folder goes, since its file lies in there.
    catalogue_.reset();
    EXPECT_TRUE(boxes_.errors.isEmpty()) << boxes_.errors.join(" / ").toStdString();
  }
  // The art of every row linksql shows.
  QStringList ShownArts() {
    QStringList arts;
    // Walks the query itself, so its cursor stands at the end afterwards.
    TEasyQuery& q = catalogue_->linksql;
    for (q.First(); !q.Eof(); q.Next()) arts << quill::FromWindows1252(q.FieldByName("art")->AsString());
    return arts;
  }
  // On success urlman stays on the row found, and the callers rely on that: the edit window and
  // the field checks work on the current row. On failure the cursor is at the end. The title is
  // compared exactly, letter case included.
  bool Locate(const char* title) {
    TZovuDevir& urlman = catalogue_->urlman;
    for (urlman.First(); !urlman.Eof(); urlman.Next())
      if (urlman.FieldByName("Titel")->AsString() == title) return true;
    return false;
  }

  quilltest::MessageRecorder boxes_;
  quilltest::TempFolder folder_;
  std::unique_ptr<quill::TCatalogue> catalogue_;
};

TEST_F(Links, AddRefusesWithoutTitleAddressOrCategoryAndStoresTheRest) {
  struct Case {
    const char *title, *url;
    int category;  // index in the list, -1 none
    const char* status;
  };
  const Case refused[] = {
      {"", "http://x.example/", 0, " No Page Title!"},
      {"Page", "http://", 0, " No url!"},
      {"Page", "http://x.example/", -1, " Choose Page Content!"},
  };
  const int before = catalogue_->linksql.RecordCount();
  for (const Case& c : refused) {
    SCOPED_TRACE(c.status);
    Turladd add(*catalogue_);
    EXPECT_EQ(add.UrlBox->text(), "http://");
    add.TitleBox->setText(c.title);
    add.UrlBox->setText(c.url);
    // An index of -1 clears the choice, which stands for a user who picked no category.
    add.ContentBox->setCurrentIndex(c.category);
    add.AddButton->click();
    EXPECT_EQ(add.StatusText(), c.status);
    EXPECT_EQ(add.TitleBox->text(), c.title);  // the input is kept
    EXPECT_EQ(catalogue_->linksql.RecordCount(), before);
  }
  // An emptied address is no "http://": the link is added, with an empty address.
  Turladd add(*catalogue_);
  add.show();
  add.TitleBox->setText("Fresh Page");
  add.UrlBox->clear();
  // The category's position is looked up by its text. The list holds char pointers, and comparing
  // those directly would compare addresses, hence the std::string.
  add.ContentBox->setCurrentIndex(int(std::find_if(quill::LinkCategories().begin(), quill::LinkCategories().end(),
                                                   [](const char* c) { return std::string(c) == "Music"; }) -
                                      quill::LinkCategories().begin()));
  add.EmailBox->setText("me@fresh.example");
  add.NotesBox->setPlainText("notes");
  add.AddButton->click();
  EXPECT_EQ(add.result(), QDialog::Accepted);
  // After a successful add the boxes are back at their starting values, unlike after a refusal,
  // which keeps the input.
  EXPECT_EQ(add.TitleBox->text(), "");
  EXPECT_EQ(add.UrlBox->text(), "http://");
  EXPECT_EQ(catalogue_->linksql.RecordCount(), before + 1);
  ASSERT_TRUE(Locate("Fresh Page"));
  // Locate() has just put urlman on the new row, so the reads below are about that row.
  TZovuDevir& urlman = catalogue_->urlman;
  EXPECT_EQ(urlman.FieldByName("url")->AsString(), "");
  EXPECT_EQ(urlman.FieldByName("art")->AsString(), "Music");
  EXPECT_EQ(urlman.FieldByName("email")->AsString(), "me@fresh.example");
  EXPECT_EQ(urlman.FieldByName("Text")->AsString(), "notes");
  EXPECT_EQ(urlman.FieldByName("Graphicflag")->AsInteger(), 0);
  const QDate today = QDate::currentDate();
  // The date is stored as a whole day without a time of day.
  EXPECT_DOUBLE_EQ(urlman.FieldByName("date")->AsDateTime(), EncodeDate(today.year(), today.month(), today.day()));
}

TEST_F(Links, EachCategoryButtonShowsExactlyThatCategoryUntilDefault) {
  Turlsortby sort(catalogue_->linksql);
  // The buttons run parallel to the category list: button i filters by category i. The loop below
  // depends on both having the same length.
  ASSERT_EQ(sort.CategoryButtons.size(), quill::LinkCategories().size());
  const QStringList all = ShownArts();
  ASSERT_EQ(all.size(), 6);
  for (size_t i = 0; i < sort.CategoryButtons.size(); ++i) {
    const QString name = QString::fromLatin1(quill::LinkCategories()[i]);
    SCOPED_TRACE(name.toStdString());
    EXPECT_TRUE(sort.CategoryButtons[i]->text().startsWith(name));
    sort.CategoryButtons[i]->click();
    // The expected list is the name repeated as often as it occurred without a filter. "Pics"
    // occurs twice, as "Picsx" and "pics" do not count, and a category without links expects an
    // empty list.
    EXPECT_EQ(ShownArts(), QStringList(all.count(name), name));
  }
  sort.CategoryButtons[6]->click();  // Pics
  EXPECT_EQ(ShownArts(), (QStringList{"Pics", "Pics"}));
  sort.CloseButton->click();
  EXPECT_EQ(ShownArts(), (QStringList{"Pics", "Pics"}));  // the filter outlives the window
  // A second window can lift the filter set by the first, because the filter belongs to the query
  // and not to the window.
  Turlsortby again(catalogue_->linksql);
  again.DefaultButton->click();
  EXPECT_EQ(ShownArts().size(), 6);
}

TEST_F(Links, TheEditWindowShowsTheLogoOrPlaceholderAndPostsOnlyOnOk) {
  TZovuDevir& urlman = catalogue_->urlman;
  const QString picture = folder_.file("logo.bmp");
  QImage image(24, 12, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(picture, "BMP"));
  QFile pictureFile(picture);
  ASSERT_TRUE(pictureFile.open(QIODevice::ReadOnly));
  // The file's raw bytes are kept, since the logo must be stored as it was read and not encoded
  // anew.
  const QByteArray pictureBytes = pictureFile.readAll();

  // Typing and loading, then "Close   " or the close box: nothing is kept.
  for (bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "Close");
    ASSERT_TRUE(Locate("alpha"));
    Turledi edit(*catalogue_);
    // Stands in for the file picker, which would otherwise wait for a user.
    edit.ChooseFile = [&](QWidget*) { return picture; };
    edit.show();
    EXPECT_FALSE(edit.LogoShown());
    EXPECT_EQ(edit.TitleBox->text(), "alpha");
    EXPECT_EQ(edit.ContentBox->currentText(), "Pics");
    edit.TitleBox->setText("typed");
    edit.LoadButton->click();
    EXPECT_TRUE(edit.LogoShown());
    // Both ways out must drop the typed title and the loaded logo alike.
    if (closeBox) edit.close();
    else edit.CloseButton->click();
    EXPECT_TRUE(Locate("alpha"));
    EXPECT_FALSE(Locate("typed"));
    // The failed search for "typed" has left the cursor at the end, so the row is found again
    // before its flag is read.
    ASSERT_TRUE(Locate("alpha"));
    EXPECT_EQ(urlman.FieldByName("Graphicflag")->AsInteger(), 0);
  }

  // A file that cannot be read: the error box, and the logo as it was.
  ASSERT_TRUE(Locate("alpha"));
  {
    Turledi edit(*catalogue_);
    const QString missing = folder_.file("gone.bmp");
    edit.ChooseFile = [&](QWidget*) { return missing; };
    edit.show();
    edit.LoadButton->click();
    // The failed load must leave the window usable: the same window goes on to load a real picture
    // and post it.
    EXPECT_EQ(boxes_.errors, QStringList{"Cannot open file '" + missing + "'"});
    EXPECT_FALSE(edit.LogoShown());
    // Then a picture, and OK: the picture's bytes unchanged, the flag 1, the edits posted.
    edit.ChooseFile = [&](QWidget*) { return picture; };
    edit.LoadButton->click();
    edit.TitleBox->setText("alpha renamed");
    edit.ContentBox->setCurrentText("Games");
    edit.OkButton->click();
    // The error was expected; left in the recorder it would fail the check in TearDown.
    boxes_.errors.clear();
  }
  ASSERT_TRUE(Locate("alpha renamed"));
  EXPECT_EQ(urlman.FieldByName("Graphicflag")->AsInteger(), 1);
  EXPECT_EQ(QByteArray::fromStdString(urlman.FieldByName("Graphic")->AsString()), pictureBytes);
  EXPECT_EQ(urlman.FieldByName("art")->AsString(), "Games");
  // A new window on the same row has to take the logo from the table, which shows that it was
  // stored and can be drawn again.
  Turledi shown(*catalogue_);
  shown.show();
  EXPECT_TRUE(shown.LogoShown());
  shown.CloseButton->click();
}

TEST_F(Links, TheShortcutReaderWalksTheFolderOnceAndTakesOnlyWebAddresses) {
  quilltest::TempFolder favourites;
  const QString root = favourites.path();
  ASSERT_TRUE(QDir(root).mkpath("sub/deeper"));
  ASSERT_TRUE(QDir(root).mkpath(".hidden"));
  WriteFile(root + "a.url", "[InternetShortcut]\r\nURL=http://same.example/\r\n");
  // Extension and section name in other letter case and blanks around key and value must all be
  // accepted, while BASEURL in another section must not be taken for the address.
  WriteFile(root + "b.URL", "[DEFAULT]\r\nBASEURL=x\r\n[internetshortcut]\r\n url = http://same.example/ \r\n");
  WriteFile(root + "none.url", "[InternetShortcut]\r\nIconIndex=0\r\n");
  WriteFile(root + "local.url", "[InternetShortcut]\r\nURL=file:///etc/passwd\r\n");
  WriteFile(root + "script.url", "[InternetShortcut]\r\nURL=javascript:alert(1)\r\n");
  WriteFile(root + "other.url", "[Other]\r\nURL=http://wrong-section.example/\r\n");
  // A valid shortcut under another extension: it must not appear in the result at all, not even as
  // an empty entry.
  WriteFile(root + "notes.txt", "[InternetShortcut]\r\nURL=http://not-a-shortcut.example/\r\n");
  WriteFile(root + "sub/c.url", "[InternetShortcut]\nURL=https://sub.example/page?q=1\n");
  WriteFile(root + "sub/deeper/d.url", "[InternetShortcut]\nURL=https://deeper.example/\n");
  WriteFile(root + ".hidden/e.url", "[InternetShortcut]\nURL=https://hidden.example/\n");
  WriteFile(root + "long.url", "[InternetShortcut]\nURL=http://long.example/" + QByteArray(5000, 'x') + "\n");
  // Links back up the tree and to itself: walked once at most.
  ASSERT_TRUE(QFile::link(root, root + "sub/deeper/up"));
  ASSERT_TRUE(QFile::link(root + "sub", root + "sub/loop"));

  const QStringList got = quill::CollectShortcutAddresses(root);
  // The address is longer than the limit and is expected cut off there, not dropped.
  const QString longAddress = QString("http://long.example/" + QString(5000, 'x')).left(quill::kShortcutUrlLimit);
  // The folder's own shortcuts (in the file system's order) before those below it.
  QStringList own = got.mid(0, 7);
  // Seven shortcuts lie directly in the folder. The file system's order is not fixed, so both
  // sides are sorted. The four empty entries are none, local, script and other: a shortcut without
  // a usable web address keeps its place as an empty text.
  std::sort(own.begin(), own.end());
  QStringList expectedOwn = {"", "", "", "", "http://same.example/", "http://same.example/", longAddress};
  std::sort(expectedOwn.begin(), expectedOwn.end());
  EXPECT_EQ(own, expectedOwn);
  // The rest must be exactly these two, the nearer folder first; anything from the hidden folder
  // or a second pass through a link would lengthen the list.
  EXPECT_EQ(got.mid(7), (QStringList{"https://sub.example/page?q=1", "https://deeper.example/"}));
  EXPECT_EQ(quill::CollectShortcutAddresses(root + "not-there"), QStringList());
}

TEST_F(Links, TheFavouritesWindowListsTheShortcutsAndOffersOneToAdd) {
  quilltest::TempFolder favourites;
  WriteFile(favourites.file("one.url"), "[InternetShortcut]\nURL=http://one.example/\n");
  Turlfavo window(*catalogue_, favourites.path());
  QString offered;
  int added = 0;
  // Replaces the modal run of a dialog: it counts the call, notes the address offered and answers
  // Rejected, so no link is added.
  window.RunDialog = [&](QDialog& d) {
    ++added;
    if (auto* add = qobject_cast<Turladd*>(&d)) offered = add->UrlBox->text();
    return int(QDialog::Rejected);
  };
  window.resize(400, 300);
  window.show();
  window.AddButton->click();  // an empty address box offers nothing
  EXPECT_EQ(added, 0);
  window.LoadButton->click();
  ASSERT_EQ(window.List->count(), 1);
  // The signal is sent directly, so the test needs no mouse position.
  emit window.List->itemClicked(window.List->item(0));
  EXPECT_EQ(window.UrlBox->text(), "http://one.example/");
  window.AddButton->click();
  EXPECT_EQ(added, 1);
  EXPECT_EQ(offered, "http://one.example/");
  // The stripes go on below the last item: the second item height is light green.
  const QImage drawn = window.List->viewport()->grab().toImage();
  // With one item in the list, h + h / 2 is the middle of the second stripe and 2 * h + h / 2 the
  // middle of the third, both below the last item. The window was sized above so that the list has
  // room for them.
  const int h = window.List->ItemHeight();
  EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, h + h / 2), QColor(238, 247, 219));
  EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, 2 * h + h / 2), QColor(220, 228, 245));

  // A folder that is not there leaves the list as it is.
  Turlfavo elsewhere(*catalogue_, favourites.file("missing"));
  // A load that cleared the list before looking for the folder would lose this item.
  elsewhere.List->addItem("kept");
  elsewhere.LoadButton->click();
  EXPECT_EQ(elsewhere.List->count(), 1);
}

}  // namespace
