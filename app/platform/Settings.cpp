/*
 * Fills the settings from one table, in which each entry names a file key, an environment
 * variable, a fallback and the member to write. For each entry the file's value or the fallback is
 * stored first, and a non-empty variable then replaces it.
 */
#include "app/platform/Settings.h"

#include <QSettings>

namespace quill {

TQuillSettings LoadSettings(const QString& programFolder, const QProcessEnvironment& env) {
  // The file name is appended as it is, so programFolder has to end with a separator.
  const QSettings ini(programFolder + QLatin1String(kSettingsFileName), QSettings::IniFormat);
  TQuillSettings s;
  // Where each setting lives in the file, which variable overrides it, and its default.
  struct Entry {
    const char* iniKey;
    const char* variable;
    const char* fallback;
    // Points into the local s, so the table is good only inside this function.
    QString* target;
  };
  const Entry entries[] = {
      {"database/password", "QUILLRUN_DB_PASSWORD", "", &s.databasePassword},
      {"sites/home", "QUILLRUN_HOME_SITE", "https://quillrun.example/", &s.homeSite},
      {"sites/partner1", "QUILLRUN_PARTNER1_SITE", "https://varnhold.example.org/", &s.partners[0].address},
      {"sites/partner1name", "", "Varnhold", &s.partners[0].name},
      {"sites/partner1picture", "", "", &s.partners[0].picture},
      {"sites/partner2", "QUILLRUN_PARTNER2_SITE", "https://kelvaro.example.org/", &s.partners[1].address},
      {"sites/partner2name", "", "Kelvaro", &s.partners[1].name},
      {"sites/partner2picture", "", "", &s.partners[1].picture},
      {"sites/partner3", "QUILLRUN_PARTNER3_SITE", "https://pellitor.example.org/", &s.partners[2].address},
      {"sites/partner3name", "", "Pellitor", &s.partners[2].name},
      {"sites/partner3picture", "", "", &s.partners[2].picture},
      {"mail/submit", "QUILLRUN_SUBMIT_MAIL", "submit@quillrun.example", &s.submitMail},
      {"mail/author", "QUILLRUN_AUTHOR_MAIL", "author@quillrun.example", &s.authorMail},
      {"folders/favourites", "QUILLRUN_FAVOURITES_DIR", "", &s.favouritesFolder},
      {"folders/editions", "QUILLRUN_EDITIONS_DIR", "", &s.editionsFolder},
  };
  // QSettings uses the fallback only for a missing key: a key that is present but empty gives an
  // empty setting.
  for (const Entry& e : entries) {
    *e.target = ini.value(QLatin1String(e.iniKey), QString::fromLatin1(e.fallback)).toString();
    // No variable belongs to such an entry, so the file or the fallback decides.
    if (!*e.variable) continue;
    const QString overridden = env.value(QLatin1String(e.variable));
    if (!overridden.isEmpty()) *e.target = overridden;
  }
  return s;
}

}  // namespace quill
