/*
 * Builds a small dialog with one fixed text in a titled group and a row for closing it. Everything
 * is set up in the constructor, and nothing is read from or written to the catalogue.
 */
#include "app/ownbase/OwnInfo.h"
#include "app/platform/CloseRow.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Adjacent literals join into one string; only the double line breaks separate paragraphs.
const char kOwnBaseInfo[] =
    "The Own Base is your private part of the catalogue.\n\n"
    "Add your own cheats with \"Add new Title\", copy an entry of the PC-Cheats, PC-Walk or "
    "Console collection into it with the editor's \"Copy\" button, or clone one of your own "
    "entries with \"Clone Own Cheat\". Every own entry can carry a note, a picture, files and "
    "game links, and can be rated and kept among your favourites.\n\n"
    "Your Own Base stays yours when a new edition comes: \"Take Data\" takes over the own base "
    "of an earlier edition installed on this computer.";

}  // namespace

TOwnInfo::TOwnInfo(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ownbaseinfo"));
  setWindowTitle(QStringLiteral("Own Base Info"));
  // The widgets get the dialog or the group as parent, so Qt deletes them with the window.
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral(" Own Base "), this);
  auto* gl = new QVBoxLayout(group);
  auto* text = new QLabel(QString::fromLatin1(kOwnBaseInfo), group);
  text->setObjectName(QStringLiteral("InfoText"));
  // Without wrapping, each paragraph would be one long line, far wider than the 420 pixels set
  // below.
  text->setWordWrap(true);
  gl->addWidget(text);
  layout->addWidget(group);
  quill::AddCloseRow(this, layout);
  resize(420, 260);
}
