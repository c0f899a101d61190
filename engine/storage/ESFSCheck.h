// Consistency check of an open container, for the inspector program and for tests.
//
// Reads every allocation-map page, directory page, file map page and file data page and checks
// its checksum; checks that every page in use has exactly one owner (the maps, the directory or
// one file), that no owned page is marked free, and that no extent marked entirely free holds a
// used page. Nothing is written.
#pragma once

#include <string>
#include <vector>

class TESingleFileSystem;

struct TESFSCheckReport {
  std::vector<std::string> Problems;
  // Pages in use that nothing owns (space lost, nothing damaged); also listed in Problems.
  int LostPages = 0;
  bool Sound() const { return Problems.empty(); }
  // Sound apart from lost pages.
  bool SoundButLost() const { return static_cast<int>(Problems.size()) == LostPages; }
};

TESFSCheckReport CheckContainer(TESingleFileSystem& fs);

// The full path of a directory entry ("\sub\name"), for listings and reports.
std::string ESFSItemPath(TESingleFileSystem& fs, int itemNo);
