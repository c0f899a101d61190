/*
 * Offers mounted volumes, a folder tree and a file list that all follow one chosen folder, and can
 * refill the list with a recursive search. A choice in the volume box or the tree goes through
 * SetFolder, which moves both selectors and calls FillFiles; a click on a listed file emits
 * fileChosen with its full path. StartSearch runs TFileSearch on the same thread and lets events
 * in through its progress callback. During that time searching_ blocks folder changes, file clicks
 * and a second search, while stopRequested_ carries the stop request back to the search.
 */
#include "app/editing/FileFinder.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/editing/FileSearch.h"
#include "app/platform/Guard.h"
#include "app/platform/MessageBoxes.h"

namespace quill {

namespace {

// Either test is enough. The path test catches mounts whose type is not in the list, such as a
// tmpfs at /dev/shm. The prefix must end at a slash or match whole, so /dev/shm is left out while
// a mount at /developer stays.
bool KernelFileSystem(const QByteArray& type, const QString& root) {
  static const QList<QByteArray> kinds = {"proc",     "sysfs",    "devpts",  "devtmpfs",  "cgroup",    "cgroup2",
                                          "securityfs", "debugfs", "tracefs", "pstore",   "bpf",       "mqueue",
                                          "hugetlbfs", "configfs", "fusectl", "binfmt_misc", "autofs", "efivarfs",
                                          "rpc_pipefs", "nsfs"};
  if (kinds.contains(type)) return true;
  for (const char* prefix : {"/proc", "/sys", "/dev"})
    if (root == QLatin1String(prefix) || root.startsWith(QLatin1String(prefix) + QLatin1Char('/'))) return true;
  return false;
}

}  // namespace

// Builds each caption from the mount point and adds the volume's name only when it differs, giving
// for example "/media/disk  [BACKUP]" but a plain "/" for an unnamed root. The result is never
// empty, so the selector has at least one entry.
QList<TVolume> MountedVolumes() {
  QList<TVolume> out;
  for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
    if (!s.isValid() || KernelFileSystem(s.fileSystemType(), s.rootPath())) continue;
    const QString root = s.rootPath();
    QString caption = root;
    const QString name = s.displayName();
    if (!name.isEmpty() && name != root) caption += QStringLiteral("  [") + name + QLatin1Char(']');
    TVolume v{root, caption};
    // Prepending puts the root volume first wherever the system lists it; the others keep the
    // system's order.
    if (root == QLatin1String("/")) out.prepend(v);
    else out.append(v);
  }
  if (out.isEmpty()) out.append({QStringLiteral("/"), QStringLiteral("/")});
  return out;
}

TFileFinder::TFileFinder(const QString& startFolder, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FileFinder"));
  auto* g = new QGridLayout(this);
  g->setContentsMargins(0, 0, 0, 0);

  Volumes = new QComboBox(this);
  Volumes->setObjectName(QStringLiteral("DriveComboBox1"));
  // The mount point travels as item data, because the caption may carry a name as well. SetFolder
  // finds the entry again by that data.
  for (const TVolume& v : MountedVolumes()) Volumes->addItem(v.caption, v.root);

  model_ = new QFileSystemModel(this);
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  model_->setRootPath(QString());
  Folders = new QTreeView(this);
  Folders->setObjectName(QStringLiteral("DirectoryListBox1"));
  Folders->setModel(model_);
  // Column 0 is the name; size, type and date are hidden, which leaves a plain folder tree.
  for (int c = 1; c < model_->columnCount(); ++c) Folders->hideColumn(c);
  Folders->header()->hide();

  Files = new QListWidget(this);
  Files->setObjectName(QStringLiteral("FileListBox1"));

  auto* split = new QSplitter(Qt::Horizontal, this);
  split->addWidget(Folders);
  split->addWidget(Files);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 1);

  auto* searchLabel = new QLabel(QStringLiteral("Search for:"), this);
  Pattern = new QLineEdit(QStringLiteral("*.txt"), this);
  StartButton = new QPushButton(QStringLiteral("Start"), this);
  StartButton->setToolTip(QStringLiteral("Start search"));
  // In a dialog an auto-default button would also react to Enter. Return in the pattern box
  // already starts the search through returnPressed.
  StartButton->setAutoDefault(false);
  StopButton = new QPushButton(QStringLiteral("Stop"), this);
  StopButton->setToolTip(QStringLiteral("Stop the search"));
  StopButton->setAutoDefault(false);
  StopButton->setEnabled(false);
  FilterPanel = new QLabel(QString::fromLatin1(kFinderFilter), this);
  FilterPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  FilterPanel->setMargin(2);
  // Keeps the whole filter readable: the width of its text plus 16 pixels for margin and frame.
  FilterPanel->setMinimumWidth(FilterPanel->fontMetrics().horizontalAdvance(FilterPanel->text()) + 16);
  Progress = new QProgressBar(this);
  // The idle state is a range of one step at 0. StartSearch switches to the range 0 to 0, which Qt
  // draws as a moving busy bar, and back again afterwards.
  Progress->setRange(0, 1);
  Progress->setValue(0);
  Progress->setTextVisible(false);
  ProgressText = new QLabel(this);
  ProgressText->setMinimumWidth(100);
  ProgressText->setTextFormat(Qt::PlainText);

  g->addWidget(Volumes, 0, 0, 1, 6);
  g->addWidget(split, 1, 0, 1, 6);
  g->setRowStretch(1, 1);
  g->addWidget(searchLabel, 2, 0);
  g->addWidget(Pattern, 2, 1);
  g->addWidget(StartButton, 2, 2);
  g->addWidget(StopButton, 2, 3);
  g->addWidget(FilterPanel, 2, 4);
  g->addWidget(Progress, 3, 0, 1, 2);
  g->addWidget(ProgressText, 3, 2, 1, 4);
  g->setColumnStretch(1, 1);

  // activated fires only for a choice by the user, so the setCurrentIndex call inside SetFolder
  // does not come back here.
  connect(Volumes, &QComboBox::activated, this, [this](int index) {
    RunGuarded([&] { SetFolder(Volumes->itemData(index).toString()); });
  });
  connect(Folders, &QTreeView::clicked, this, [this](const QModelIndex& index) {
    RunGuarded([&] { SetFolder(model_->filePath(index)); });
  });
  // Clicks are ignored while a search is filling the list, since the handler would otherwise run
  // in the middle of the search's event processing.
  connect(Files, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (!searching_) emit fileChosen(item->data(Qt::UserRole).toString());
  });
  connect(StartButton, &QPushButton::clicked, this, [this] { RunGuarded([&] { StartSearch(); }); });
  connect(StopButton, &QPushButton::clicked, this, [this] { StopSearch(); });
  connect(Pattern, &QLineEdit::returnPressed, this, [this] { RunGuarded([&] { StartSearch(); }); });

  SetFolder(startFolder);
}

TFileFinder::~TFileFinder() { stopRequested_ = true; }

// Falls back to the root folder when the given path is no existing folder, so folder_ is an
// absolute, cleaned path after the first call: "/home/a/../b" becomes "/home/b". A call during a
// search changes nothing, because the list then belongs to the search.
void TFileFinder::SetFolder(const QString& folder) {
  if (searching_) return;
  const QFileInfo info(folder);
  folder_ = info.isDir() ? QDir::cleanPath(info.absoluteFilePath()) : QDir::rootPath();
  // The volume holding the folder, and the folder in the tree.
  const QString root = QStorageInfo(folder_).rootPath();
  // findData answers -1 for a volume MountedVolumes left out; the selector then keeps its previous
  // entry while the folder is still used.
  const int v = Volumes->findData(root);
  if (v >= 0) Volumes->setCurrentIndex(v);
  const QModelIndex index = model_->index(folder_);
  if (index.isValid()) {
    Folders->setCurrentIndex(index);
    Folders->expand(index);
    Folders->scrollTo(index);
  }
  FillFiles();
}

// The shown text differs by caller, a bare name for a folder listing and a full path for search
// results. The path in UserRole is what fileChosen and ListedFiles hand on.
void TFileFinder::AddFile(const QString& path, const QString& shown) {
  auto* item = new QListWidgetItem(shown, Files);
  item->setData(Qt::UserRole, path);
  item->setToolTip(path);
}

void TFileFinder::FillFiles() {
  // Whenever the list changes it shows the chosen folder's files through the fixed filter.
  Files->clear();
  QDir dir(folder_);
  // The filter splits into three wildcards. QDir compares them without regard to case unless told
  // otherwise, so NOTES.TXT is listed too.
  dir.setNameFilters(QString::fromLatin1(kFinderFilter).split(QLatin1Char(';')));
  dir.setFilter(QDir::Files | QDir::Hidden | QDir::Readable);
  dir.setSorting(QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo& f : dir.entryInfoList()) AddFile(f.absoluteFilePath(), f.fileName());
}

QStringList TFileFinder::ListedFiles() const {
  QStringList out;
  for (int i = 0; i < Files->count(); ++i) out << Files->item(i)->data(Qt::UserRole).toString();
  return out;
}

// Only raises a flag; the search ends when its next progress call reads it. StartSearch lowers it
// again, so a stop outside a search has no lasting effect.
void TFileFinder::StopSearch() { stopRequested_ = true; }

// Does not return until the search is over, although events run meanwhile. Answers 0 at once when
// a search is already running, for instance when Return is pressed again in the pattern box.
int TFileFinder::StartSearch() {
  if (searching_) return 0;
  searching_ = true;
  stopRequested_ = false;
  QApplication::setOverrideCursor(Qt::BusyCursor);
  Files->clear();
  StartButton->setEnabled(false);
  StopButton->setEnabled(true);
  Volumes->setEnabled(false);
  Folders->setEnabled(false);
  Progress->setRange(0, 0);  // busy: the number of folders is not known beforehand
  TFileSearch search;
  search.Found = [this](const QString& path) { AddFile(path, QDir::toNativeSeparators(path)); };
  search.Progress = [this](const QString& at, int found) {
    ProgressText->setText(QStringLiteral("%1 found - %2").arg(found).arg(at));
    // Handles waiting events for up to about 20 ms. The flag is read only afterwards, so a click
    // on Stop handled in this very call ends the search.
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    return !stopRequested_;
  };
  int found = 0;
  // The guard keeps an exception from skipping the lines below, which enable the controls, restore
  // the cursor and clear searching_. If it reports failure, the bar goes back to 0 and no count is
  // announced.
  const bool ran = RunGuarded([&] { found = search.Run(folder_, Pattern->text()); });
  Progress->setRange(0, 1);
  Progress->setValue(ran ? 1 : 0);
  ProgressText->setText(search.Stopped() ? QStringLiteral("%1 found - stopped").arg(found)
                                         : QStringLiteral("%1 found").arg(found));
  StartButton->setEnabled(true);
  StopButton->setEnabled(false);
  Volumes->setEnabled(true);
  Folders->setEnabled(true);
  QApplication::restoreOverrideCursor();
  searching_ = false;
  // A search ended by closing the dialog reports nothing.
  if (ran && window()->isVisible()) Messages().ShowMessage(QString::number(found) + QStringLiteral(" File(s) found! "));
  return found;
}

}  // namespace quill
