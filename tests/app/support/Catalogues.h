// Catalogues made by the tests: a small one written from the entries and links a test lists,
// and the starter catalogue of data/. Each is written as "quillrun.edb" into a folder (the
// program folder of the test), with the five display-option rows the start-up reads.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/catalogue/CatalogueBuilder.h"
#include "cli/catalogue/CatalogueText.h"
#include "engine/EasyDatabase.h"
#include "engine/ZovuDevir.h"

namespace quilltest {

namespace qc = quill::catalogue;

// An entry of collection c dated 2 January 2007. Own entries have no origin (flag 0); an entry
// with a system is of the kind "Cheat".
inline qc::Entry MakeEntry(qc::Collection c, const std::string& title, int flag, const std::string& text,
                           const std::string& system = {}) {
  qc::Entry e;
  e.collection = c;
  e.titel = title;
  e.flag = c == qc::Collection::Own ? 0 : flag;
  e.text = text;
  e.adate = {2007, 1, 2};
  e.system = system;
  if (!system.empty()) e.art = "Cheat";
  return e;
}

// A link of the kind "Cheats" dated 1 February 2007.
inline qc::Link MakeLink(const std::string& title, const std::string& url) {
  qc::Link l;
  l.titel = title;
  l.url = url;
  l.art = "Cheats";
  l.date = {2007, 2, 1};
  return l;
}

// Writes folder + "quillrun.edb" with the entries (ids follow their order within each
// collection), the links and the display-option rows 1, 13, 14, 25 and 26.
inline void WriteSmallCatalogue(const QString& folder, const std::string& password,
                                const std::vector<qc::Entry>& entries, const std::vector<qc::Link>& links = {}) {
  qc::CatalogueWriter w(std::filesystem::path(QFile::encodeName(folder).toStdString()) / "quillrun.edb", password);
  for (const qc::Entry& e : entries) w.AddEntry(e);
  for (const qc::Link& l : links) w.AddLink(l);
  for (int id : {1, 13, 14, 25, 26}) w.AddOption({id, 0, "", 0x80000008u, 0x80000005u});
  w.Commit();
}

// Rows of a table of the open catalogue whose field holds id, read through a dataset of its own.
inline int RowsWithId(const char* table, const char* field, int id) {
  TZovuDevir t;
  t.SetDatabaseName("quillrun");
  t.SetTableName(table);
  t.Open();
  int n = 0;
  for (t.First(); !t.Eof(); t.Next())
    if (t.FieldByName(field)->AsInteger() == id) ++n;
  t.Close();
  return n;
}

// The starter catalogue's text, read once per test program.
inline const qc::Catalogue& StarterData() {
  static const qc::ReadResult read = qc::readCatalogue(QUILL_SOURCE_DIR "/data");
  EXPECT_TRUE(read.ok());
  return read.catalogue;
}

// Writes the starter catalogue as folder + "quillrun.edb".
inline void WriteStarterCatalogue(const QString& folder, const std::string& password) {
  qc::CatalogueWriter w(std::filesystem::path(QFile::encodeName(folder).toStdString()) / "quillrun.edb", password);
  qc::writeCatalogue(StarterData(), w);
  w.Commit();
}

// The records of a table as the file holds them now: a copy of the file is opened as a database
// of its own, so nothing that waits in the program's memory is counted.
inline int RecordsOnDisk(const QString& file, const std::string& password, const std::string& table) {
  QTemporaryDir dir;
  const QString copy = dir.filePath(QStringLiteral("copy.edb"));
  if (!QFile::copy(file, copy)) return -1;
  TEasyDatabase db;
  db.SetDatabaseName("on-disk-copy");
  db.SetDatabaseFileName(QFile::encodeName(copy).toStdString());
  db.SetPassword(password);
  TZovuDevir t;
  t.SetDatabaseName("on-disk-copy");
  t.SetTableName(table);
  t.Open();
  const int records = t.RecordCount();
  t.Close();
  db.Close();
  return records;
}

}  // namespace quilltest
