// The program's settings, read from quillrun.ini in the program folder (Qt's INI format).
//
//   [database] password          QUILLRUN_DB_PASSWORD
//   [sites]    home              QUILLRUN_HOME_SITE
//              partner1..3       QUILLRUN_PARTNER1_SITE .. QUILLRUN_PARTNER3_SITE
//   [mail]     submit            QUILLRUN_SUBMIT_MAIL
//              newsletter        QUILLRUN_NEWSLETTER_MAIL
//   [folders]  favourites        QUILLRUN_FAVOURITES_DIR
//              editions          QUILLRUN_EDITIONS_DIR
//
// A non-empty environment variable overrides the file's value. There is no built-in password:
// without one the database opens with an empty password and fails if it has a real one. The
// password is handed to the engine only; nothing here prints, logs or shows it.
#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace quill {

inline constexpr char kSettingsFileName[] = "quillrun.ini";

struct TQuillSettings {
  QString databasePassword;
  QString homeSite;
  QString partnerSite[3];     // partner1, partner2, partner3
  QString submitMail;         // address of "Submit a Cheat"
  QString newsletterMail;     // address of "Newsletter"
  QString favouritesFolder;   // folder of web shortcuts offered to the links manager
  QString editionsFolder;     // folder holding the records of earlier editions
};

// Reads programFolder + "quillrun.ini" (a missing file gives the defaults), then applies env.
TQuillSettings LoadSettings(const QString& programFolder,
                            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

}  // namespace quill
