// The questions the hex editor window asks (the save-changes question, file names, typed
// values, the conversion choice, printer dialogs), behind one small interface so that tests
// answer them; the standard implementation shows the Qt dialogs.
#pragma once

#include <QString>
#include <optional>

#include "app/tools/hexedit/CharTables.h"

class QPrinter;
class QWidget;

namespace quill {

class IHexEditorPrompts {
 public:
  enum Answer { Yes, No, Cancel };
  virtual ~IHexEditorPrompts() = default;
  virtual Answer AskSaveChanges(QWidget* parent, const QString& text) = 0;
  // Empty when cancelled; *readOnly tells whether the dialog's read-only box was ticked.
  virtual QString OpenFileName(QWidget* parent, const QString& title, const QString& filter, bool* readOnly) = 0;
  virtual QString SaveFileName(QWidget* parent, const QString& title, const QString& filter) = 0;
  // Empty optional when cancelled.
  virtual std::optional<QString> AskText(QWidget* parent, const QString& caption, const QString& prompt,
                                         const QString& preset) = 0;
  // TForm2; false when cancelled.
  virtual bool ChooseConversion(QWidget* parent, const QString& caption, TCharTable* from, TCharTable* to) = 0;
  virtual bool PrintSetup(QWidget* parent, QPrinter& printer) = 0;
  virtual bool ConfirmPrint(QWidget* parent, QPrinter& printer) = 0;
};

// The Qt dialogs.
IHexEditorPrompts& StandardHexEditorPrompts();

}  // namespace quill
