// The history-log window Tlogliste (" History Log "): the lines of "cheatlog.txt" in the
// program folder (date, start time and length of each run) and "Sum", which adds up the
// seconds of the readable lines and names the unreadable ones in the status bar.
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;

class Tlogliste : public QDialog {
  Q_OBJECT

 public:
  // programFolder ends in a '/'. A missing log leaves the memo empty.
  explicit Tlogliste(const QString& programFolder, QWidget* parent = nullptr);

  QPlainTextEdit* Memo1 = nullptr;
  QPushButton *SumButton = nullptr, *CloseButton = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QLabel* Panel = nullptr;

  void SumClick();
};
