// The small windows that lead out of the program: the network of partner sites (Tnetworks),
// the office for proposals, submissions, forum and newsletter (Tofficce), the update window
// (Tupdateform with Tupinfo) and the About box (TfrmAbout). Every page goes to the desktop's
// browser and every mail link to its mail program, built as URLs (UrlOpener.h); the windows
// never speak a network protocol themselves.
#pragma once

#include <QDialog>
#include <QString>
#include <array>

#include "app/online/Sites.h"
#include "app/platform/Settings.h"

class QComboBox;
class QPushButton;
class QTabWidget;
class QTableView;
class TZovuDevir;
class TDataSource;

// "Quillrun Network": one tab per site with its picture and a button captioned with its
// address that opens its home page. networkSite (1 to 4) is the tab shown first.
class Tnetworks : public QDialog {
  Q_OBJECT

 public:
  Tnetworks(const std::array<quill::TSite, 4>& sites, int networkSite, QWidget* parent = nullptr);
  QTabWidget* PageControl = nullptr;
  std::array<QPushButton*, 4> SiteButtons{};

 private:
  std::array<quill::TSite, 4> sites_;
};

// "Quillrun Office": tab 1 proposals (mail to the author), 2 submissions (mail to the
// editors), 3 forum, 4 newsletter. officePage (1 to 4) is the tab shown first.
class Tofficce : public QDialog {
  Q_OBJECT

 public:
  Tofficce(const quill::TQuillSettings& settings, int officePage, QWidget* parent = nullptr);

  // "Send Message" of tab 1 and "Send" of tab 2: a subject of blanks only shows "Which
  // Subject?" / "Which System?" and opens nothing. Answer whether a mail link was handed on.
  bool SendProposal();
  bool SendSubmission();
  void OpenForum();
  void Subscribe();

  QTabWidget* PageControl = nullptr;
  QComboBox* SubjectBox = nullptr;  // tab 1, free text allowed
  QComboBox* SystemBox = nullptr;   // tab 2

 private:
  quill::TQuillSettings settings_;
};

// "Update Info": what the editions and monthly updates cover.
class Tupinfo : public QDialog {
  Q_OBJECT

 public:
  explicit Tupinfo(QWidget* parent = nullptr);
};

// "Quillrun Update ": the rows of the table update (Issue, OK), how and when to update, a
// button to the home site's update page and one to Tupinfo. The table is opened with the window
// when it was not open, and closed with it in that case only.
class Tupdateform : public QDialog {
  Q_OBJECT

 public:
  Tupdateform(TZovuDevir& update, TDataSource& source, const QString& homeSite, QWidget* parent = nullptr);
  ~Tupdateform() override;
  void UpdateClick();
  QTableView* Grid = nullptr;

 private:
  TZovuDevir& update_;
  bool openedHere_ = false;
  QString homeSite_;
};

// "About": the program, its edition, the author's mail address and the home site.
class TfrmAbout : public QDialog {
  Q_OBJECT

 public:
  TfrmAbout(const quill::TQuillSettings& settings, QWidget* parent = nullptr);
  QPushButton* HomeButton = nullptr;
  QPushButton* MailButton = nullptr;
};
