// The online version page of an entry, Tonline ("Zivud Arozuzo"): one row per site (the home
// site and the three partner sites) with a "Go Online..." button that opens the entry's page
// on that site in the browser.
//
// The window is told the collection (OnlineKind: 1 PC cheats, 2 walkthroughs, 3 console
// cheats) and the current query row's flag and seite when it opens. A row whose flag is 0 or
// less (the user's own entry) has no online page: no button opens anything. Addresses go out
// only as http or https addresses (OpenWebAddress).
#pragma once

#include <QDialog>
#include <QString>
#include <array>

class QPushButton;

class Tonline : public QDialog {
  Q_OBJECT

 public:
  // sites: the home site, then the partner sites Varnhold, Kelvaro and Pellitor.
  Tonline(int onlineKind, int flag, const QString& seite, const std::array<QString, 4>& sites,
          QWidget* parent = nullptr);

  // The button of a site (0 to 3): opens the entry's page there. Answers whether a page was
  // handed to the browser.
  bool GoOnline(int site);

  std::array<QPushButton*, 4> SiteButtons{};
  QPushButton* CloseButton = nullptr;

 private:
  int onlineKind_;
  int flag_;
  QString seite_;
  std::array<QString, 4> sites_;
};
