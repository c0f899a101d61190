// TForm2: the dialog of "Convert File" / "Convert Selection": the lists " From: " and " To: "
// of the five character tables; "OK" only when both have a choice and the choices differ.
#pragma once

#include <QDialog>

#include "app/tools/hexedit/CharTables.h"

class QListWidget;
class QPushButton;

class TForm2 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm2(const QString& caption, QWidget* parent = nullptr);

  QListWidget *FromList, *ToList;
  QPushButton *OkButton, *CancelButton;

  quill::TCharTable From() const;
  quill::TCharTable To() const;

 private:
  void UpdateOk();
};
