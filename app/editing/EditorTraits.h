// What differs between the four entry editors (PC cheats, walkthroughs, console cheats, own
// base): one row of constants per collection. The editor window is one class driven by this
// table; everything it reads from an entry is named in the row's field list, so an editor never
// reads a field its collection's table does not have (the own base has no flag, seite, UDate).
#pragma once

#include <array>
#include <span>

namespace quill {

// The Infobox flag columns 3 to 5.
enum class TInfoFlag { Note, Files, Pic };

// The tables of a collection, by name (the catalogue's objects carry the same names).
struct TEditorTableNames {
  const char* entry;
  const char* pictures;
  const char* files;
  const char* favourites;
};

struct TEditorTraits {
  int activeCollection;       // 1, 2, 6, 9
  const char* className;      // Teditpc, TEditwalk, TEditkon, TEditown
  TEditorTableNames tables;
  bool favouritesWithSystem;  // favoritc and favorito copy System
  int gamelinkCode;           // gamelink.tabelle: 1 cheat, 2 walk, 3 konsole, 4 own
  int quickViewKind;          // 1 PC cheat, 2 walkthrough, 3 console cheat, 4 own cheat
  int onlineKind;             // 1 PC cheats, 2 walkthroughs, 3 console cheats; 0 none
  const char* captionPrefix;
  const char* textTabCaption;
  const char* linksTabCaption;
  const char* dateHeading;    // Infobox column 0
  std::array<TInfoFlag, 3> infoFlags;
  bool hasUpdateDate;         // Infobox "Last Update" from UDate; otherwise always "NoUpdate"
  bool exportWithSystem;      // export suffix "-" + System instead of a fixed one
  const char* exportSuffix;   // the fixed suffix when not exportWithSystem
  const char* submitPrefix;   // Submit subject before the title
  bool submitWithSystem;      // Submit subject ends with " - System: " + System
  bool hasKindAndSystem;      // the groups " Game Art " and " Game System "
  bool ownSystemList;         // the own base's longer, typeable system list
  bool hasOnlineVersion;      // the " Zivud Arozuzo " group and its button
  bool hasCopy;               // "Copy" to the own base
  bool cancelReverts;         // Cancel reverts the entry's own fields before the close step
  bool saveClearsEdited;      // Save and Print clear the text-edited mark
  bool richNotes;             // the notes box takes rich text
  const char* pictureWindow;  // the picture window's class and caption
  const char* pictureCaption;
  bool gamelinkWhileOpen;     // opens `gamelink` on show and closes it on close
  // Every field of the entry table the editor reads or writes.
  std::span<const char* const> fields;
};

// The row of a collection (ActiveCollection 1, 2, 6 or 9); nullptr for any other.
const TEditorTraits* EditorTraits(int activeCollection);

// The four rows, in the order PC cheats, walkthroughs, console cheats, own base.
std::span<const TEditorTraits> AllEditorTraits();

// The caption text of an Infobox flag column and the entry field it shows.
const char* InfoFlagHeading(TInfoFlag flag);
const char* InfoFlagField(TInfoFlag flag);

// The fixed year list: "2007" down to "1980", then "2008" to "2011".
std::span<const char* const> EditorYears();
// The system list of the console editor (the console systems) or of the own editor (the same
// with "Atari" first, "PC" after "Playstation 3" and "Walk" last).
std::span<const char* const> EditorSystems(bool ownList);

}  // namespace quill
