// The dataset layer's cost per change on a catalogue file: entries appended, edited and deleted
// through the entry table as the main window opens it (title order, with its two detail tables
// following it by id), and entries located by id, without a database commit per change (the
// write-behind path; --commit adds one after every post and delete).
//
//   changes-bench FILE [--entries N] [--runs N] [--commit]
//
// FILE is a catalogue made by quillrun-catalogue (the password from QUILLRUN_DB_PASSWORD). Each
// run appends N entries (default 1000), edits each, deletes each (so the table ends as it
// began) and locates N ids; the medians over the runs (default 3) are printed in ms per N.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <random>
#include <string>
#include <vector>

#include "engine/EasyDatabase.h"
#include "engine/ZovuDevir.h"

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string memo(int i, int version) {
  std::string s = "Bench memo " + std::to_string(i) + " version " + std::to_string(version) + ": ";
  while (s.size() < 600) s += "press up, up, down, down, left, right and start on the title screen. ";
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: changes-bench FILE [--entries N] [--runs N] [--commit]\n");
    return 2;
  }
  const std::string file = argv[1];
  int entries = 1000, runs = 3;
  bool commit = false;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--commit") {
      commit = true;
    } else if (a == "--entries" && i + 1 < argc) {
      entries = std::atoi(argv[++i]);
    } else if (a == "--runs" && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "changes-bench: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  const char* password = std::getenv("QUILLRUN_DB_PASSWORD");
  if (!password) {
    std::fprintf(stderr, "changes-bench: QUILLRUN_DB_PASSWORD is not set\n");
    return 2;
  }
  try {
    TEasyDatabase db;
    db.SetDatabaseName("changes");
    db.SetDatabaseFileName(file);
    db.SetPassword(password);
    db.Open();
    TZovuDevir cheat, lager, lagerf;
    TDataSource source(&cheat);
    for (auto [t, name] : {std::pair{&cheat, "cheat"}, {&lager, "lager"}, {&lagerf, "lagerf"}}) {
      t->SetDatabaseName("changes");
      t->SetTableName(name);
    }
    cheat.SetIndexFieldNames("Titel");
    lager.SetIndexName("@ID");
    lagerf.SetIndexName("@id");
    for (TZovuDevir* d : {&lager, &lagerf}) {
      d->SetMasterSource(&source);
      d->SetMasterFields("ID");
    }
    for (TZovuDevir* t : {&cheat, &lager, &lagerf}) t->Open();
    const int lastId = cheat.LastAutoInc();
    std::printf("changes-bench: %d entries in cheat, %d changes per run, %d runs%s\n", cheat.RecordCount(), entries, runs,
                commit ? ", a commit per change" : ", write-behind");
    std::mt19937 rng(2007);
    std::vector<double> insertT, editT, deleteT, locateT;
    long long found = 0;
    auto now = [] { return std::chrono::steady_clock::now(); };
    auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    for (int r = 0; r < runs; ++r) {
      std::vector<int> added;
      const auto t0 = now();
      for (int i = 0; i < entries; ++i) {
        cheat.Append();
        cheat.FieldByName("Titel")->SetAsString("Bench Entry " + std::to_string(i));
        cheat.FieldByName("Text")->SetAsString(memo(i, 0));
        cheat.FieldByName("Devel")->SetAsString("Bench");
        cheat.FieldByName("flag")->SetAsInteger(1);
        cheat.Post();
        if (commit) db.Commit();
        added.push_back(cheat.FieldByName("id")->AsInteger());
      }
      const auto t1 = now();
      for (size_t i = 0; i < added.size(); ++i) {
        if (!cheat.Locate("id", TVariant(added[i]), 0)) continue;
        cheat.Edit();
        cheat.FieldByName("Text")->SetAsString(memo(static_cast<int>(i), 1));
        cheat.Post();
        if (commit) db.Commit();
      }
      const auto t2 = now();
      for (int id : added) {
        if (!cheat.Locate("id", TVariant(id), 0)) continue;
        cheat.Delete();
        if (commit) db.Commit();
      }
      const auto t3 = now();
      for (int i = 0; i < entries; ++i)
        if (cheat.Locate("id", TVariant(1 + static_cast<int>(rng() % static_cast<unsigned>(lastId))), 0)) ++found;
      const auto t4 = now();
      insertT.push_back(ms(t0, t1));
      editT.push_back(ms(t1, t2));
      deleteT.push_back(ms(t2, t3));
      locateT.push_back(ms(t3, t4));
    }
    db.Commit();
    std::printf("insert %.1f ms\nedit %.1f ms\ndelete %.1f ms\nlocate %.1f ms (%lld found)\n", median(insertT),
                median(editT), median(deleteT), median(locateT), found);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "changes-bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
