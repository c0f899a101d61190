// The file finder on a folder tree made by the test: the file list through its filter, the
// recursive search with a symbolic-link loop and a link to a folder seen before, folders whose
// names begin with a dot, the count message, stopping (also by closing the dialog), and a click
// loading the file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <unistd.h>

#include "app/editing/EditorFixture.h"
#include "app/editing/FileFinder.h"
#include "app/editing/FileSearch.h"
#include "app/editing/NewEntryDialogs.h"

namespace {

class FileFinder : public quilltest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    root_ = folder_.path() + "tree";
    for (const char* d : {"", "/a", "/a/deep", "/b", "/.hidden"}) ASSERT_TRUE(QDir().mkpath(root_ + d));
    for (const char* f : {"/top.txt", "/top.doc", "/top.rtf", "/top.zip", "/a/one.TXT", "/a/deep/two.txt",
                          "/b/three.txt", "/.hidden/secret.txt", "/a/.dot.txt"})
      Write(root_ + f);
    // a/loop -> the tree itself, b/again -> a: both lead to folders seen before.
    ASSERT_EQ(::symlink(QFile::encodeName(root_).constData(), QFile::encodeName(root_ + "/a/loop").constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(root_ + "/a").constData(), QFile::encodeName(root_ + "/b/again").constData()), 0);
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(root_ + "/b/dangling.txt").constData()), 0);
  }
  static void Write(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("text of " + QFile::encodeName(path));
  }
  QStringList Relative(const QStringList& paths) {
    QStringList out;
    for (const QString& p : paths) out << QDir(root_).relativeFilePath(p);
    out.sort();
    return out;
  }
  QString root_;
};

TEST_F(FileFinder, TheSearchListsEveryMatchOnceThroughLinkLoopsAndSkipsDotFolders) {
  quill::TFileSearch search;
  QStringList found;
  search.Found = [&](const QString& p) { found << p; };
  EXPECT_EQ(search.Run(root_, "*.txt"), 5);
  EXPECT_EQ(Relative(found), (QStringList{"a/.dot.txt", "a/deep/two.txt", "a/one.TXT", "b/three.txt", "top.txt"}));
  // A folder's own files come before those of its subfolders.
  EXPECT_EQ(QDir(root_).relativeFilePath(found.first()), "top.txt");
  found.clear();
  EXPECT_EQ(search.Run(root_, "*.zip; two*"), 2);
  EXPECT_EQ(Relative(found), (QStringList{"a/deep/two.txt", "top.zip"}));
  // The pattern names files, never a path.
  EXPECT_EQ(search.Run(root_ + "/a", "../*.txt"), 0);
  // Progress answering false stops at once.
  int calls = 0;
  search.Progress = [&](const QString&, int) { return ++calls < 1; };
  search.Run(root_, "*.txt");
  EXPECT_TRUE(search.Stopped());
  EXPECT_EQ(calls, 1);
}

TEST_F(FileFinder, TheListShowsTheFilteredFilesAndStartReportsTheCountAndAClickLoadsTheFile) {
  quill::TNewEntryContext c;
  c.catalogue = catalogue_.get();
  c.activeCollection = 1;
  c.startFolder = root_;
  Taddnewtitl dialog(c);
  dialog.show();
  quill::TFileFinder& finder = *dialog.Finder;
  EXPECT_EQ(finder.Folder(), root_);
  EXPECT_EQ(Relative(finder.ListedFiles()), (QStringList{"top.doc", "top.rtf", "top.txt"}));
  EXPECT_EQ(finder.Pattern->text(), "*.txt");

  finder.Pattern->setText("*.none");
  finder.StartButton->click();
  EXPECT_EQ(boxes_.messages, QStringList{"0 File(s) found! "});
  EXPECT_TRUE(finder.ListedFiles().isEmpty());

  finder.SetFolder(root_ + "/a");
  finder.Pattern->setText("*.txt");
  boxes_.messages.clear();
  EXPECT_EQ(finder.StartSearch(), 3);
  EXPECT_EQ(boxes_.messages, QStringList{"3 File(s) found! "});
  EXPECT_EQ(Relative(finder.ListedFiles()), (QStringList{"a/.dot.txt", "a/deep/two.txt", "a/one.TXT"}));
  EXPECT_TRUE(finder.StartButton->isEnabled());
  EXPECT_FALSE(finder.StopButton->isEnabled());

  // A click on a found file loads it into the text box.
  QListWidgetItem* item = finder.Files->item(0);
  emit finder.Files->itemClicked(item);
  EXPECT_EQ(dialog.TextBox->toPlainText(), "text of " + item->data(Qt::UserRole).toString());

  // Closing the dialog while the search runs ends it after the folder at hand, without a report.
  finder.SetFolder(root_);
  boxes_.messages.clear();
  QTimer::singleShot(0, &dialog, [&] { dialog.reject(); });
  EXPECT_EQ(finder.StartSearch(), 1);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_TRUE(boxes_.messages.isEmpty());
}

}  // namespace
