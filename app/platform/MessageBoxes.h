// The message boxes the program shows, behind a small interface so that tests put a recorder
// in place of the real boxes. Everything in the program that shows a box goes through
// Messages(); the boxes carry the application's title "Quillrun 2007".
#pragma once

#include <QString>

namespace quill {

// The application's title: the main window's caption and the caption of every message box.
inline constexpr char kApplicationTitle[] = "Quillrun 2007";

class IMessageBoxes {
 public:
  virtual ~IMessageBoxes() = default;
  // A plain message with an OK button ("Tables not open...").
  virtual void ShowMessage(const QString& text) = 0;
  // A question with Yes and No buttons; true only for Yes.
  virtual bool AskYesNo(const QString& text) = 0;
  // The standard error box: an error sign, the failure's text and an OK button.
  virtual void ShowError(const QString& text) = 0;
};

// The boxes in use: the Qt message boxes unless a substitute was installed.
IMessageBoxes& Messages();

// Installs a substitute (not owned); nullptr puts the Qt message boxes back.
void SetMessages(IMessageBoxes* boxes);

}  // namespace quill
