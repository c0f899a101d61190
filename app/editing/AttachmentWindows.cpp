/*
 * Builds small dialogs in code: one shows a picture from raw bytes in a scroll area, the others
 * show a fixed help text in a read-only box. TAttachmentInfo does the whole layout for the text
 * windows, and its three subclasses only pass it a name, captions and wording. Everything is set
 * up in the constructors, and the child widgets belong to their dialog through Qt's parent
 * ownership.
 */
#include "app/editing/AttachmentWindows.h"
#include "app/platform/CloseRow.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quill {

TPictureWindow::TPictureWindow(const char* className, const char* caption, const QByteArray& bytes, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QString::fromLatin1(className));
  setWindowTitle(QString::fromLatin1(caption));
  setSizeGripEnabled(true);
  auto* l = new QVBoxLayout(this);
  Scroller = new QScrollArea(this);
  Scroller->setAlignment(Qt::AlignCenter);
  // Made without a parent, because setWidget() below hands the label to the scroll area, which
  // then owns it.
  Picture = new QLabel;
  Picture->setAlignment(Qt::AlignCenter);
  const QImage image = QImage::fromData(bytes);
  // fromData() gives a null image for empty bytes or a format Qt cannot decode; the window still
  // opens, with a message in place of the picture.
  if (image.isNull()) {
    Picture->setText(QStringLiteral("This picture cannot be shown."));
  } else {
    Picture->setPixmap(QPixmap::fromImage(image));
  }
  // A scroll area does not resize its widget by default, so the label takes the picture's full
  // size here and a picture larger than the window gets scroll bars.
  Picture->adjustSize();
  Scroller->setWidget(Picture);
  l->addWidget(Scroller, 1);
  auto* bl = new QHBoxLayout;
  bl->addStretch(1);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  bl->addWidget(CancelButton);
  l->addLayout(bl);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  // As large as the picture, within most of the screen.
  QSize want = Picture->sizeHint() + QSize(40, 80);
  // The minimum is applied before the screen limit, so the limit wins on a very small screen. A
  // 100 x 50 picture wants 140 x 130 and opens at 320 x 200; a 3000 x 2000 one wants 3040 x 2080
  // and, with 1920 x 1080 available, is cut to 1728 x 972.
  want = want.expandedTo(QSize(320, 200));
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    want = want.boundedTo(screen->availableSize() * 9 / 10);
  resize(want);
}

TAttachmentInfo::TAttachmentInfo(const char* className, const char* caption, const char* group, const QString& text,
                                 QWidget* parent)
    : QDialog(parent) {
  setObjectName(QString::fromLatin1(className));
  setWindowTitle(QString::fromLatin1(caption));
  auto* l = new QVBoxLayout(this);
  auto* box = new QGroupBox(QString::fromLatin1(group), this);
  auto* gl = new QVBoxLayout(box);
  Text = new QPlainTextEdit(box);
  Text->setReadOnly(true);
  Text->setPlainText(text);
  gl->addWidget(Text);
  l->addWidget(box, 1);
  CloseButton = quill::AddCloseRow(this, l);
  resize(460, 320);
}

Tnoteinfo::Tnoteinfo(QWidget* parent)
    : TAttachmentInfo("Tnoteinfo", " Quillrun 2007", " Note Info ",
                      QStringLiteral(
                          "You may change the text of an entry, and your changes are stored.\n\n"
                          "But a later update of the catalogue can bring a revised version of the entry, "
                          "and it overwrites the text - together with every personal remark you wrote into it.\n\n"
                          "So keep your personal notes in the \"NOTE\" field: they stay with the entry."),
                      parent) {}

// The list of file types is display text only; this class checks no file against it. The rows of
// dashes underline the headings, since the box shows plain text without formatting.
Tfileinfo::Tfileinfo(QWidget* parent)
    : TAttachmentInfo("Tfileinfo", "Quillrun 2007", " File Info ",
                      QStringLiteral("Load file:\n"
                                     "----------\n"
                                     "Store a trainer, a play help or an interim result (saved game) together "
                                     "with this entry. Allowed are *.zip, *.rar, *.txt and *.doc files.\n\n"
                                     "Save file:\n"
                                     "----------\n"
                                     "Back a stored file up into any directory of your choice.\n\n"
                                     "Delete file:\n"
                                     "------------\n"
                                     "Delete a stored file from the data base."),
                      parent) {}

// Only explains the favourites; nothing is added or removed from here.
Tfavinfo::Tfavinfo(QWidget* parent)
    : TAttachmentInfo("Tfavinfo", "Quillrun 2007", " Favourites Info ",
                      QStringLiteral("One click transfers this game to your personal play list in the folder "
                                     "\"Favorites\". There you can see, edit or remove your entries at any time.\n\n"
                                     "ADD adds the game to your favourites,\n"
                                     "REMOVE removes it again."),
                      parent) {}

}  // namespace quill
