/*
 * Walks a folder tree depth first with an explicit stack instead of recursion and reports matching
 * regular files through callbacks. Run turns the pattern text into matchers, marks the start
 * folder and those above it as seen, then reads one folder at a time. Matches go to Found as they
 * are read, and subfolders wait on the stack until their folder is finished. Progress is asked
 * between folders and within large ones, and its answer can end the walk.
 */
#include "app/editing/FileSearch.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace quill {

namespace {

using TFolderKey = std::pair<dev_t, ino_t>;

// Uses stat, which follows symbolic links, so a link and its target give the same key. On failure
// key is left as it was.
bool FolderKey(const QByteArray& path, TFolderKey& key) {
  struct stat st {};
  if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  key = {st.st_dev, st.st_ino};
  return true;
}

// Closes a directory stream however the walk leaves it.
struct DirCloser {
  // Owns the stream; null, from a failed opendir, is allowed. It also closes on an early return or
  // when a callback throws.
  DIR* dir;
  ~DirCloser() {
    if (dir) ::closedir(dir);
  }
};

}  // namespace

// "*.txt; ;*.doc " gives "*.txt" and "*.doc". A text without any pattern gives an empty list, and
// Run then finds nothing.
QStringList TFileSearch::Patterns(const QString& text) {
  QStringList out;
  for (const QString& part : text.split(QLatin1Char(';'))) {
    const QString p = part.trimmed();
    if (!p.isEmpty()) out << p;
  }
  return out;
}

int TFileSearch::Run(const QString& folder, const QString& pattern) {
  stopped_ = false;
  std::vector<QRegularExpression> matchers;
  // The converted wildcard is anchored at both ends, so "*.txt" accepts a.txt but not a.txt.bak.
  for (const QString& p : Patterns(pattern))
    matchers.emplace_back(QRegularExpression::wildcardToRegularExpression(p),
                          QRegularExpression::CaseInsensitiveOption);
  auto matches = [&](const QString& name) {
    for (const QRegularExpression& m : matchers)
      if (m.match(name).hasMatch()) return true;
    return false;
  };

  int found = 0;
  int sinceProgress = 0;
  // Answers whether to go on and restarts the name counter. Without a Progress callback the walk
  // runs to its end.
  auto keepGoing = [&](const QString& at) {
    if (Progress && !Progress(at, found)) stopped_ = true;
    sinceProgress = 0;
    return !stopped_;
  };

  std::set<TFolderKey> seen;
  // Folders still to visit, the next one last.
  std::vector<QByteArray> stack;
  QByteArray start = QFile::encodeName(QDir::cleanPath(folder));
  TFolderKey key;
  if (!FolderKey(start, key)) return 0;
  seen.insert(key);
  // The folders above the start hold it: a link to one of them is a loop as well.
  for (QDir up(QFile::decodeName(start)); up.cdUp();) {
    TFolderKey above;
    if (FolderKey(QFile::encodeName(up.absolutePath()), above)) seen.insert(above);
    if (up.isRoot()) break;
  }
  stack.push_back(start);

  while (!stack.empty() && !stopped_) {
    const QByteArray dirPath = stack.back();
    stack.pop_back();
    // The root folder already ends in a slash; adding another would report paths such as
    // "//a.txt".
    const QByteArray prefix = dirPath.endsWith('/') ? dirPath : dirPath + '/';
    DirCloser dir{::opendir(dirPath.constData())};
    if (!dir.dir) continue;
    std::vector<QByteArray> subfolders;
    while (dirent* e = ::readdir(dir.dir)) {
      const QByteArray name(e->d_name);
      if (name == "." || name == "..") continue;
      const QByteArray full = prefix + name;
      struct stat st {};
      if (::stat(full.constData(), &st) != 0) continue;  // a dangling link or gone meanwhile
      if (S_ISDIR(st.st_mode)) {
        // This test comes before the folder is marked as seen, so a link with an ordinary name can
        // still lead into a dot folder.
        if (name.startsWith('.')) continue;
        if (!seen.insert({st.st_dev, st.st_ino}).second) continue;  // reached before, by a link or otherwise
        subfolders.push_back(full);
      } else if (S_ISREG(st.st_mode) && matches(QFile::decodeName(name))) {
        ++found;
        if (Found) Found(QFile::decodeName(full));
      }
      // In a folder of 600 plain files Progress is called after 256 and 512 names and once more at
      // the end.
      if (++sinceProgress >= 256 && !keepGoing(QFile::decodeName(dirPath))) return found;
    }
    // Pushed in reverse because the stack gives back the last one first: a, b, c go in as c, b, a,
    // and a is visited next.
    for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) stack.push_back(*it);
    if (!keepGoing(QFile::decodeName(dirPath))) break;
  }
  return found;
}

}  // namespace quill
