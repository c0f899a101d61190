// The statistics window ("Cheat Stats"): the entries of each collection, the console entries of
// each console system and the total, counted when the window is made.
#pragma once

#include <QDialog>

#include "app/lists/Statistics.h"

class QPushButton;
class QTableWidget;
namespace quill {
class TCatalogue;
}

class Tcheatstats : public QDialog {
  Q_OBJECT

 public:
  // Counts at once (under the hourglass) with a query of its own.
  explicit Tcheatstats(quill::TCatalogue& catalogue, QWidget* parent = nullptr);

  QTableWidget* List = nullptr;  // caption, number
  QPushButton* CloseButton = nullptr;
  const quill::TStatistics& Figures() const { return stats_; }
  // The number shown beside a caption; empty when there is no such row.
  QString Number(const QString& caption) const;

 private:
  quill::TStatistics stats_;
};
