// The program's settings, read from quillrun.ini in the program folder (Qt's INI format).
//
//   [database] password          QUILLRUN_DB_PASSWORD
//   [sites]    home              QUILLRUN_HOME_SITE
//              partner1..3       QUILLRUN_PARTNER1_SITE .. QUILLRUN_PARTNER3_SITE
//              partner1name..    (the partner sites' names: Varnhold, Kelvaro, Pellitor)
//              partner1picture.. (a picture file shown for the site; empty: a drawn banner)
//   [mail]     submit            QUILLRUN_SUBMIT_MAIL       the editorial address
//              author            QUILLRUN_AUTHOR_MAIL       the author's address
//
// The partner sites are one list, in the order of the network window's tabs 2 to 4; every
// window and menu that names a partner site takes its name, address and picture from it.
//   [folders]  favourites        QUILLRUN_FAVOURITES_DIR
//              editions          QUILLRUN_EDITIONS_DIR      (empty: "quillrun/editions/" under the
//                                                         user's XDG configuration folder)
//
// A non-empty environment variable overrides the file's value. There is no built-in password:
// without one the database opens with an empty password and fails if it has a real one. The
// password is handed to the engine only; nothing here prints, logs or shows it.
#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace quill {

inline constexpr char kSettingsFileName[] = "quillrun.ini";

// A partner site: its name, its web address and the picture file shown for it (may be empty).
struct TPartnerSite {
  QString name;
  QString address;
  QString picture;
};

struct TQuillSettings {
  QString databasePassword;
  QString homeSite;
  TPartnerSite partners[3];   // partner1, partner2, partner3
  QString submitMail;         // the editorial address: "Submit", "Submit a Cheat"
  QString authorMail;         // the author's address: proposals, the About box
  QString favouritesFolder;   // folder of web shortcuts offered to the links manager
  QString editionsFolder;     // folder holding the records of earlier editions
};

// Reads programFolder + "quillrun.ini" (a missing file gives the defaults), then applies env.
TQuillSettings LoadSettings(const QString& programFolder,
                            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

}  // namespace quill
