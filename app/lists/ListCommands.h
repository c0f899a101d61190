// The main window's commands of the list windows: the toolbar buttons "News", "Filter" and
// "My Favourites", the menu entries "Options" > "What's New " and "Filter Condition" (each
// showing its tab first), "Info" > "History log" and "Cheat Stats", and the grid pop-up's
// "Favourites" > "Add to Favourites" / "Remove from Favourites" and "My Favourites".
#pragma once

class TForm1;

namespace quill {

// Connects the commands to the window's buttons, menu entries and pop-up entries and marks them
// ready. Run once, when the window's controls exist.
void WireListCommands(TForm1& form);

// The commands themselves, on the tab shown (ActiveCollection).
void OpenWhatsNew(TForm1& form);
void OpenFilterCondition(TForm1& form);
void OpenFavourites(TForm1& form);
void OpenHistoryLog(TForm1& form);
void OpenStatistics(TForm1& form);
// "Add to Favourites" (favourite true) and "Remove from Favourites" on the browse row.
void SetFavouriteClick(TForm1& form, bool favourite);
// Enables the two entries of the "Favourites" pop-up for the browse row.
void UpdateFavouriteMenu(TForm1& form);

}  // namespace quill
