// TForm17, the "?" > "Info" window: what is new in this edition as read-only text in a group
// " Info ", and "Close".
#pragma once

#include <QDialog>

class TForm17 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm17(QWidget* parent = nullptr);
};
