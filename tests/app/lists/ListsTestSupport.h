// Shared by the list windows' tests: a catalogue database written into a temporary folder from
// entries made by the test (or from the starter catalogue in data/), and the catalogue's tables
// opened on it as the main window opens them.
#pragma once

#include <gtest/gtest.h>

#include <QDate>
#include <filesystem>
#include <memory>
#include <string>

#include "app/AppTestSupport.h"
#include "app/Schema.h"
#include "app/lists/ListTables.h"
#include "cli/catalogue/CatalogueBuilder.h"
#include "cli/catalogue/CatalogueText.h"
#include "engine/EasyDatabase.h"
#include "engine/ZovuDevir.h"

namespace liststest {

namespace qc = quill::catalogue;

inline constexpr char kPassword[] = "lists-test-pw";

inline qc::Date ToDate(const QDate& d) { return {d.year(), d.month(), d.day()}; }

inline qc::Entry MakeEntry(qc::Collection c, const std::string& title, const QDate& added,
                           std::optional<QDate> updated = std::nullopt, const std::string& system = "") {
  qc::Entry e;
  e.collection = c;
  e.titel = title;
  e.text = "Text of " + title;
  e.adate = ToDate(added);
  if (updated) e.udate = ToDate(*updated);
  e.flag = c == qc::Collection::Own ? 0 : 1;
  e.seite = e.flag ? "p" + std::to_string(std::hash<std::string>{}(title) % 100000) : "";
  e.system = system;
  if (!system.empty()) e.art = "Cheat";
  return e;
}

// The catalogue's tables on one database file, opened as the main window opens them.
class TCatalogueTables {
 public:
  explicit TCatalogueTables(const std::string& file) {
    db.SetName("EasyDatabase1");
    db.SetDatabaseName(quill::schema::kDatabaseName);
    db.SetDatabaseFileName(file);
    db.SetPassword(kPassword);
    const struct {
      TZovuDevir* t;
      const char* name;
      const char* indexName;
      TDataSource* source;
    } tables[] = {{&cheat, "cheat", nullptr, nullptr},         {&walk, "walk", nullptr, nullptr},
                  {&konsole, "konsole", nullptr, nullptr},     {&own, "own", nullptr, nullptr},
                  {&favorit, "favorit", "@titel", &dsFavorit}, {&favoritw, "favoritw", "@titel", &dsFavoritw},
                  {&favoritc, "favoritc", "@titel", &dsFavoritc}, {&favorito, "favorito", "@titel", &dsFavorito}};
    for (const auto& t : tables) {
      t.t->SetName(t.name);
      t.t->SetDatabaseName(quill::schema::kDatabaseName);
      t.t->SetTableName(t.name);
      if (t.indexName) t.t->SetIndexName(t.indexName);
      else t.t->SetIndexFieldNames("Titel");
      if (t.source) t.source->SetDataSet(t.t);
      t.t->Open();
    }
  }
  ~TCatalogueTables() {
    for (TZovuDevir* t : {&cheat, &walk, &konsole, &own, &favorit, &favoritw, &favoritc, &favorito}) t->Close();
    db.Close();
  }

  quill::TListTables Tables() {
    quill::TListTables t;
    t.cheat = &cheat;
    t.walk = &walk;
    t.konsole = &konsole;
    t.own = &own;
    t.favorit = &favorit;
    t.favoritw = &favoritw;
    t.favoritc = &favoritc;
    t.favorito = &favorito;
    t.favoritSource = &dsFavorit;
    t.favoritwSource = &dsFavoritw;
    t.favoritcSource = &dsFavoritc;
    t.favoritoSource = &dsFavorito;
    return t;
  }

  TEasyDatabase db;
  TZovuDevir cheat, walk, konsole, own, favorit, favoritw, favoritc, favorito;
  TDataSource dsFavorit, dsFavoritw, dsFavoritc, dsFavorito;
};

// Writes the entries into folder/quillrun.edb.
inline std::string WriteCatalogue(const quilltest::TempFolder& folder, const std::vector<qc::Entry>& entries) {
  const std::filesystem::path file = std::filesystem::path(folder.path().toStdString()) / "quillrun.edb";
  qc::CatalogueWriter w(file, kPassword);
  for (const qc::Entry& e : entries) w.AddEntry(e);
  for (int id : {1, 13, 14, 25, 26}) w.AddOption({id, 0, "", 0x80000008u, 0x80000005u});
  w.Commit();
  return file.string();
}

// Writes the starter catalogue of data/ into folder/quillrun.edb.
inline std::string WriteStarterCatalogue(const quilltest::TempFolder& folder) {
  const qc::ReadResult read = qc::readCatalogue(QUILL_SOURCE_DIR "/data");
  EXPECT_TRUE(read.ok());
  const std::filesystem::path file = std::filesystem::path(folder.path().toStdString()) / "quillrun.edb";
  qc::CatalogueWriter w(file, kPassword);
  qc::writeCatalogue(read.catalogue, w);
  w.Commit();
  return file.string();
}

}  // namespace liststest
