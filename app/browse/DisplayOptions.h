// A row of the display options (table options): a font name, a font colour and a background
// colour, both as Windows colour values, put onto a grid or text pane.
#pragma once

#include <QString>
#include <cstdint>

class QFont;
class QWidget;

namespace quill {

struct TOptionRow {
  QString fontName;
  std::int64_t fontColor = 0;
  std::int64_t color = 0;
};

// Sets the control's font family (unless fontName is empty) and text colour, and with
// withBackground (the entry text panes) its background. A colour value that names no colour
// leaves that colour as it is. A face that is not installed is not silently replaced by some
// other one: a text pane gets the system's fixed-pitch font, a grid the system's general font,
// and a warning line names the face that is missing.
void ApplyOptionRow(QWidget* control, const TOptionRow& row, bool withBackground);

// The system's fixed-pitch font, which keeps the code tables in entry texts lined up.
QFont FixedPitchFont();
// Gives a text pane the fixed-pitch font (its size kept).
void UseFixedPitch(QWidget* pane);

}  // namespace quill
