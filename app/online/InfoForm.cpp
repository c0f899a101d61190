/*
 * Shows the built-in release notes in a modal window, as read-only text above a Close row.
 */
#include "app/online/InfoForm.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/browse/DisplayOptions.h"
#include "app/platform/CloseRow.h"

namespace {

// The adjacent literals are joined into one string without anything between them, so each line
// carries its own "\n"; a line added without it would run into the next. The text is read as
// Latin-1, one byte per character, so it should stay plain ASCII: a character stored as several
// UTF-8 bytes would show as several wrong ones.
const char kReleaseNotes[] =
    "Quillrun 2007\n"
    "\n"
    "Thank you for every error report and every suggestion you sent us: this edition is\n"
    "better for them. Keep them coming.\n"
    "\n"
    "What is new in this version:\n"
    "  - add your own cheats and edit the ones in the catalogue\n"
    "  - a section of its own for solutions and walkthroughs\n"
    "  - store files and pictures with an entry\n"
    "  - information about a cheat: its dates, origin, rating and how often you read it\n"
    "  - statistics of the whole catalogue\n"
    "  - filter conditions: by origin, note, file, picture and rating\n"
    "  - 17 consoles, from Dreamcast to XBox 360\n"
    "  - the revised search engine, with required, excluded and quoted words\n"
    "  - the link manager for the web pages you like\n"
    "  - the history log of your sessions\n"
    "  - your private data base of own cheats\n"
    "  - taking over the own base of an earlier edition\n"
    "\n"
    "Have fun, and good luck with the end boss!\n";

}  // namespace

TForm17::TForm17(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral(" Quillrun 2007"));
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

  quill::AddCloseRow(this, layout);
  // The size is given outright because a text edit's size hint does not grow with its text; notes
  // that do not fit are scrolled.
  resize(460, 380);
}
