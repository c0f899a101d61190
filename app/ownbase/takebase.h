// Ttakeownbase, "Get Ownbase ": the main window's "Take Data" takes every own entry of an
// earlier edition's catalogue over into the current own base. One row per edition: its label,
// whether its record says it is installed ("Yes"/"No"), a tick once its base was taken, and its
// "Get old Data" button. The records are read from the editions folder (Editions.h); the rows
// are appended by OwnBaseRows.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <string>

class QLabel;
class QPushButton;

namespace quill {
class TCatalogue;
}

class Ttakeownbase : public QDialog {
  Q_OBJECT

 public:
  // editionsFolder: where the records of earlier editions lie (EditionsFolder()).
  Ttakeownbase(quill::TCatalogue& catalogue, const QString& editionsFolder, QWidget* parent = nullptr);

  // "Get old Data" of the edition at index (0 = 2001 ... 5 = 2006).
  void GetOldDataClick(int index);

  std::array<QLabel*, 6> Indicators{};
  std::array<QLabel*, 6> Ticks{};
  std::array<QPushButton*, 6> GetButtons{};
  QLabel* Status = nullptr;
  QPushButton* CloseButton = nullptr;

 private:
  quill::TCatalogue& catalogue_;
  QString folder_;
};
