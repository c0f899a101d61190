// The recursive file search of the new-entry dialogs' file finder: every file below a folder
// whose name matches a pattern, without widgets.
//
// What stays true:
//  - a folder's matching files come first (regular files, hidden ones too; no folders, devices,
//    sockets or pipes), then its subfolders in the order the file system returns them, each
//    searched the same way; names that begin with a dot are not entered;
//  - a symbolic link to a folder is followed only into a folder not seen before in this search
//    (folders are told apart by device and inode), nor into a folder above the start folder (it
//    holds the start folder), so link loops end and nothing is listed twice through them;
//  - the pattern is matched against names only (wildcards * and ?, case ignored, several
//    patterns separated by ';'): it can never lead the search outside the start folder's tree;
//  - folders that cannot be read are passed over;
//  - the search runs on the caller's thread and calls Progress after each folder and every few
//    hundred names; when Progress answers false the search stops at once.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace quill {

class TFileSearch {
 public:
  // Each found file, as a full path.
  std::function<void(const QString& path)> Found;
  // Called often; the folder being searched and the count so far. False stops the search.
  std::function<bool(const QString& folder, int found)> Progress;

  // Searches folder and everything below it; answers the number of files found.
  int Run(const QString& folder, const QString& pattern);
  bool Stopped() const { return stopped_; }

  // The patterns of a "Search for:" text: split at ';', blanks trimmed, empty ones dropped.
  static QStringList Patterns(const QString& text);

 private:
  bool stopped_ = false;
};

}  // namespace quill
