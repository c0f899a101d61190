/*
 * Builds the modal windows that lead from the program to its web pages and mail addresses,
 * together with the update list. Each constructor lays out its window and connects the buttons; a
 * click then runs under RunGuarded and ends in OpenWebAddress, OpenMail or a further dialog. The
 * windows with tabs fill them first and then let ShowTab choose the one the caller asked for.
 * Tupdateform is the one that works on a dataset: it opens the set if need be and closes it again
 * when the window goes.
 */
#include "app/online/SiteWindows.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "app/data/DatasetTableModel.h"
#include "app/platform/CloseRow.h"
#include "app/platform/Guard.h"
#include "app/platform/MailLink.h"
#include "app/platform/MessageBoxes.h"
#include "app/platform/UrlOpener.h"
#include "engine/ZovuDevir.h"

namespace {

// The picture of a site: its picture file when it loads, else a banner with its name.
QPixmap SitePicture(const quill::TSite& site) {
  QPixmap picture;
  // The tests run from left to right, so load() is tried just for a path that names an existing
  // file. A file that is no readable picture makes load() fail and falls through to the banner.
  if (!site.picture.isEmpty() && QFileInfo(site.picture).isFile() && picture.load(site.picture))
    return picture.scaled(360, 120, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  // A new pixmap's content is undefined until it is painted, so the gradient below has to cover
  // the whole area before the name is drawn.
  picture = QPixmap(360, 120);
  QPainter p(&picture);
  QLinearGradient g(0, 0, 360, 120);
  g.setColorAt(0, QColor(0x2f, 0x5d, 0x8a));
  g.setColorAt(1, QColor(0x1b, 0x36, 0x57));
  p.fillRect(picture.rect(), g);
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setPointSize(22);
  f.setBold(true);
  p.setFont(f);
  p.drawText(picture.rect(), Qt::AlignCenter, site.name);
  return picture;
}

// Makes a wrapping label for the longer texts. Without the wrapping, a paragraph would ask for its
// full length on one line and stretch the window. The text is read as Latin-1, so the literals
// passed in should be plain ASCII.
QLabel* TextLabel(const char* text, QWidget* parent) {
  auto* label = new QLabel(QString::fromLatin1(text), parent);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

// Callers count tabs from 1 and QTabWidget from 0: 3 selects index 2. A number outside the range,
// such as 0, or 5 with four tabs, leaves the current tab as it is. The tabs have to be added
// before the call, since the range comes from count().
void ShowTab(QTabWidget* tabs, int oneBased) {
  if (oneBased >= 1 && oneBased <= tabs->count()) tabs->setCurrentIndex(oneBased - 1);
}

}  // namespace

// Makes one tab per site, with its picture and a button that carries the site's address as its
// caption. The tab order follows the array, so networkSite 1 stands for sites[0].
Tnetworks::Tnetworks(const std::array<quill::TSite, 4>& sites, int networkSite, QWidget* parent)
    : QDialog(parent), sites_(sites) {
  setWindowTitle(QStringLiteral("Quillrun Network"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  for (size_t i = 0; i < sites_.size(); ++i) {
    auto* page = new QWidget(PageControl);
    auto* pageLayout = new QVBoxLayout(page);
    auto* picture = new QLabel(page);
    picture->setPixmap(SitePicture(sites_[i]));
    picture->setAlignment(Qt::AlignCenter);
    pageLayout->addWidget(picture);
    SiteButtons[i] = new QPushButton(sites_[i].address, page);
    // The index is captured by value and the address is looked up at the click, so the button
    // opens the same entry of sites_ that its caption came from.
    connect(SiteButtons[i], &QPushButton::clicked, this,
            [this, i] { quill::RunGuarded([&] { quill::OpenWebAddress(sites_[i].address); }); });
    pageLayout->addWidget(SiteButtons[i]);
    // The first tab's caption begins with a blank, as the home site's always has.
    PageControl->addTab(page, i == 0 ? QLatin1Char(' ') + sites_[i].name : sites_[i].name);
  }
  ShowTab(PageControl, networkSite);
  layout->addWidget(PageControl);
  quill::AddCloseRow(this, layout);
}

// Builds four tabs in a fixed order: proposal, submission, forum, newsletter. officePage counts
// them from 1, so putting a new tab between them would change what the callers' numbers mean.
Tofficce::Tofficce(const quill::TQuillSettings& settings, int officePage, QWidget* parent)
    : QDialog(parent), settings_(settings) {
  setWindowTitle(QStringLiteral("Quillrun Office"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);

  auto* proposal = new QWidget(PageControl);
  auto* p1 = new QVBoxLayout(proposal);
  p1->addWidget(TextLabel("Thank you for every error report and every proposal you have sent us: many of them made "
                          "their way into this edition. Tell us what you miss, what went wrong or what could be "
                          "better, and we will read it.",
                          proposal));
  SubjectBox = new QComboBox(proposal);
  // The listed subjects are suggestions, and the user may type another. As the first one is
  // selected from the start, SendProposal meets an empty subject just when the user has cleared
  // the box.
  SubjectBox->setEditable(true);
  SubjectBox->addItems({QStringLiteral("New Feature for DataBase "), QStringLiteral("Proposal for..."),
                        QStringLiteral("Found a Bug in 2007 v1.0"), QStringLiteral("Found DataBase at archive..."),
                        QStringLiteral("Add a link")});
  p1->addWidget(SubjectBox);
  p1->addStretch(1);
  auto* sendMessage = new QPushButton(QStringLiteral("Send Message"), proposal);
  connect(sendMessage, &QPushButton::clicked, this, [this] { quill::RunGuarded([&] { SendProposal(); }); });
  p1->addWidget(sendMessage, 0, Qt::AlignRight);
  PageControl->addTab(proposal, QStringLiteral("Proposol "));

  auto* submit = new QWidget(PageControl);
  auto* p2 = new QVBoxLayout(submit);
  p2->addWidget(TextLabel("Do you know cheats, solutions or hints that are not in the data base yet? Send them to "
                          "us, and add your name or mail address if you want to be named with them.",
                          submit));
  p2->addWidget(new QLabel(QStringLiteral("Which System?"), submit));
  SystemBox = new QComboBox(submit);
  // The chosen text itself becomes the mail's subject in SendSubmission, so rewording an item here
  // changes the subject of the mails as well.
  for (const char* s : {"Submit a PC Cheat", "Submit a PC Walkthrough", "Submit a Dreamcast Cheat", "Submit a DVD Cheat",
                        "Submit a Gameboy Advance Cheat", "Submit a Gameboy Color Cheat", "Submit a Gamecube Cheat",
                        "Submit a Super Nintendo Cheat ", "Submit a N-Gage Cheat ", "Submit a Nintendo64 Cheat",
                        "Submit a Nintendo DS", "Submit a Playstation Cheat", "Submit a Playstation 2 Cheat ",
                        "Submit a Playstation 3 Cheat", "Submit a Sega Cheat ", "Submit a Sony PSP Cheat",
                        "Submit a Wii Cheat", "Submit a XBox Cheat", "Submit a XBox 360 Cheat"})
    SystemBox->addItem(QString::fromLatin1(s));
  // The box selects its first item by itself as soon as it is filled. Taking the selection away
  // makes currentText() empty, which is how SendSubmission notices that no system was chosen;
  // without this line, an untouched box would send a PC cheat.
  SystemBox->setCurrentIndex(-1);
  p2->addWidget(SystemBox);
  p2->addStretch(1);
  auto* send = new QPushButton(QStringLiteral("Send"), submit);
  connect(send, &QPushButton::clicked, this, [this] { quill::RunGuarded([&] { SendSubmission(); }); });
  p2->addWidget(send, 0, Qt::AlignRight);
  PageControl->addTab(submit, QStringLiteral("Submit a Cheat"));

  auto* forum = new QWidget(PageControl);
  auto* p3 = new QVBoxLayout(forum);
  auto* forumPicture = new QLabel(forum);
  // The empty picture path makes SitePicture skip the file and paint its banner with this name.
  forumPicture->setPixmap(SitePicture({QStringLiteral("Forum"), {}, {}}));
  p3->addWidget(forumPicture, 0, Qt::AlignCenter);
  p3->addWidget(TextLabel("Meet other players in the forum: ask where you are stuck, share the tricks you found and "
                          "help others past the end boss.",
                          forum));
  p3->addStretch(1);
  auto* forumButton = new QPushButton(QStringLiteral("Forum"), forum);
  connect(forumButton, &QPushButton::clicked, this, [this] { quill::RunGuarded([&] { OpenForum(); }); });
  p3->addWidget(forumButton, 0, Qt::AlignRight);
  PageControl->addTab(forum, QStringLiteral("Forum "));

  auto* newsletter = new QWidget(PageControl);
  auto* p4 = new QVBoxLayout(newsletter);
  auto* newsPicture = new QLabel(newsletter);
  newsPicture->setPixmap(SitePicture({QStringLiteral("Newsletter"), {}, {}}));
  p4->addWidget(newsPicture, 0, Qt::AlignCenter);
  p4->addWidget(TextLabel("The newsletter tells you once a month which cheats and walkthroughs are new and when the "
                          "next update of the data base is out.",
                          newsletter));
  p4->addStretch(1);
  auto* subscribe = new QPushButton(QStringLiteral("Subscribe"), newsletter);
  connect(subscribe, &QPushButton::clicked, this, [this] { quill::RunGuarded([&] { Subscribe(); }); });
  p4->addWidget(subscribe, 0, Qt::AlignRight);
  PageControl->addTab(newsletter, QStringLiteral("Newsletter"));

  // Has to come after the last addTab, or a page not yet added would be out of range and be
  // ignored.
  ShowTab(PageControl, officePage);
  layout->addWidget(PageControl);
  quill::AddCloseRow(this, layout);
  resize(480, 320);
}

bool Tofficce::SendProposal() {
  const QString subject = SubjectBox->currentText();
  // trimmed() serves the test alone: a subject of blanks is refused, while any other goes out
  // exactly as it stands in the box, outer blanks included.
  if (subject.trimmed().isEmpty()) {
    quill::Messages().ShowMessage(QStringLiteral("Which Subject?"));
    return false;
  }
  return quill::OpenMail(settings_.authorMail, subject);
}

// Works like SendProposal but mails to submitMail. The list box is not editable, so the text is
// either one of its items or empty.
bool Tofficce::SendSubmission() {
  const QString choice = SystemBox->currentText();
  if (choice.trimmed().isEmpty()) {
    quill::Messages().ShowMessage(QStringLiteral("Which System?"));
    return false;
  }
  return quill::OpenMail(settings_.submitMail, choice);
}

// The page is named relative to the home site of the settings, so a changed home site moves this
// link, the newsletter's and the update page's together. The result of opening it is not reported
// to the caller.
void Tofficce::OpenForum() { quill::OpenWebAddress(quill::SitePage(settings_.homeSite, QStringLiteral("/cheatsforum.htm"))); }

void Tofficce::Subscribe() { quill::OpenWebAddress(quill::SitePage(settings_.homeSite, QStringLiteral("/newlet.htm"))); }

// Shows fixed text and needs no settings or data, which lets the update window open it with
// nothing but a parent.
Tupinfo::Tupinfo(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Update Info"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral(" Updates Info "), this);
  auto* g = new QVBoxLayout(group);
  g->addWidget(TextLabel("This edition holds the catalogue as it stood when it was made. Each month an update adds "
                         "the cheats, walkthroughs and console codes that came in since, for every collection.\n\n"
                         "The next update is expected on the first day of next month.\n\n"
                         "Updates are not installed automatically: the program never goes online by itself, so "
                         "you decide when an update is fetched and nothing leaves your computer unasked.",
                         group));
  layout->addWidget(group);
  quill::AddCloseRow(this, layout);
  resize(420, 300);
}

// The grid reads through source, while opening and closing act on update, so the two arguments
// belong together. Both have to outlive the window.
Tupdateform::Tupdateform(TZovuDevir& update, TDataSource& source, const QString& homeSite, QWidget* parent)
    : QDialog(parent), update_(update), homeSite_(homeSite) {
  setWindowTitle(QStringLiteral("Quillrun Update "));
  setModal(true);
  // A set that is already open belongs to someone else and stays open afterwards. openedHere_
  // records that this window did the opening, and the destructor closes the set in that case
  // alone.
  if (!update_.Active()) {
    update_.Open();
    openedHere_ = true;
  }
  auto* layout = new QHBoxLayout(this);
  Grid = new QTableView(this);
  // Each column pairs the heading shown with the name of the field it reads. The view does not
  // take ownership of its model, so the model is made a child of Grid and is deleted with it.
  auto* model = new quill::TDatasetTableModel(&source, {{QStringLiteral("Update"), "Issue", {}}, {QStringLiteral("OK"), "OK", {}}},
                                              Grid);
  Grid->setModel(model);
  Grid->verticalHeader()->hide();
  Grid->horizontalHeader()->setStretchLastSection(true);
  // Has to follow setModel: without a model the header has no columns, and the width would be
  // lost.
  Grid->setColumnWidth(0, 180);
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Keeps the list read-only whatever the model would allow.
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(Grid, 1);

  auto* right = new QVBoxLayout;
  auto* group = new QGroupBox(QStringLiteral(" Update Status "), this);
  auto* g = new QVBoxLayout(group);
  g->addWidget(TextLabel("How to update: go online, download the monthly updates as zip files and install them one "
                         "after the other.",
                         group));
  g->addWidget(TextLabel("How often: one edition a month, out on the 1st.", group));
  right->addWidget(group);
  auto* updateButton = new QPushButton(QStringLiteral("Update"), this);
  updateButton->setToolTip(QStringLiteral("Update your DataBase Base"));
  connect(updateButton, &QPushButton::clicked, this, [this] { quill::RunGuarded([&] { UpdateClick(); }); });
  auto* infoButton = new QPushButton(QStringLiteral("Update Info"), this);
  connect(infoButton, &QPushButton::clicked, this, [this] {
    quill::RunGuarded([&] {
      // The dialog lives on the stack: exec() returns when it is closed, and it then removes
      // itself from its parent's children, so it is not deleted twice.
      Tupinfo info(this);
      info.exec();
    });
  });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(updateButton);
  buttons->addWidget(infoButton);
  right->addLayout(buttons);
  right->addStretch(1);
  quill::AddCloseRow(this, right);
  // The grid and this column have the same stretch factor, so they share extra width evenly.
  layout->addLayout(right, 1);
  resize(640, 320);
}

Tupdateform::~Tupdateform() {
  // An exception that leaves a destructor ends the program, so closing runs under RunGuarded. The
  // grid and its model are child objects, deleted after this body, and so still exist while the
  // set is closed.
  if (openedHere_) quill::RunGuarded([&] { update_.Close(); });
}

// Just opens the update page in the browser; nothing is downloaded or installed here.
void Tupdateform::UpdateClick() { quill::OpenWebAddress(quill::SitePage(homeSite_, QStringLiteral("/update.htm"))); }

TfrmAbout::TfrmAbout(const quill::TQuillSettings& settings, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(QStringLiteral("Quillrun 2007"), this);
  QFont f = title->font();
  f.setPointSize(f.pointSize() + 8);
  f.setBold(true);
  title->setFont(f);
  layout->addWidget(title, 0, Qt::AlignCenter);
  layout->addWidget(new QLabel(QStringLiteral("The catalogue of game cheats, walkthroughs and console codes"), this), 0,
                    Qt::AlignCenter);
  layout->addWidget(new QLabel(QStringLiteral("Edition 2007, version 1.0"), this), 0, Qt::AlignCenter);
  auto* mailRow = new QHBoxLayout;
  mailRow->addStretch(1);
  mailRow->addWidget(new QLabel(QStringLiteral("e-mail:"), this));
  MailButton = new QPushButton(settings.authorMail, this);
  MailButton->setFlat(true);
  // The click handlers capture copies of the mail address and of the home site below, so they do
  // not depend on the caller's settings object still being there.
  const QString author = settings.authorMail;
  connect(MailButton, &QPushButton::clicked, this,
          [author] { quill::RunGuarded([&] { quill::OpenMail(author, QStringLiteral("Quillrun 2007")); }); });
  mailRow->addWidget(MailButton);
  mailRow->addStretch(1);
  layout->addLayout(mailRow);
  HomeButton = new QPushButton(settings.homeSite, this);
  const QString home = settings.homeSite;
  connect(HomeButton, &QPushButton::clicked, this, [home] { quill::RunGuarded([&] { quill::OpenWebAddress(home); }); });
  layout->addWidget(HomeButton, 0, Qt::AlignCenter);
  quill::AddCloseRow(this, layout);
  // Fixes the window at the size its content needs but at least 380 wide: a hint of 300 by 200
  // gives 380 by 200, and one of 450 by 200 stays. It comes last so that the hint covers all the
  // rows.
  setFixedSize(sizeHint().expandedTo(QSize(380, 0)));
}
