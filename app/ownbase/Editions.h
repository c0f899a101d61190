// The records of earlier editions: each edition that was installed on the machine left one
// small INI file in the editions folder, named after the edition's key ("Base2003.ini"),
// holding
//
//   Tabelle=...         (read, not used)
//   Pfad=...            (read, not used)
//   Cheat=/opt/quillrun2003/   the folder of that edition; its catalogue is Cheat + "quillrun.edb"
//   Zahl=1              an edition counts as installed when this reads as an integer
//   Password=...        optional: the password of that edition's catalogue
//
// The keys stand before any section header and are read as ProfileText reads them (values as
// written, commas and blanks included). The folder is the `editionsFolder` setting, by default "quillrun/editions/" under the user's
// XDG configuration folder. The records are only ever read: nothing is created, written or
// removed there, and a record that is not a small regular file counts as missing.
#pragma once

#include <QString>
#include <array>

namespace quill {

struct TQuillSettings;

// One earlier edition: its label in the import window, its key (the record's name without
// ".ini") and its year.
struct TEarlierEdition {
  const char* label;
  const char* key;
  int year;
  bool importable;  // its "Get old Data" takes its own base over (2003 to 2006)
};

// The editions in the window's order: 2001, 2002 v2.0, 2003, 2004, 2005, 2006.
const std::array<TEarlierEdition, 6>& EarlierEditions();

// What the record of an edition holds.
struct TEditionRecord {
  bool installed = false;  // the record exists and its Zahl reads as an integer
  QString tabelle, pfad, cheat;
  int zahl = 0;
  bool hasPassword = false;
  QString password;  // Windows-1252 text for the engine; never shown or logged
  // Cheat followed by "quillrun.edb" (a separator between them when Cheat has none).
  QString DatabaseFile() const;
};

// The editions folder of the settings, ending in '/'.
QString EditionsFolder(const TQuillSettings& settings);

// Reads folder + key + ".ini". A missing, oversized or unreadable record, or one without an
// integer Zahl, gives a record that is not installed.
TEditionRecord ReadEditionRecord(const QString& folder, const TEarlierEdition& edition);

}  // namespace quill
