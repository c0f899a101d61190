// The list of console systems on the left of the Console tab (InspectorBar1): one panel
// captioned "Console" holding a button for "All Systems" and one for each console system, in
// the order of the console filter. A click on a button reports its caption.
#pragma once

#include <QStringList>
#include <QWidget>

class QToolButton;

namespace quill {

// "All Systems" followed by the seventeen console systems.
QStringList SystemListCaptions();

class TSystemList : public QWidget {
  Q_OBJECT

 public:
  explicit TSystemList(QWidget* parent = nullptr);

  // The button of a caption, or nullptr.
  QToolButton* Button(const QString& caption) const;
  // Marks the system in force (and no other); a click marks its button as well.
  void SetChosen(const QString& caption);
  QString Chosen() const;

 signals:
  void systemChosen(const QString& caption);
};

}  // namespace quill
