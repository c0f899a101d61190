// The windows of an entry's attachments: the picture window ("Show" beside the editor's
// picture; Tshowpic "Screenshot", Tshowpicw "Walkthrough Picture", Tshowpick and Tshowpicko
// "Game Picture") and the fixed help windows on notes (Tnoteinfo), stored files (Tfileinfo) and
// favourites (Tfavinfo). Each is modal with one button that closes it.
#pragma once

#include <QByteArray>
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace quill {

// The picture window: the picture's bytes decoded and shown at their own size (scrolled when
// larger than the window), and "Cancel".
class TPictureWindow : public QDialog {
  Q_OBJECT

 public:
  // className and caption as the editor's traits name them.
  TPictureWindow(const char* className, const char* caption, const QByteArray& bytes, QWidget* parent = nullptr);

  QLabel* Picture = nullptr;
  QScrollArea* Scroller = nullptr;
  QPushButton* CancelButton = nullptr;
};

// A fixed help text in a group, read-only, with "Close".
class TAttachmentInfo : public QDialog {
  Q_OBJECT

 public:
  TAttachmentInfo(const char* className, const char* caption, const char* group, const QString& text,
                  QWidget* parent = nullptr);

  QPlainTextEdit* Text = nullptr;
  QPushButton* CloseButton = nullptr;
};

class Tnoteinfo : public TAttachmentInfo {
  Q_OBJECT
 public:
  explicit Tnoteinfo(QWidget* parent = nullptr);
};
class Tfileinfo : public TAttachmentInfo {
  Q_OBJECT
 public:
  explicit Tfileinfo(QWidget* parent = nullptr);
};
class Tfavinfo : public TAttachmentInfo {
  Q_OBJECT
 public:
  explicit Tfavinfo(QWidget* parent = nullptr);
};

}  // namespace quill
