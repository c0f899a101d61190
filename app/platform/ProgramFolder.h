// The program folder: where quillrun.ini, quillrun.edb and the two logs live.
// It is the folder of the program file unless QUILLRUN_PROGRAM_DIR names another one (tests run
// on a fixture folder that way), or unless the program is installed: then the catalogue is
// shipped under "<prefix>/share/quillrun/" and each user works in a folder of their own (see
// UserProgramFolder.h). The answer is absolute and always ends in a '/'.
#pragma once

#include <QString>

namespace quill {

inline constexpr char kProgramDirVariable[] = "QUILLRUN_PROGRAM_DIR";

// Resolves the program folder. Call it before the working directory changes: a relative
// QUILLRUN_PROGRAM_DIR is taken relative to the directory the program was started in. For an
// installed program the per-user folder is made ready first; when that fails, problem (if
// given) receives the message to show and the program should not go on.
QString ResolveProgramFolder(QString* problem = nullptr);

// Absolute form of dir with exactly one trailing '/'.
QString WithTrailingSeparator(const QString& dir);

}  // namespace quill
