// Shared by the list windows' tests: a catalogue database written into a temporary folder from
// entries made by the test (or from the starter catalogue in data/), and the catalogue's tables
// opened on it as the main window opens them.
#pragma once

#include <gtest/gtest.h>

#include <QDate>
#include <filesystem>
#include <memory>
#include <string>

#include "app/support/AppTestSupport.h"
#include "app/catalogue/Schema.h"
#include "app/catalogue/Catalogue.h"
#include "app/lists/ListTables.h"
#include "cli/catalogue/CatalogueBuilder.h"
#include "cli/catalogue/CatalogueText.h"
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

// The catalogue on one database file, opened as the program opens it.
inline std::unique_ptr<quill::TCatalogue> OpenCatalogue(const std::string& file) {
  auto catalogue = std::make_unique<quill::TCatalogue>();
  catalogue->SetFile(file, kPassword);
  EXPECT_TRUE(catalogue->Open());
  return catalogue;
}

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
