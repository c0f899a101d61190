// The program folder: where the program, quillrun.ini, quillrun.edb and the two logs live.
// It is the folder of the program file unless QUILLRUN_PROGRAM_DIR names another one (tests run
// on a fixture folder that way). The answer is absolute and always ends in a '/'.
#pragma once

#include <QString>

namespace quill {

inline constexpr char kProgramDirVariable[] = "QUILLRUN_PROGRAM_DIR";

// Resolves the program folder. Call it before the working directory changes: a relative
// QUILLRUN_PROGRAM_DIR is taken relative to the directory the program was started in.
QString ResolveProgramFolder();

// Absolute form of dir with exactly one trailing '/'.
QString WithTrailingSeparator(const QString& dir);

}  // namespace quill
