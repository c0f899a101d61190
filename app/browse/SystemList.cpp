/*
 * Builds a column of buttons, one for each system caption, of which one is checked at a time. The
 * buttons themselves hold the state: SetChosen and Chosen look them up among the children by
 * caption, so captions must be unique.
 */
#include "app/browse/SystemList.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/catalogue/Schema.h"
#include "app/browse/TitleFilter.h"

namespace quill {

QStringList SystemListCaptions() {
  QStringList captions{QLatin1String(kAllSystemsCaption)};
  for (const char* system : schema::kConsoleSystems) captions << QLatin1String(system);
  return captions;
}

TSystemList::TSystemList(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("InspectorBar1"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(1);
  auto* header = new QLabel(QStringLiteral("Console"), this);
  QFont bold = header->font();
  bold.setBold(true);
  header->setFont(bold);
  header->setFrameStyle(QFrame::Panel | QFrame::Raised);
  header->setMargin(3);
  layout->addWidget(header);
  for (const QString& caption : SystemListCaptions()) {
    auto* button = new QToolButton(this);
    button->setText(caption);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setCheckable(true);
    // Exclusiveness works among buttons with the same parent, so all of them are children of this
    // widget.
    button->setAutoExclusive(true);  // one system is in force at a time
    button->setChecked(caption == QLatin1String(kAllSystemsCaption));
    // The signal follows clicks only. SetChosen checks a button without a click and so emits
    // nothing, which lets a receiver call it without starting a loop.
    connect(button, &QToolButton::clicked, this, [this, caption] { emit systemChosen(caption); });
    layout->addWidget(button);
  }
  layout->addStretch(1);
  setFixedWidth(140);
  setStyleSheet(QStringLiteral("QToolButton:checked { font-weight: bold; background: palette(highlight);"
                               " color: palette(highlighted-text); border: none; }"));
}

void TSystemList::SetChosen(const QString& caption) {
  // An unknown caption changes nothing, and the earlier choice stays.
  if (QToolButton* b = Button(caption)) b->setChecked(true);
}

QString TSystemList::Chosen() const {
  for (QToolButton* b : findChildren<QToolButton*>())
    if (b->isChecked()) return b->text();
  // No checked button gives an empty string.
  return {};
}

QToolButton* TSystemList::Button(const QString& caption) const {
  for (QToolButton* b : findChildren<QToolButton*>())
    if (b->text() == caption) return b;
  return nullptr;
}

}  // namespace quill
