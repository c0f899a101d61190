// The data of the hex editor, without any widget: the bytes, their file name, the modified and
// read-only states, insert or overwrite, the caret (a byte position and the high or low nibble),
// the selection, the undo history, the changed-byte marks, search, conversions and hex text.
//
// What stays true: the caret lies in 0..Size() and the selection inside the data; a read-only
// document never changes; with a fixed size no edit changes Size(); every edit can be undone.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

#include "app/tools/hexedit/CharTables.h"

namespace quill {

// Two upper-case hex digits per byte, nothing between them.
QString HexText(const QByteArray& bytes);
// The bytes the hex digits of a text describe: other characters are skipped, digits are paired
// in order, and a last unpaired digit is dropped.
QByteArray BytesOfHexDigits(QStringView text);

// What the answer of the "Find Data" question asks for.
struct TFindRequest {
  QByteArray bytes;         // empty: no search
  bool text = false;        // "t..." or "T...": the rest as text
  bool ignoreCase = false;  // "T..."
};
TFindRequest ParseFindAnswer(const QString& answer);

// A position typed into "Goto...": decimal, or hex after "0x" (any case) or "$". Empty when it
// is no number.
std::optional<qint64> ParseGotoPosition(const QString& text);

class THexDocument {
 public:
  THexDocument() { NewEmpty(QStringLiteral("Untitled")); }

  // --- the data as a whole
  void NewEmpty(const QString& name);
  // Loads a file whole; false (and the document as it was) when it cannot be read.
  bool Load(const QString& fileName, bool readOnly);
  // Writes the data to a file (through a temporary file renamed into place); on success the
  // document names that file and is unmodified.
  bool Save(const QString& fileName);
  // Replaces the data by new bytes that are on no disk yet: named "Untitled", modified, with an
  // empty undo history.
  void ReplaceData(const QByteArray& bytes, bool readOnly = false);

  const QByteArray& Data() const { return data_; }
  qint64 Size() const { return data_.size(); }
  bool HasData() const { return !data_.isEmpty(); }
  QString FileName() const { return fileName_; }
  // Whether the data came from or was saved to its file (and so may be saved there again).
  bool HasFile() const { return hasFile_; }
  bool Modified() const { return forcedModified_ || int(undo_.size()) != savedDepth_; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on) { readOnly_ = on; }
  bool InsertMode() const { return insertMode_ && !fixedSize_; }
  void SetInsertMode(bool on) { insertMode_ = on; }
  bool FixedSize() const { return fixedSize_; }
  void SetFixedSize(bool on) { fixedSize_ = on; }
  bool IsChanged(qint64 pos) const { return pos >= 0 && pos < qint64(changed_.size()) && changed_[size_t(pos)]; }

  // --- caret and selection
  qint64 Caret() const { return caret_; }
  int Nibble() const { return nibble_; }  // 0 high half, 1 low half
  // Moves the caret (clamped to the data); extend keeps the selection's anchor and selects up to
  // the new position, else the selection goes.
  void SetCaret(qint64 pos, int nibble = 0, bool extend = false);
  bool HasSelection() const { return selLength_ > 0; }
  qint64 SelStart() const { return selStart_; }
  qint64 SelEnd() const { return selLength_ ? selStart_ + selLength_ - 1 : selStart_; }  // the last byte
  qint64 SelLength() const { return selLength_; }
  void Select(qint64 start, qint64 end);  // both bytes included; the caret goes to start
  void ClearSelection();
  QByteArray SelectedBytes() const { return data_.mid(selStart_, selLength_); }
  // Goes to a position (relative: from the caret); false when it lies outside 0..Size().
  bool Goto(qint64 pos, bool relative = false);

  // --- edits (false when refused: read-only, fixed size, nothing to do)
  bool DeleteSelection();
  // Inserts or overwrites at the caret as the mode stands; the caret moves behind the bytes.
  bool WriteAtCaret(const QByteArray& bytes);
  bool Append(const QByteArray& bytes);
  // A hex digit typed at the caret: sets the caret's nibble and moves on by half a byte.
  bool TypeNibble(int value);
  // A byte typed in the character column.
  bool TypeByte(unsigned char byte);
  bool Backspace();
  bool DeleteAtCaret();
  bool InsertNibble(qint64 pos, bool low);
  bool DeleteNibble(qint64 pos, bool low);
  // Converts the bytes first..last (both included) from one table to another.
  bool Convert(qint64 first, qint64 last, TCharTable from, TCharTable to);

  // --- undo
  bool CanUndo() const { return !undo_.empty(); }
  QString UndoDescription() const { return undo_.empty() ? QString() : undo_.back().description; }
  bool Undo();

  // --- search: the first position in from..to (the hit lies wholly before `to`) or -1.
  qint64 Find(const QByteArray& what, qint64 from, qint64 to, bool ignoreCase) const;

 private:
  struct Step {
    QString description;
    qint64 pos;
    QByteArray removed;
    std::vector<char> removedChanged;
    qsizetype insertedLength;
    qint64 caret;
    int nibble;
  };
  bool Editable() const { return !readOnly_; }
  // The one primitive of every edit: replaces `length` bytes at `pos` by `bytes`.
  void Replace(qint64 pos, qint64 length, const QByteArray& bytes, const QString& description);

  QByteArray data_;
  std::vector<char> changed_;
  QString fileName_;
  bool hasFile_ = false;
  bool readOnly_ = false;
  bool insertMode_ = true;
  bool fixedSize_ = false;
  bool forcedModified_ = false;
  qint64 caret_ = 0;
  int nibble_ = 0;
  qint64 anchor_ = 0;
  qint64 selStart_ = 0;
  qint64 selLength_ = 0;
  std::vector<Step> undo_;
  int savedDepth_ = 0;
};

}  // namespace quill
