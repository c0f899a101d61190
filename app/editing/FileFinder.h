// The file finder of the new-entry dialogs (tab " Options ", group " Choose "): the mounted
// volumes in place of drives, the folder tree of the chosen volume, the list of the chosen
// folder's files shown through the filter "*.txt;*.doc;*.rtf", and the recursive search for
// the pattern of "Search for:" with its progress and a stop button.
//
// A click on a listed file hands its full path on (fileChosen); the dialog loads it. While a
// search runs the window stays responsive: the search lets pending events run after each folder,
// "Stop" ends it, and closing the dialog ends it too.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTreeView;

namespace quill {

inline constexpr char kFinderFilter[] = "*.txt;*.doc;*.rtf";

// A mounted volume the finder offers.
struct TVolume {
  QString root;     // mount point
  QString caption;  // what the selector shows
};
// The mounted volumes with a file system a user keeps files on (the kernel's own file systems
// left out), the root volume first.
QList<TVolume> MountedVolumes();

class TFileFinder : public QWidget {
  Q_OBJECT

 public:
  // Starts in startFolder (the program's working directory).
  explicit TFileFinder(const QString& startFolder, QWidget* parent = nullptr);
  ~TFileFinder() override;

  // The chosen folder; choosing one fills the file list with its files through the filter.
  QString Folder() const { return folder_; }
  void SetFolder(const QString& folder);
  // Runs the search below the chosen folder for the "Search for:" pattern, then shows
  // the count followed by " File(s) found! ". Answers the count.
  int StartSearch();
  void StopSearch();
  bool Searching() const { return searching_; }
  // The full paths the file list shows, in order.
  QStringList ListedFiles() const;

  QComboBox* Volumes = nullptr;
  QTreeView* Folders = nullptr;
  QListWidget* Files = nullptr;
  QLineEdit* Pattern = nullptr;
  QPushButton* StartButton = nullptr;
  QPushButton* StopButton = nullptr;
  QLabel* FilterPanel = nullptr;
  QLabel* ProgressText = nullptr;
  QProgressBar* Progress = nullptr;

 signals:
  void fileChosen(const QString& path);

 private:
  void FillFiles();
  void AddFile(const QString& path, const QString& shown);

  QFileSystemModel* model_ = nullptr;
  QString folder_;
  bool searching_ = false;
  bool stopRequested_ = false;
};

}  // namespace quill
