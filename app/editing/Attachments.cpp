/*
 * Moves picture and file bytes between the disk and the detail tables of one entry. LoadPicture
 * and StoreFile read the whole source through ReadFileToStore before they touch a table, fill
 * their row inside WriteRow and end with UpdateEntryFlags. The stored-file functions reach their
 * row by ido through LocateFile. They all work on the shared cursors in TAttachmentTables, so a
 * call can leave the files or pictures table on another row than before.
 */
#include "app/editing/Attachments.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>

#include "app/browse/TitleFilter.h"
#include "app/catalogue/Schema.h"
#include "app/editing/EntryFlags.h"
#include "app/editing/EntryTextFile.h"
#include "app/data/RowWrite.h"
#include "app/platform/MessageBoxes.h"
#include "app/platform/TextCodec.h"
#include "engine/ZovuDevir.h"

namespace quill {

namespace f = schema::field;

namespace {

std::string Bytes(const QByteArray& b) { return std::string(b.constData(), size_t(b.size())); }

// A missing field or a null value counts as no match, so a row is accepted only when it really
// holds the value.
bool IsOn(const TDataSet& t, const char* field, std::int64_t value) {
  const TField* v = t.FindField(field);
  return v && !v->IsNull() && v->AsLargeInt() == value;
}

// Refuses an ido of 0, which StoreFile answers on failure, and checks the row again after Locate.
// On success the files table stands on the row, and the callers read or delete it there.
bool LocateFile(TZovuDevir& files, std::int64_t ido) {
  files.CheckBrowseMode();
  return ido > 0 && files.Active() && files.Locate(f::kIdo, TVariant(ido), 0) && IsOn(files, f::kIdo, ido);
}

}  // namespace

QString CannotOpenFileText(const QString& path) { return QStringLiteral("Cannot open file '") + path + QLatin1Char('\''); }
QString CannotSaveFileText(const QString& path) {
  return QStringLiteral("Cannot save to file '") + path + QLatin1Char('\'');
}
QString TooLargeText(const QString& path) {
  return QStringLiteral("The file '%1' is larger than the catalogue can store (%2 bytes at most).")
      .arg(path)
      .arg(kMaxStoredFileSize);
}
QString NotAPictureText(const QString& path) {
  return QStringLiteral("The file '%1' is not a picture that can be shown. The picture was not changed.").arg(path);
}
QString DeleteFileQuestion(const QString& storedName) {
  return QStringLiteral("Delete File?\n") + SqlStringLiteral(storedName);
}
QString ReplaceFileQuestion(const QString& path) {
  return QStringLiteral("The file '%1' exists already. Replace it?").arg(path);
}

QString StoredFileName(const QString& path) {
  QString name = QFileInfo(path).fileName();
  const QString bad = UnstorableCharacters(name);
  // Works on whole code points, so a character made of two UTF-16 units becomes one '_' and not
  // two.
  for (char32_t c : bad.toUcs4()) name.replace(QString::fromUcs4(&c, 1), QStringLiteral("_"));
  return name;
}

QString ProposedDiskName(const QString& storedName) {
  QString name = storedName;
  // Either separator may occur, and the later one wins: "a/b\c.txt" gives "c.txt". With neither,
  // both searches give -1 and the name stays whole. "maps/" leaves nothing after the cut and ends
  // as "file".
  const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
  if (cut >= 0) name = name.mid(cut + 1);
  name = name.trimmed();
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) name = QStringLiteral("file");
  return name;
}

bool ReadFileToStore(const QString& path, QByteArray& bytes, qint64 limit) {
  const QFileInfo info(path);
  // The size is checked before reading so that an oversized file is never loaded into memory. A
  // missing file passes on to the open error below.
  if (info.exists() && info.size() > limit) {
    Messages().ShowMessage(TooLargeText(path));
    return false;
  }
  QFile file(path);
  if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
    Messages().ShowError(CannotOpenFileText(path));
    return false;
  }
  bytes = file.readAll();
  // readAll returns whatever it got before a failure, so only the error state tells a partial read
  // from a complete one. Callers must not use bytes after a false answer.
  if (file.error() != QFileDevice::NoError) {
    Messages().ShowError(CannotOpenFileText(path));
    return false;
  }
  if (bytes.size() > limit) {  // grew while it was read
    Messages().ShowMessage(TooLargeText(path));
    return false;
  }
  return true;
}

void UpdateEntryFlags(const TAttachmentTables& t) {
  // When the entry table stands on another row, nothing is written; otherwise that row would get
  // this entry's flags.
  if (!t.entry || !IsOn(*t.entry, f::kId, t.id)) return;
  WriteEntryFlags(*t.entry, ReadEntryFlags(*t.pictures, *t.files, t.id));
}

bool LoadPicture(const TAttachmentTables& t, const QString& path, qint64 limit) {
  QByteArray bytes;
  if (!ReadFileToStore(path, bytes, limit)) return false;
  // Decoding is only a test: the bytes stored below are those read from disk, not a re-encoded
  // image. An empty file fails here too.
  if (QImage::fromData(bytes).isNull()) {
    Messages().ShowMessage(NotAPictureText(path));
    return false;
  }
  TZovuDevir& pictures = *t.pictures;
  pictures.CheckBrowseMode();
  bool found = !pictures.IsEmpty() && IsOn(pictures, f::kID, t.id);
  if (!found) found = pictures.Locate(f::kID, TVariant(t.id), 0) && IsOn(pictures, f::kID, t.id);
  // An existing row is edited, and only its name and picture fields are set, so the note kept in
  // the same row survives. The ID is set only on a new row.
  if (found) {
    pictures.Edit();
  } else {
    pictures.Insert();
  }
  WriteRow(pictures, [&] {
    if (!found) pictures.FieldByName(f::kID)->SetAsLargeInt(t.id);
    pictures.FieldByName(f::kGraphicname)->SetAsString(ToWindows1252String(StoredFileName(path)));
    pictures.FieldByName(f::kGraphic)->SetAsString(Bytes(bytes));
  });
  UpdateEntryFlags(t);
  return true;
}

QByteArray PictureBytes(const TAttachmentTables& t) {
  TZovuDevir& pictures = *t.pictures;
  if (!pictures.Active() || pictures.IsEmpty()) return {};
  // When the table already stands on the entry's row, neither CheckBrowseMode nor Locate is called
  // and the cursor stays put.
  if (!IsOn(pictures, f::kID, t.id)) {
    pictures.CheckBrowseMode();
    if (!pictures.Locate(f::kID, TVariant(t.id), 0) || !IsOn(pictures, f::kID, t.id)) return {};
  }
  const std::string bytes = pictures.FieldByName(f::kGraphic)->AsString();
  return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

std::int64_t StoreFile(const TAttachmentTables& t, const QString& path, qint64 limit) {
  QByteArray bytes;
  if (!ReadFileToStore(path, bytes, limit)) return 0;
  TZovuDevir& files = *t.files;
  files.CheckBrowseMode();
  const QString name = StoredFileName(path);
  // Always a new row: names are not compared, so storing one file twice adds two rows, told apart
  // by ido.
  files.Insert();
  WriteRow(files, [&] {
    files.FieldByName(f::kId)->SetAsLargeInt(t.id);
    files.FieldByName(f::kFilename)->SetAsString(ToWindows1252String(name));
    files.FieldByName(f::kFiletext)->SetAsString(ToWindows1252String(QStringLiteral("File description for...") + name));
    files.FieldByName(f::kFile)->SetAsString(Bytes(bytes));
  });
  // Taken before UpdateEntryFlags, which hands the files table on and might leave it on another
  // row.
  const std::int64_t ido = files.FieldByName(f::kIdo)->AsLargeInt();
  UpdateEntryFlags(t);
  return ido;
}

QString StoredFileNameOf(const TAttachmentTables& t, std::int64_t ido) {
  if (!LocateFile(*t.files, ido)) return {};
  return FromWindows1252(t.files->FieldByName(f::kFilename)->AsString());
}

bool SaveStoredFile(const TAttachmentTables& t, std::int64_t ido, const QString& target, bool askReplace) {
  if (target.isEmpty() || !LocateFile(*t.files, ido)) return false;
  if (askReplace && QFileInfo::exists(target) && !Messages().AskYesNo(ReplaceFileQuestion(target))) return false;
  const std::string bytes = t.files->FieldByName(f::kFile)->AsString();
  QSaveFile out(target);
  // A short write counts as a failure. QSaveFile writes to a temporary file and replaces the
  // target only in commit, so the old file is untouched until then.
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) ||
      !out.commit()) {
    out.cancelWriting();
    Messages().ShowError(CannotSaveFileText(target));
    return false;
  }
  return true;
}

bool DeleteStoredFile(const TAttachmentTables& t, std::int64_t ido) {
  const QString name = StoredFileNameOf(t, ido);
  // StoredFileNameOf left the table on the row if it exists. Testing the row rather than the name
  // keeps a row with an empty name deletable.
  if (!IsOn(*t.files, f::kIdo, ido)) return false;
  if (!Messages().AskYesNo(DeleteFileQuestion(name))) return false;
  // The table may have moved while the question was open. Without this second search, Delete would
  // remove whichever row is current.
  if (!LocateFile(*t.files, ido)) return false;
  t.files->Delete();
  // Refreshed first, so that the flags are computed from the rows that remain.
  t.files->Refresh();
  UpdateEntryFlags(t);
  return true;
}

}  // namespace quill
