// The own-base and links windows as a user meets them, offscreen, on the editing catalogue: each
// lays out its captions and controls so that every button's caption fits; when
// QUILLRUN_SCREENSHOT_DIR names a folder, a PNG of each is written there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTextStream>
#include <memory>

#include "app/support/Screenshots.h"
#include "app/editing/EditorFixture.h"
#include "app/ownbase/LinkDialogs.h"
#include "app/ownbase/OwnInfo.h"
#include "app/ownbase/copyown.h"
#include "app/ownbase/takebase.h"

namespace {

class OwnBaseScreenshots : public quilltest::EditorFixture {};

TEST_F(OwnBaseScreenshots, EveryWindowShowsItsCaptionAndControls) {
  quill::TCatalogue& c = *catalogue_;
  // A link to edit, one record of an earlier edition, and a folder with two shortcuts.
  ASSERT_TRUE(c.urlman.Active());
  c.urlman.Append();
  c.urlman.FieldByName("Titel")->SetAsString("Quillrun home");
  c.urlman.FieldByName("url")->SetAsString("https://quillrun.example/");
  c.urlman.FieldByName("art")->SetAsString("Cheats");
  c.urlman.FieldByName("email")->SetAsString("info@quillrun.example");
  c.urlman.FieldByName("Text")->SetAsString("The home of the catalogue.");
  c.urlman.FieldByName("date")->SetAsDateTime(EncodeDate(2007, 3, 1));
  c.urlman.FieldByName("Graphicflag")->SetAsInteger(0);
  c.urlman.Post();
  quilltest::TempFolder editions, favourites;
  {
    QFile record(editions.file("Base2005.ini"));
    ASSERT_TRUE(record.open(QIODevice::WriteOnly));
    QTextStream(&record) << "Cheat=" << folder_.path() << "\nZahl=1\n";
    for (const char* name : {"a.url", "b.url", "c.url"}) {
      QFile s(favourites.file(name));
      ASSERT_TRUE(s.open(QIODevice::WriteOnly));
      QTextStream(&s) << "[InternetShortcut]\nURL=https://" << name << ".example/\n";
    }
  }
  // The copy window on a PC cheat whose title the own base has already (so it asks).
  ASSERT_TRUE(c.cheat.Locate("id", TVariant(2), 0));

  std::vector<std::pair<const char*, std::unique_ptr<QDialog>>> windows;
  windows.emplace_back("copyown", std::make_unique<Tcopyownb>(c, 1));
  windows.emplace_back("copinf", std::make_unique<Tcopinf>());
  auto take = std::make_unique<Ttakeownbase>(c, editions.path());
  take->Ticks[4]->setVisible(true);
  take->Status->setText("Copy Own Base successfully...");
  windows.emplace_back("takeownbase", std::move(take));
  windows.emplace_back("ownbaseinfo", std::make_unique<TOwnInfo>());
  auto add = std::make_unique<Turladd>(c);
  add->Status->setText(" No Page Title!");
  windows.emplace_back("urladd", std::move(add));
  windows.emplace_back("urledi", std::make_unique<Turledi>(c));

  windows.emplace_back("urlsortby", std::make_unique<Turlsortby>(c.linksql));
  auto favo = std::make_unique<Turlfavo>(c, favourites.path());
  favo->LoadFavouritesClick();
  favo->List->setCurrentRow(1);
  windows.emplace_back("urlfavo", std::move(favo));

  const QString out = quilltest::ScreenshotFolder();
  for (auto& [name, window] : windows) {
    SCOPED_TRACE(name);
    quilltest::ShowCheckAndShoot(*window, out, QStringLiteral("ownbase-%1.png").arg(name), quilltest::TLabels::Checked);
    window->close();
  }
  // The link editor with a logo loaded (the window cancels it when it closes).
  QImage logo(120, 60, QImage::Format_RGB32);
  logo.fill(QColor(30, 90, 160));
  const QString logoFile = favourites.file("logo.bmp");
  ASSERT_TRUE(logo.save(logoFile, "BMP"));
  Turledi withLogo(c);
  withLogo.ChooseFile = [logoFile](QWidget*) { return logoFile; };
  withLogo.show();
  withLogo.LoadClick();
  QApplication::processEvents();
  EXPECT_TRUE(withLogo.LogoShown());
  if (!out.isEmpty()) EXPECT_TRUE(withLogo.grab().save(QStringLiteral("%1/ownbase-urledi-logo.png").arg(out)));
  withLogo.close();
  // The copy window once the copy is done: the own rows with the title, the message.
  ASSERT_TRUE(c.cheat.Locate("id", TVariant(2), 0));
  Tcopyownb done(c, 1);
  done.show();
  done.CopyClick();
  QApplication::processEvents();
  EXPECT_TRUE(done.DoneLabel->isVisible());
  if (!out.isEmpty()) EXPECT_TRUE(done.grab().save(QStringLiteral("%1/ownbase-copyown-done.png").arg(out)));
  done.close();
  // The link editor's edits and the copy window's state end with the windows.
  c.urlman.Cancel();
  c.cheat.Cancel();
}

}  // namespace
