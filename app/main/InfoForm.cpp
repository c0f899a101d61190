/*
 * Builds the whole dialog in its constructor: the text compiled in below is set once into a
 * read-only box, and the button is wired straight to QDialog, so no state or handler is kept here.
 */
#include "app/main/InfoForm.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/browse/DisplayOptions.h"

namespace {

// Keep this to Latin-1 bytes: the constructor decodes it with fromLatin1, so a UTF-8 "é" (two
// bytes) would show as two characters.
const char kReleaseNotes[] =
    "Quillrun 2007\n"
    "\n"
    "Welcome to this year's edition of the cheat catalogue.\n"
    "\n"
    "What is in it:\n"
    "  - PC cheats and PC walkthroughs, sorted by title\n"
    "  - console cheats for seventeen systems, from Dreamcast to XBox 360\n"
    "  - your own base, which you can take over from an earlier edition\n"
    "  - a links manager for the web pages you like\n"
    "  - a search engine over all collections at once\n"
    "\n"
    "Tips:\n"
    "  - Type part of a title into the box on the toolbar and press Enter.\n"
    "  - On the Console tab, pick a system on the left to see only its cheats.\n"
    "  - Rate the entries you use; your favourites are one click away.\n"
    "\n"
    "Have fun, and good luck with the end boss!\n";

}  // namespace

TInfoForm::TInfoForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral(" Quillrun 2007"));
  // Matters to a caller that uses show(); exec() is modal anyway.
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral(" Info "), this);
  auto* groupLayout = new QVBoxLayout(group);
  auto* text = new QPlainTextEdit(group);
  text->setObjectName(QStringLiteral("InfoText"));
  text->setReadOnly(true);
  quill::UseFixedPitch(text);
  text->setPlainText(QString::fromLatin1(kReleaseNotes));
  groupLayout->addWidget(text);
  layout->addWidget(group);

  // Created without a parent; addLayout below hands it to the dialog's layout, which then owns it.
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  // Ends exec() with Accepted, while Escape gives Rejected.
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  resize(460, 380);
}
