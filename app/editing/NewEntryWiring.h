// Hands the new-entry dialogs to the main window: the toolbar's add button and the grid pop-up's
// add entry open, on the four entry tabs, the dialog of the tab's collection with the catalogue,
// the console system in force and the working directory. (On the Links tab the add command
// belongs to the links manager.)
#pragma once

class QWidget;
class TForm1;

namespace quill {

// Opens the new-entry dialog of the main window's current collection modally; nothing on a tab
// without entries or while a search walks the tables. Answers the new entry's id, 0 when none.
long long OpenNewEntryDialog(TForm1& form);

// Connects the add commands and marks them ready.
void InstallNewEntryDialogs(TForm1& form);

}  // namespace quill
