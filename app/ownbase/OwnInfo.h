// The "Own Info" window of the Own Base tab: what the own base is for, and "Close".
#pragma once

#include <QDialog>

class TOwnInfo : public QDialog {
  Q_OBJECT

 public:
  explicit TOwnInfo(QWidget* parent = nullptr);
};
