// The windows that lead out of the program: addresses built from parts, mail handed to a
// stand-in composer, the office's subject checks, the partner sites as one list, the game
// information dialog and the update window.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include "app/editing/EntryCommands.h"
#include "app/export/TextExport.h"
#include "app/main/MainWindow.h"
#include "app/online/EntryDialogs.h"
#include "app/online/OnlinePage.h"
#include "app/online/SiteWindows.h"
#include "app/platform/MailComposer.h"
#include "app/platform/MailLink.h"
#include "app/platform/UrlOpener.h"
#include "app/editing/EditorFixture.h"

namespace {

// Registers itself as the program's opener for as long as it lives, so the scope of the variable
// decides which calls are recorded. The destructor sets the opener to null and does not restore an
// earlier one, so two recorders must not overlap.
class UrlRecorder : public quill::IUrlOpener {
 public:
  UrlRecorder() { quill::SetUrlOpeners(this); }
  ~UrlRecorder() override { quill::SetUrlOpeners(nullptr); }
  bool OpenUrl(const QUrl& url) override {
    // The fully encoded form is kept because the tests compare percent escapes such as %20; Qt's
    // default text form would show some of them decoded.
    opened << url.toString(QUrl::FullyEncoded);
    return true;
  }
  QStringList opened;
};

class ComposerRecorder : public quill::IMailComposer {
 public:
  ComposerRecorder() { quill::SetMailComposer(this); }
  ~ComposerRecorder() override { quill::SetMailComposer(nullptr); }
  // The attachment is read during the call, so a later check of its bytes does not depend on the
  // file still being there. A file that cannot be opened gives an empty array.
  bool Compose(const quill::TMailMessage& m) override {
    messages.push_back(m);
    QFile f(m.attachment);
    attachmentBytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    return answer;
  }
  std::vector<quill::TMailMessage> messages;
  QByteArray attachmentBytes;
  // Set to false to play a composer that fails; the message is recorded all the same.
  bool answer = true;
};

// Index 0 is the home site and 1 to 3 are the partners in order. The addresses differ on purpose:
// Kelvaro has a path without a closing slash, so joining has to add one, and Pellitor is ftp, so
// it must be refused.
std::array<quill::TSite, 4> Sites() {
  quill::TQuillSettings s;
  s.homeSite = "https://quillrun.example/";
  s.partners[0] = {"Varnhold", "https://varnhold.example.org/", {}};
  s.partners[1] = {"Kelvaro", "https://kelvaro.example.org/base", {}};
  s.partners[2] = {"Pellitor", "ftp://pellitor.example.org/", {}};
  return quill::NetworkSites(s);
}

TEST(OnlinePage, TheAddressPerKindAndFlagIsBuiltFromPartsWithOneSlash) {
  quilltest::App();
  // The kind picks the folder: 1 gives files, 2 gives wfiles, 3 gives cfiles. A flag of 1 or 2
  // opens a page, 0 and -1 do not. In the fourth case the blank, "?" and "#" must be escaped, or
  // the entry's name would turn into a query and a fragment.
  struct Case {
    int kind, flag;
    const char* seite;
    int site;
    const char* expected;  // nullptr: nothing opens
  } cases[] = {
      {1, 1, "1234", 0, "https://quillrun.example/files/1234"},
      {2, 1, "77", 1, "https://varnhold.example.org/wfiles/77"},
      {3, 2, "9", 2, "https://kelvaro.example.org/base/cfiles/9"},
      {1, 1, "a b?c#d", 0, "https://quillrun.example/files/a%20b%3Fc%23d"},
      {1, 0, "1234", 0, nullptr},    // the user's own entry has no online page
      {1, -1, "1234", 0, nullptr},
      {0, 1, "1234", 0, nullptr},    // the own base has no online kind
      {1, 1, "1234", 3, nullptr},    // a site that is no web address
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.flag) + "/" + c.seite);
    // A fresh recorder per case keeps an address opened by one case out of the comparison of the
    // next.
    UrlRecorder urls;
    Tonline online(c.kind, c.flag, QString::fromLatin1(c.seite), Sites());
    EXPECT_EQ(online.GoOnline(c.site), c.expected != nullptr);
    // Checked besides the return value, so a refusal that still opened something would be noticed.
    EXPECT_EQ(urls.opened, c.expected ? QStringList{QString::fromLatin1(c.expected)} : QStringList());
  }
}

TEST(SendCheat, TheEntryGoesToTheComposerAsACleanedAttachmentInAPrivateFolder) {
  quilltest::App();
  quilltest::MessageRecorder boxes;
  ComposerRecorder composer;
  // The title holds a climb out of the folder, blanks, a colon and a dot. The attachment is
  // expected as "Half-Life 2: Episode.txt": the leading "../" is gone and ".One" is cut off at the
  // last dot.
  Tsend send("../Half-Life 2: Episode.One", "line 1\r\nline 2", "https://quillrun.example/");
  EXPECT_EQ(send.StatusText(), " ");
  EXPECT_FALSE(send.SendClick());
  EXPECT_EQ(send.StatusText(), " No Email!");
  EXPECT_TRUE(composer.messages.empty());

  // Typed text that looks like an option of the mail command, followed by a blank and a real
  // address; the argument checks below follow it through.
  send.EmailBox->setText("--attach=/etc/passwd friend@example.org");
  EXPECT_TRUE(send.SendClick());
  ASSERT_EQ(composer.messages.size(), 1u);
  const quill::TMailMessage& m = composer.messages[0];
  EXPECT_EQ(m.subject, "New Cheat from Quillrun 2007");
  EXPECT_EQ(m.body, "Hi i found this Cheat\non Quillrun 2007\nhttps://quillrun.example/\n   \n   ");
  EXPECT_EQ(QFileInfo(m.attachment).fileName(), "Half-Life 2: Episode.txt");
  // absolutePath() ends without a slash while the hand-off folder's name carries one, so it is
  // added before comparing.
  EXPECT_EQ(QFileInfo(m.attachment).absolutePath() + "/", quill::PrivateHandOffFolder());
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(quill::PrivateHandOffFolder()).constData(), &st), 0);
  // The mask keeps the nine permission bits and drops the file type; 0700 leaves access to the
  // owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(composer.attachmentBytes, quill::ExportBytes("line 1\r\nline 2", "https://quillrun.example/"));
  // The address box is emptied after a successful hand-over.
  EXPECT_TRUE(send.EmailBox->text().isEmpty());

  // The recipient is one mailto: argument at the end: typed text never becomes an option.
  const QStringList args = quill::XdgEmailArguments(m);
  EXPECT_EQ(args.mid(0, 5), (QStringList{"--utf8", "--subject", m.subject, "--body", m.body}));
  EXPECT_EQ(args.mid(5, 2), (QStringList{"--attach", m.attachment}));
  // Five arguments for encoding, subject and body, two for the attachment and one for the
  // recipient make eight, so a blank in the typed address has not split it into a further
  // argument.
  EXPECT_EQ(args.size(), 8);
  EXPECT_TRUE(args.last().startsWith("mailto:--attach=/etc/passwd%20friend@example.org")) << args.last().toStdString();

  // No composer: the error text, nothing else.
  composer.answer = false;
  Tsend again("Doom", "x", "https://quillrun.example/");
  again.EmailBox->setText("friend@example.org");
  EXPECT_FALSE(again.SendClick());
  EXPECT_EQ(boxes.errors, QStringList{"Error while trying to send email"});
}

TEST(SendCheat, AttachmentNamesKeepThePartBeforeTheLastDotAndStayInTheFolder) {
  // "../../etc/x" shows the order of the steps: slashes and leading dots go first, leaving "etcx",
  // and then the cut at the last dot finds nothing. Cutting first would leave "../." and lose the
  // name. "..." has nothing left after cleaning and falls back to "cheat".
  const std::pair<const char*, const char*> cases[] = {
      {"Doom", "Doom.txt"}, {"Doom.II", "Doom.txt"}, {"a.b.c", "a.b.txt"}, {"../../etc/x", "etcx.txt"}, {"...", "cheat.txt"}};
  for (const auto& [title, name] : cases) EXPECT_EQ(Tsend::AttachmentName(title), name) << title;
}

TEST(Office, BlankSubjectsAreRefusedAndSubjectsArePercentEncoded) {
  quilltest::App();
  quilltest::MessageRecorder boxes;
  UrlRecorder urls;
  quill::TQuillSettings s;
  s.authorMail = "author@quillrun.example";
  s.submitMail = "submit@quillrun.example";
  s.homeSite = "https://quillrun.example/";
  // The page number counts from 1 while the tab index counts from 0, so 2 shows tab 1.
  Tofficce office(s, 2);
  EXPECT_EQ(office.PageControl->currentIndex(), 1);
  // Three blanks must count as no subject, so a test for an empty string alone would not be
  // enough.
  office.SubjectBox->setEditText("   ");
  EXPECT_FALSE(office.SendProposal());
  EXPECT_FALSE(office.SendSubmission());  // nothing chosen yet
  EXPECT_EQ(boxes.messages, (QStringList{"Which Subject?", "Which System?"}));
  EXPECT_TRUE(urls.opened.isEmpty());

  office.SubjectBox->setEditText("Proposal for... & more?");
  EXPECT_TRUE(office.SendProposal());
  // findText() gives -1 for an unknown caption, which would leave nothing chosen, and the
  // submission below would then be refused.
  office.SystemBox->setCurrentIndex(office.SystemBox->findText("Submit a Wii Cheat"));
  EXPECT_TRUE(office.SendSubmission());
  office.OpenForum();
  office.Subscribe();
  // The two mails go to different configured addresses. In the first subject "&" becomes %26 and
  // "?" becomes %3F; a bare "&" would start another mail field.
  EXPECT_EQ(urls.opened, (QStringList{"mailto:author@quillrun.example?subject=Proposal%20for...%20%26%20more%3F",
                                      "mailto:submit@quillrun.example?subject=Submit%20a%20Wii%20Cheat",
                                      "https://quillrun.example/cheatsforum.htm", "https://quillrun.example/newlet.htm"}));
  // A configured address cannot add fields of its own: it stays one percent-encoded recipient.
  EXPECT_EQ(quill::MailtoUrl("a@b.example?cc=x@y.example", "s").toString(QUrl::FullyEncoded),
            "mailto:a@b.example%3Fcc%3Dx@y.example?subject=s");
}

TEST(Networks, OneListOfSitesNamesTheTabsAndTheButtonsOpenTheirSites) {
  quilltest::App();
  UrlRecorder urls;
  Tnetworks networks(Sites(), 3);
  ASSERT_EQ(networks.PageControl->count(), 4);
  EXPECT_EQ(networks.PageControl->currentIndex(), 2);
  const QStringList captions{" Quillrun", "Varnhold", "Kelvaro", "Pellitor"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(networks.PageControl->tabText(i), captions[i]);
  networks.SiteButtons[1]->click();
  networks.SiteButtons[3]->click();  // not a web address: nothing opens
  EXPECT_EQ(urls.opened, QStringList{"https://varnhold.example.org/"});
}

class OnlineWindows : public quilltest::EditorFixture {};

TEST_F(OnlineWindows, TheNetworkMenuListsTheSitesOfTheSettingsAndOpensTheirTabs) {
  // The program's settings as read from a file without a [sites] group: the sites' own names.
  quill::TQuillSettings settings = quill::LoadSettings(folder_.path(), QProcessEnvironment());
  settings.databasePassword = quilltest::kEditorPassword;
  catalogue_.reset();  // the main window opens the catalogue itself
  auto form = std::make_unique<TForm1>(folder_.path(), settings, nullptr);
  // The form opens the catalogue with the password put into the settings above, so a wrong one
  // shows here and not as a missing menu.
  ASSERT_TRUE(form->TablesOpen());
  QMenu* network = nullptr;
  for (QMenu* m : form->menuBar()->findChildren<QMenu*>())
    if (m->title() == "Network") network = m;
  ASSERT_NE(network, nullptr);
  QStringList captions;
  for (QAction* a : network->actions()) captions << a->text();
  // The menu's order differs from that of the tabs: Kelvaro stands before Varnhold here, so a menu
  // position cannot be used as a site number.
  EXPECT_EQ(captions, (QStringList{"Quillrun", "Kelvaro", "Varnhold", "Pellitor"}));
  int shownTab = -1;
  // The menu action shows a modal window and does not return until it closes. The timer is queued
  // beforehand and fires inside that window's own event loop, where it notes the tab and accepts;
  // without it the test would hang.
  QTimer::singleShot(0, [&] {
    if (auto* w = qobject_cast<Tnetworks*>(QApplication::activeModalWidget())) {
      shownTab = w->PageControl->currentIndex();
      w->accept();
    }
  });
  // Position 2 is Varnhold. It is stored as site 2, counted from 1 with the home site first, and
  // its tab index is therefore 1.
  network->actions()[2]->trigger();
  EXPECT_EQ(form->NetworkSite, 2);
  EXPECT_EQ(shownTab, 1);
  form->close();
}

TEST_F(OnlineWindows, GameInfoStoresTheDeveloperAndAnEmptyUrlForHttpAlone) {
  TZovuDevir& cheat = catalogue_->cheat;
  ASSERT_TRUE(cheat.Locate("id", TVariant(2), 0));
  {
    Tgameinf info(cheat, "Devco", "");
    EXPECT_EQ(info.UrlBox->text(), "http://");
    info.DeveloperBox->setText("New Devs");
    info.OkClick();
    EXPECT_EQ(info.Developer(), "New Devs");
    // OkClick() fills the fields of the current row but does not write it; the caller's Post does.
    cheat.Post();
  }
  EXPECT_EQ(Value("cheat", 2, "devel").AsString(), "New Devs");
  EXPECT_TRUE(Value("cheat", 2, "devurl").IsNull());
  ASSERT_TRUE(cheat.Locate("id", TVariant(2), 0));
  Tgameinf info(cheat, "New Devs", "");
  info.UrlBox->setText("https://newdevs.example/");
  info.OkClick();
  cheat.Post();
  EXPECT_EQ(Value("cheat", 2, "devurl").AsString(), "https://newdevs.example/");
}

TEST_F(OnlineWindows, TheUpdateWindowListsTheUpdateTableAndOpensTheUpdatePage) {
  UrlRecorder urls;
  TZovuDevir& update = catalogue_->update;
  // The window opens the table if need be and puts it back on closing, so the earlier state is
  // noted here and compared after the inner block has destroyed the window.
  const bool wasOpen = update.Active();
  {
    Tupdateform form(update, catalogue_->DSupdate, "https://quillrun.example/");
    EXPECT_TRUE(update.Active());
    EXPECT_EQ(form.Grid->model()->headerData(0, Qt::Horizontal).toString(), "Update");
    form.UpdateClick();
  }
  EXPECT_EQ(update.Active(), wasOpen);
  EXPECT_EQ(urls.opened, QStringList{"https://quillrun.example/update.htm"});
}

TEST(Addresses, NoWebOrMailAddressIsWrittenIntoTheProgramOutsideTheSettingsDefaults) {
  const QRegularExpression address(R"((https?://[A-Za-z0-9])|([A-Za-z0-9._%+-]+@[A-Za-z0-9-]+\.[A-Za-z]))");
  QStringList found;
  QDirIterator it(QStringLiteral(QUILL_SOURCE_DIR "/app"), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (path.endsWith("/app/platform/Settings.cpp")) continue;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    int line = 0;
    for (const QByteArray& text : f.readAll().split('\n')) {
      // Counted before the comment lines are skipped, so the reported number is the real one in
      // the file.
      ++line;
      const QString s = QString::fromUtf8(text);
      if (s.trimmed().startsWith("//")) continue;  // comments may describe an address's form
      if (address.match(s).hasMatch()) found << path.mid(path.indexOf("/app/")) + ":" + QString::number(line);
    }
  }
  EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();
}

}  // namespace
