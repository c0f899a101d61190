// The splash window shown while the main window opens the catalogue: borderless, centred on
// the screen, a picture, the release label, a credit label and the progress panel Panel1 into
// which the start-up writes what it is loading.
#pragma once

#include <QWidget>

class QLabel;

class Tstartt : public QWidget {
  Q_OBJECT

 public:
  explicit Tstartt(QWidget* parent = nullptr);

  // Shows text in Panel1 and paints it at once (the start-up does not return to the event loop
  // between its steps).
  void ShowProgress(const QString& text);
  QString Progress() const;

  // Places the window in the middle of its screen.
  void CentreOnScreen();

 private:
  QLabel* Panel1 = nullptr;
};
