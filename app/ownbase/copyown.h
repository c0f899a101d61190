// Tcopyownb, "Copy File to Own Base": the "Copy" button of the PC-cheats, walkthrough and
// console editors copies the entry on screen (the current row of its collection's table) into
// the own base, over an own row with the same title and system when there is one. Tcopinf is its
// help window. The rows themselves are written by OwnBaseRows.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace quill {
class TCatalogue;
}

class Tcopinf : public QDialog {
  Q_OBJECT
 public:
  explicit Tcopinf(QWidget* parent = nullptr);
};

class Tcopyownb : public QDialog {
  Q_OBJECT

 public:
  // sourceCollection: 1 PC cheats, 2 walkthroughs, 6 console cheats.
  Tcopyownb(quill::TCatalogue& catalogue, int sourceCollection, QWidget* parent = nullptr);

  void CopyClick();
  void InfoClick();
  // True while the copy would overwrite an own row (same title and system).
  bool OverwriteMark() const { return overwriteId_ > 0; }

  // Runs the help window; exec() unless replaced (tests).
  std::function<int(QDialog&)> RunDialog;

  QLineEdit* TitleBox = nullptr;
  QProgressBar* Gauge = nullptr;
  QPushButton *CloseButton = nullptr, *CopyButton = nullptr, *InfoButton = nullptr;
  QTableWidget* Grid = nullptr;
  QLabel *OverwriteLabel = nullptr, *DoneLabel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void Prepare();
  void FillGrid(const std::string& title);

  quill::TCatalogue& catalogue_;
  int sourceCollection_;
  std::string title_, system_;
  std::int64_t overwriteId_ = 0;
};
