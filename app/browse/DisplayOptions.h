// A row of the display options (table options): a font name, a font colour and a background
// colour, both as Windows colour values, put onto a grid or text pane.
#pragma once

#include <QString>
#include <cstdint>

class QWidget;

namespace quill {

struct TOptionRow {
  QString fontName;
  std::int64_t fontColor = 0;
  std::int64_t color = 0;
};

// Sets the control's font family (unless fontName is empty) and text colour, and with
// withBackground its background. A colour value that names no colour leaves that colour as it is.
void ApplyOptionRow(QWidget* control, const TOptionRow& row, bool withBackground);

}  // namespace quill
