// The attachments of an entry: its one picture (picture-and-note row, fields Graphicname and
// Graphic) and its stored files (file rows, fields filename, File and filetext). These are the
// operations behind the editor's "Load", "File to Base", "File to Disk" and "Delete Files",
// free of widgets; the caller chooses the file names.
//
// What stays true:
//  - a stored picture or file holds the file's bytes exactly as they were read;
//  - nothing is written before the source file was read in full and passed its checks: a file
//    larger than a stored value can be (kMaxStoredFileSize), a file that cannot be read and a
//    picture that does not decode are refused with a message, and the rows stay as they were;
//  - a failure while posting drops the started row, so no half-written row remains;
//  - every add and delete ends with the entry's flags recomputed from its details (EntryFlags.h);
//    the entry itself is left in edit mode for its editor to post;
//  - saving a stored file writes only where the caller chose, under the stored name's base name
//    as proposal, and replaces an existing file only after the user agreed; the old file stays
//    whole when writing fails.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

class TZovuDevir;

namespace quill {

// The largest value a BLOB field holds: its sizes are signed 32-bit numbers.
inline constexpr qint64 kMaxStoredFileSize = 0x7FFFFFFF;

// The tables of one entry: the entry table standing on the entry, and its detail tables.
struct TAttachmentTables {
  TZovuDevir* entry = nullptr;
  TZovuDevir* pictures = nullptr;
  TZovuDevir* files = nullptr;
  std::int64_t id = 0;
};

// Error boxes and messages of the operations.
QString CannotOpenFileText(const QString& path);    // "Cannot open file '" + path + "'"
QString CannotSaveFileText(const QString& path);    // "Cannot save to file '" + path + "'"
QString TooLargeText(const QString& path);
QString NotAPictureText(const QString& path);
QString DeleteFileQuestion(const QString& storedName);  // "Delete File?", a line break, the quoted name
QString ReplaceFileQuestion(const QString& path);

// The name a file is stored under: its name without folder, with every character the catalogue
// cannot hold replaced by '_'.
QString StoredFileName(const QString& path);
// The name proposed when a stored file goes back to disk: the base name of the stored name
// (after the last '/' or '\'), never empty, "." or "..".
QString ProposedDiskName(const QString& storedName);

// Reads a file that is to be stored: refused (with the message shown through Messages()) when
// it is larger than limit or cannot be read. Answers whether bytes holds the whole file.
bool ReadFileToStore(const QString& path, QByteArray& bytes, qint64 limit = kMaxStoredFileSize);

// Load picture: the file's bytes into Graphic and its name into Graphicname of the entry's
// picture-and-note row (started when the entry has none), posted; then the flags. A file that
// Qt cannot decode as a picture is refused. Answers whether the picture was stored.
bool LoadPicture(const TAttachmentTables& t, const QString& path, qint64 limit = kMaxStoredFileSize);
// The bytes of the entry's picture; empty when it has none.
QByteArray PictureBytes(const TAttachmentTables& t);

// Store a file: a new file row with the file's name, bytes and the description
// "File description for..." + name, posted; then the flags. Answers the new row's ido, 0 when
// nothing was stored.
std::int64_t StoreFile(const TAttachmentTables& t, const QString& path, qint64 limit = kMaxStoredFileSize);

// The stored name of the entry's file row ido; empty when there is none.
QString StoredFileNameOf(const TAttachmentTables& t, std::int64_t ido);

// Save a stored file: the bytes of file row ido written to target. An existing target is
// replaced only when askReplace is false or the user answers Yes. Answers whether it was written.
bool SaveStoredFile(const TAttachmentTables& t, std::int64_t ido, const QString& target, bool askReplace = true);

// Delete a stored file: asks "Delete File?" first; on Yes deletes row ido, refreshes the file
// table and recomputes the flags. Answers whether the row was deleted.
bool DeleteStoredFile(const TAttachmentTables& t, std::int64_t ido);

// Recomputes the entry's three flags from its details (EntryFlags.h) when the entry table stands
// on the entry.
void UpdateEntryFlags(const TAttachmentTables& t);

}  // namespace quill
