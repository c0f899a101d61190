// The pop-up menu of a multi-line text box: cut, copy, paste and select all.
#pragma once

#include <QString>

class QPlainTextEdit;

namespace quill {

// Gives box its pop-up menu; cutCaption is the first entry's caption (some windows show "cut ").
void AddTextBoxMenu(QPlainTextEdit* box, const QString& cutCaption = QStringLiteral("cut"));

}  // namespace quill
