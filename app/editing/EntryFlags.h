// The three Yes/No flags of an entry say what its details hold, and this is the one rule that
// says how: Noteflag is "Yes" when the entry's picture-and-note row has a non-empty note,
// Graphicflag when that row has a picture (a file name or picture bytes), Fileflag when at least
// one file row of the entry stores a file (a non-empty file name). Whoever changes a detail
// (the editor, attachments, copies and imports) recomputes the flags through here, so the File
// and Pic columns and the filter conditions never read stale flags.
#pragma once

#include <cstdint>

class TZovuDevir;

namespace quill {

struct TEntryFlags {
  bool note = false;
  bool picture = false;
  bool files = false;
  bool operator==(const TEntryFlags&) const = default;
};

// Reads the entry's detail rows: the rows of pictures and files whose ID is id (the tables may
// follow the entry through their master links; rows of other entries are never counted). Moves
// the two tables' cursors.
TEntryFlags ReadEntryFlags(TZovuDevir& pictures, TZovuDevir& files, std::int64_t id);

// Writes Noteflag, Graphicflag and Fileflag into the entry's current record, putting it into
// edit mode when a flag differs; the caller posts. Answers whether anything changed.
bool WriteEntryFlags(TZovuDevir& entry, const TEntryFlags& flags);

}  // namespace quill
