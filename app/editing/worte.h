// The statistics window Twords (" Stats"): the figures the editor counted in its entry text and
// the entry's view counter as stored, which does not yet include the viewing in progress (the
// counter is raised when the editor closes).
#pragma once

#include <QDialog>
#include <array>

#include "app/editing/TextStatistics.h"

class QLabel;
class QPushButton;

class Twords : public QDialog {
  Q_OBJECT

 public:
  Twords(const quill::TStatisticsFigures& figures, int counter, QWidget* parent = nullptr);

  // The figures in the order of the labels "capital letter:" ... "total words:", then "counter:".
  std::array<QLabel*, 10> Figures{};
  QPushButton* CloseButton = nullptr;
};
