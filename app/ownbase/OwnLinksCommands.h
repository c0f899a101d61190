// The main window's commands of the Own Base and Links tabs: "Take Data", "Clone Own Cheat" and
// "Own Info" on the own base; on the links tab "Add" (toolbar and "Add Url"), "Edit Url",
// "Filter" (toolbar and "Filter Url") and "IE Favourites". Each runs under the guard.
#pragma once

class TForm1;

namespace quill {

// Connects the commands to the toolbar and the pop-up menus and marks them ready.
void WireOwnLinksCommands(TForm1& form);

void OpenTakeData(TForm1& form);
void CloneOwnClick(TForm1& form);
void OpenOwnInfo(TForm1& form);
void OpenAddLink(TForm1& form);
void OpenLinkFilter(TForm1& form);
void OpenLinkFavourites(TForm1& form);

// The links tab's editor on the link urlman stands on (the main window's OpenEditor for the
// links): the link list's position is remembered, the editor runs, then the title filter is
// applied again and the list returns to the position.
void OpenLinkEditor(TForm1& form);

}  // namespace quill
