/*
 * Applies a stored font and colours to a control by changing copies of its font and palette, then
 * setting them back. Whatever the row does not specify, such as the font size, therefore stays as
 * it was.
 */
#include "app/browse/DisplayOptions.h"

#include <QFontDatabase>
#include <QWidget>
#include <QtGlobal>

#include "app/catalogue/Schema.h"

namespace quill {

QFont FixedPitchFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setStyleHint(QFont::TypeWriter);
  return font;
}

void UseFixedPitch(QWidget* pane) {
  QFont font = FixedPitchFont();
  // The size is read from the pane before its font is replaced.
  font.setPointSizeF(pane->font().pointSizeF());
  pane->setFont(font);
}

void ApplyOptionRow(QWidget* control, const TOptionRow& row, bool withBackground) {
  if (!row.fontName.isEmpty()) {
    QFont font = control->font();
    if (QFontDatabase::hasFamily(row.fontName)) {
      font.setFamily(row.fontName);
    } else {
      // Only the family of the fallback is used; size and weight remain the control's own.
      const QFont fallback =
          withBackground ? FixedPitchFont() : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
      font.setFamily(fallback.family());
      qWarning("Display options: the font \"%s\" is not installed; %s uses \"%s\" instead.",
               qUtf8Printable(row.fontName), qUtf8Printable(control->objectName()), qUtf8Printable(fallback.family()));
    }
    control->setFont(font);
  }
  QPalette palette = control->palette();
  const QColor text = schema::ColorFromWindowsValue(row.fontColor, palette);
  if (text.isValid()) palette.setColor(QPalette::Text, text);
  if (withBackground) {
    const QColor back = schema::ColorFromWindowsValue(row.color, palette);
    // Base is the palette role that text views paint their background with.
    if (back.isValid()) palette.setColor(QPalette::Base, back);
  }
  control->setPalette(palette);
}

}  // namespace quill
