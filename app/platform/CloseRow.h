// The last row of the program's info and help windows: a "Close" button on the right that
// accepts the window.
#pragma once

class QBoxLayout;
class QDialog;
class QPushButton;

namespace quill {

// Adds the row to layout and answers its button.
QPushButton* AddCloseRow(QDialog* dialog, QBoxLayout* layout);

}  // namespace quill
