// A small catalogue for the editing tests, written by the test into a temporary folder and
// opened by the catalogue data module: in each of the four collections an entry with id 1 (a
// favourite, with a note, a picture and one stored file) and an entry with id 2 (no details,
// not a favourite); the PC cheat and the console cheat with id 1 each carry a game link.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "app/support/AppTestSupport.h"
#include "app/support/Catalogues.h"
#include "app/catalogue/Catalogue.h"
#include "app/platform/TextCodec.h"
#include "cli/catalogue/CatalogueBuilder.h"
#include "cli/catalogue/CatalogueText.h"
#include "engine/ZovuDevir.h"

namespace quilltest {

namespace qc = quill::catalogue;

inline constexpr char kEditorPassword[] = "editor-test-pw";
inline constexpr char kEditorHome[] = "http://quillrun.example";

inline qc::Entry EditorEntry(qc::Collection c, const char* title, bool details) {
  qc::Entry e;
  e.collection = c;
  e.titel = title;
  e.flag = c == qc::Collection::Own ? 0 : 1;
  e.text = std::string("Text of ") + title + "\r\nsecond line";
  e.devel = "Devco";
  e.devurl = "http://devco.example/";
  e.year = 2003;
  e.adate = {2007, 1, 2};
  e.seite = "1234";
  e.wieoft = 5;
  e.rate = details ? 3 : 0;
  if (c == qc::Collection::Konsole || c == qc::Collection::Own) {
    e.system = c == qc::Collection::Own ? "PC" : "Wii";
    e.art = "Cheat";
  }
  if (details) {
    e.note = std::string("note of ") + title;
    e.noteflag = "Yes";
    e.picture = qc::Attachment{"p.bmp", "p.bmp", "BMbytes", "", 0};
    e.graphicflag = "Yes";
    e.files.push_back({"f.txt", "f.txt", "bytes", "a file", 0});
    e.fileflag = "Yes";
    e.favorit = 1;
  }
  return e;
}

inline void BuildEditorCatalogue(const QString& folder) {
  qc::CatalogueWriter w(std::filesystem::path(folder.toStdString()) / "quillrun.edb", kEditorPassword);
  const std::pair<qc::Collection, const char*> firsts[] = {{qc::Collection::Cheat, "Barrage: The (Game)"},
                                                           {qc::Collection::Walk, "Doom"},
                                                           {qc::Collection::Konsole, "Zelda"},
                                                           {qc::Collection::Own, "Joe's Notes"}};
  for (const auto& [c, title] : firsts) {
    qc::Entry one = EditorEntry(c, title, true);
    if (c == qc::Collection::Cheat) one.gamelinks = {"http://pc.example/1"};
    if (c == qc::Collection::Konsole) one.gamelinks = {"http://console.example/1"};
    w.AddEntry(one);
    w.AddEntry(EditorEntry(c, "Plain", false));
  }
  for (int id : {1, 13, 14, 25, 26}) w.AddOption({id, 0, "", 0x80000008u, 0x80000005u});
  w.Commit();
}

// The catalogue on the editing catalogue's file, opened as the start-up opens it.
class EditorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    BuildEditorCatalogue(folder_.path());
    catalogue_ = std::make_unique<quill::TCatalogue>();
    catalogue_->SetFile((folder_.path() + "quillrun.edb").toStdString(), kEditorPassword);
    ASSERT_TRUE(catalogue_->Open()) << boxes_.messages.join(" / ").toStdString();
  }
  void TearDown() override {
    catalogue_.reset();
    EXPECT_TRUE(boxes_.errors.isEmpty()) << boxes_.errors.join(" / ").toStdString();
  }

  static int Rows(const char* table, const char* field, int id) { return RowsWithId(table, field, id); }

  // A field of the entry with id, read through a dataset of its own.
  static TVariant Value(const char* table, int id, const char* field) {
    TZovuDevir t;
    t.SetDatabaseName("quillrun");
    t.SetTableName(table);
    t.Open();
    TVariant v;
    if (t.Locate("id", TVariant(id), 0)) v = t.FieldByName(field)->Value();
    t.Close();
    return v;
  }

  MessageRecorder boxes_;
  TempFolder folder_;
  std::unique_ptr<quill::TCatalogue> catalogue_;
};

}  // namespace quilltest
