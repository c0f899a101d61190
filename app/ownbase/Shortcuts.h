// Internet shortcut files (*.url): INI-format files whose section [InternetShortcut] holds the
// page address under the key URL. The links manager collects them from the favourites folder
// and every folder below it.
//
// What stays true:
//  - a folder's own shortcuts come before those of its subfolders, each folder's files in the
//    order the file system lists them; duplicates and empty values are kept;
//  - no folder is walked twice, so a symbolic link back up the tree ends the walk there instead
//    of looping; folders whose name begins with a dot are skipped;
//  - an address is taken only when it is an http or https address; any other value (a local
//    file, a script, a command) gives an empty item; at most 2048 characters are read.
#pragma once

#include <QString>
#include <QStringList>

namespace quill {

inline constexpr int kShortcutUrlLimit = 2048;

// The address of one shortcut file, or an empty text (no such key, not a web address, not a
// readable small file).
QString ReadShortcutUrl(const QString& file);

// The addresses of every shortcut in folder and below it. A folder that does not exist gives
// an empty list.
QStringList CollectShortcutAddresses(const QString& folder);

}  // namespace quill
