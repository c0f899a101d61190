#include "app/browse/DisplayOptions.h"

#include <QWidget>

#include "app/catalogue/Schema.h"

namespace quill {

void ApplyOptionRow(QWidget* control, const TOptionRow& row, bool withBackground) {
  if (!row.fontName.isEmpty()) {
    QFont font = control->font();
    font.setFamily(row.fontName);
    control->setFont(font);
  }
  QPalette palette = control->palette();
  const QColor text = schema::ColorFromWindowsValue(row.fontColor, palette);
  if (text.isValid()) palette.setColor(QPalette::Text, text);
  if (withBackground) {
    const QColor back = schema::ColorFromWindowsValue(row.color, palette);
    if (back.isValid()) palette.setColor(QPalette::Base, back);
  }
  control->setPalette(palette);
}

}  // namespace quill
