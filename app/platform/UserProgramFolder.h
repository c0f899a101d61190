// The per-user program folder of an installed program.
//
// An installed program's own folder is shared and not the user's to write, so the catalogue,
// the settings and the logs live in a folder of the user's own (under the XDG data folder,
// "~/.local/share/quillrun/"). The first start makes it readable by the user alone, copies the
// shipped catalogue into it under a freshly drawn database password and writes that password
// into its quillrun.ini (mode 0600); later starts use what is there. quillrun.ini is written
// last and marks the folder as complete: a start interrupted before it simply starts over, and
// nothing the program has ever opened is replaced.
#pragma once

#include <QString>

namespace quill {

// The shipped files of an installed program: "<prefix>/share/quillrun/" beside "<prefix>/bin/".
QString InstalledDataFolder(const QString& programDir);

// The user's program folder: $XDG_DATA_HOME/quillrun/ (by default ~/.local/share/quillrun/).
QString DefaultUserProgramFolder();

// Makes userFolder ready from the shipped files in dataFolder (both end in '/'). Answers an
// empty text on success, otherwise the message to show; a refused or failed folder is left
// as it was found, apart from temporary files of the failed copy, which are removed.
// Refused: a symbolic link, anything but a folder, a folder owned by another user.
QString PrepareUserProgramFolder(const QString& dataFolder, const QString& userFolder);

}  // namespace quill
