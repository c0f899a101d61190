// The "?" > "Info" window: release notes as read-only text in a group " Info ", and "Close".
#pragma once

#include <QDialog>

class TInfoForm : public QDialog {
  Q_OBJECT

 public:
  explicit TInfoForm(QWidget* parent = nullptr);
};
