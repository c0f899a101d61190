/*
 * Holds the edited bytes and carries out every edit through Replace(), which records an undo step,
 * changes data_ and keeps changed_ at one mark per byte. The editing methods check whether the
 * edit is allowed, call Replace(), then place the caret, since Replace() leaves caret and
 * selection alone. Undo() reverses the newest step. The document counts as modified when the undo
 * depth differs from savedDepth_, or when forcedModified_ is set for data that never had a file.
 */
#include "app/tools/hexedit/HexDocument.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace quill {

namespace {

int HexValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

// Characters without an ANSI byte go through the fallbacks of ByteOf(), so the result has one byte
// per UTF-16 unit.
QByteArray AnsiBytes(QStringView text) {
  QByteArray out;
  out.reserve(text.size());
  for (QChar c : text) out.append(char(ByteOf(TCharTable::Ansi, c)));
  return out;
}

}  // namespace

QString HexText(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }

QByteArray BytesOfHexDigits(QStringView text) {
  QByteArray out;
  // -1 means that no first digit is waiting; 0 can't serve, being a valid digit.
  int high = -1;
  for (QChar c : text) {
    const int v = HexValue(c);
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      out.append(char(high << 4 | v));
      high = -1;
    }
  }
  return out;
}

TFindRequest ParseFindAnswer(const QString& answer) {
  TFindRequest r;
  if (answer.isEmpty()) return r;
  if (answer.at(0) == u't' || answer.at(0) == u'T') {
    r.text = true;
    r.ignoreCase = answer.at(0) == u'T';
    r.bytes = AnsiBytes(QStringView(answer).mid(1));
    return r;
  }
  QString digits;
  for (QChar c : answer.toLower())
    if (HexValue(c) >= 0) digits.append(c);
  // An odd count gets a leading zero, because the pairing would drop the last digit: "abc" becomes
  // 0A BC.
  if (digits.size() % 2) digits.prepend(u'0');
  r.bytes = BytesOfHexDigits(digits);
  return r;
}

std::optional<qint64> ParseGotoPosition(const QString& typed) {
  QString text = typed.trimmed();
  int base = 10;
  if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    text = text.mid(2);
    base = 16;
  } else if (text.startsWith(u'$')) {
    text = text.mid(1);
    base = 16;
  }
  bool ok = false;
  const qint64 value = text.toLongLong(&ok, base);
  // toLongLong() accepts a sign, so signs are refused here, also behind a prefix: "$1F" gives 31,
  // "$-1F" nothing. Numbers beyond 64 bits fail through ok.
  if (!ok || text.isEmpty() || text.startsWith(u'+') || text.startsWith(u'-')) return std::nullopt;
  return value;
}

// Insert mode and fixed size are left as they are; they belong to the editor's settings rather
// than to the data.
void THexDocument::NewEmpty(const QString& name) {
  data_.clear();
  changed_.clear();
  fileName_ = name;
  hasFile_ = false;
  readOnly_ = false;
  forcedModified_ = false;
  caret_ = nibble_ = 0;
  anchor_ = selStart_ = selLength_ = 0;
  undo_.clear();
  savedDepth_ = 0;
}

bool THexDocument::Load(const QString& fileName, bool readOnly) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return false;
  // Nothing is touched until the whole file has been read, so a failed load keeps the old
  // document. The reset must precede the assignments below, which it would undo.
  NewEmpty(fileName);
  data_ = bytes;
  changed_.assign(size_t(data_.size()), 0);
  hasFile_ = true;
  readOnly_ = readOnly;
  return true;
}

bool THexDocument::Save(const QString& fileName) {
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(data_) != data_.size()) {
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) return false;
  fileName_ = fileName;
  hasFile_ = true;
  forcedModified_ = false;
  // From here on Modified() compares with this depth; the undo history itself survives a save.
  savedDepth_ = int(undo_.size());
  std::fill(changed_.begin(), changed_.end(), 0);
  return true;
}

void THexDocument::ReplaceData(const QByteArray& bytes, bool readOnly) {
  NewEmpty(QStringLiteral("Untitled"));
  data_ = bytes;
  changed_.assign(size_t(data_.size()), 0);
  readOnly_ = readOnly;
  // The undo history is empty here, so only this flag can report the new bytes as unsaved.
  forcedModified_ = !bytes.isEmpty();
}

void THexDocument::SetCaret(qint64 pos, int nibble, bool extend) {
  pos = std::clamp<qint64>(pos, 0, Size());
  // Behind the last byte there is no low half to stand on.
  nibble_ = pos == Size() ? 0 : (nibble ? 1 : 0);
  if (!extend) {
    anchor_ = pos;
    selStart_ = pos;
    selLength_ = 0;
  } else {
    // The byte at the higher position is not included: anchor 5 and position 2 select bytes 2 to
    // 4, position 8 selects 5 to 7.
    selStart_ = std::min(anchor_, pos);
    selLength_ = std::max(anchor_, pos) - selStart_;
  }
  caret_ = pos;
}

void THexDocument::Select(qint64 start, qint64 end) {
  if (start > end) std::swap(start, end);
  start = std::clamp<qint64>(start, 0, Size());
  // The lower limit of -1 makes empty data work: start 0 and end -1 give length 0.
  end = std::clamp<qint64>(end, -1, Size() - 1);
  caret_ = anchor_ = start;
  nibble_ = 0;
  selStart_ = start;
  selLength_ = std::max<qint64>(0, end - start + 1);
}

void THexDocument::ClearSelection() {
  anchor_ = selStart_ = caret_;
  selLength_ = 0;
}

bool THexDocument::Goto(qint64 pos, bool relative) {
  const qint64 target = relative ? caret_ + pos : pos;
  if (target < 0 || target > Size()) return false;
  SetCaret(target);
  return true;
}

// Expects pos and length to lie inside the data; callers check this, as the iterator arithmetic
// doesn't.
void THexDocument::Replace(qint64 pos, qint64 length, const QByteArray& bytes, const QString& description) {
  // The step is built before the change, while the old bytes, marks and caret are still there to
  // copy.
  Step step{description, pos, data_.mid(pos, length),
            std::vector<char>(changed_.begin() + pos, changed_.begin() + pos + length), bytes.size(), caret_, nibble_};
  if (savedDepth_ > int(undo_.size())) savedDepth_ = -1;
  undo_.push_back(std::move(step));
  data_.replace(pos, length, bytes);
  changed_.erase(changed_.begin() + pos, changed_.begin() + pos + length);
  changed_.insert(changed_.begin() + pos, size_t(bytes.size()), 1);
}

bool THexDocument::Undo() {
  if (undo_.empty() || !Editable()) return false;
  Step step = std::move(undo_.back());
  undo_.pop_back();
  // There is no redo: with a save at depth 3, undoing to 2 loses the saved state, and a later edit
  // back to depth 3 would pass for unmodified. No depth equals -1.
  if (savedDepth_ > int(undo_.size())) savedDepth_ = -1;  // the saved state cannot come back
  data_.replace(step.pos, step.insertedLength, step.removed);
  changed_.erase(changed_.begin() + step.pos, changed_.begin() + step.pos + step.insertedLength);
  changed_.insert(changed_.begin() + step.pos, step.removedChanged.begin(), step.removedChanged.end());
  // Comes after the data is restored, because SetCaret() clamps to the current size; it also drops
  // the selection.
  SetCaret(step.caret, step.nibble);
  return true;
}

bool THexDocument::DeleteSelection() {
  if (!Editable() || fixedSize_ || !HasSelection()) return false;
  const qint64 start = selStart_;
  Replace(start, selLength_, QByteArray(), QStringLiteral("Delete"));
  SetCaret(start);
  return true;
}

// A selection is not replaced by the bytes, only dropped when the caret moves.
bool THexDocument::WriteAtCaret(const QByteArray& bytes) {
  if (!Editable() || bytes.isEmpty()) return false;
  const qint64 pos = caret_;
  if (InsertMode()) {
    Replace(pos, 0, bytes, QStringLiteral("Insert"));
    SetCaret(pos + bytes.size());
    return true;
  }
  QByteArray put = bytes;
  if (fixedSize_) {
    put.truncate(std::max<qint64>(0, Size() - pos));
    if (put.isEmpty()) return false;
  }
  // Overwriting may run past the end: 4 bytes at position 8 of 10 replace 2 and grow the data to
  // 12. With a fixed size they were cut to 2 above.
  Replace(pos, std::min<qint64>(put.size(), Size() - pos), put, QStringLiteral("Overwrite"));
  SetCaret(pos + put.size());
  return true;
}

bool THexDocument::Append(const QByteArray& bytes) {
  if (!Editable() || fixedSize_ || bytes.isEmpty()) return false;
  Replace(Size(), 0, bytes, QStringLiteral("Append"));
  return true;
}

bool THexDocument::TypeNibble(int value) {
  if (!Editable() || value < 0 || value > 15) return false;
  const qint64 pos = caret_;
  const int nibble = nibble_;
  // A new byte is needed at the end, or for a first digit in insert mode. The second digit always
  // completes the byte just begun.
  const bool newByte = pos == Size() || (nibble == 0 && InsertMode());
  if (newByte && fixedSize_) return false;
  const unsigned char old = newByte ? 0 : static_cast<unsigned char>(data_[pos]);
  // Typing A then 7 over 35 gives A5, then A7; a new byte goes from A0 to A7. Each digit is an
  // undo step of its own.
  const unsigned char b = nibble == 0 ? static_cast<unsigned char>(value << 4 | (newByte ? 0 : old & 0x0F))
                                      : static_cast<unsigned char>((old & 0xF0) | value);
  Replace(pos, newByte ? 0 : 1, QByteArray(1, char(b)), newByte ? QStringLiteral("Insert") : QStringLiteral("Overwrite"));
  if (nibble == 0) {
    // The caret stays on this byte and waits for the low digit.
    caret_ = anchor_ = selStart_ = pos;
    selLength_ = 0;
    nibble_ = 1;
  } else {
    SetCaret(pos + 1);
  }
  return true;
}

bool THexDocument::TypeByte(unsigned char byte) {
  // A character replaces or inserts a whole byte, so a half-typed position is given up first.
  nibble_ = 0;
  return WriteAtCaret(QByteArray(1, char(byte)));
}

bool THexDocument::Backspace() {
  if (HasSelection()) return DeleteSelection();
  if (!Editable() || fixedSize_ || caret_ == 0) return false;
  // The whole byte before the caret goes, even when the caret is on a low half.
  const qint64 pos = caret_ - 1;
  Replace(pos, 1, QByteArray(), QStringLiteral("Delete"));
  SetCaret(pos);
  return true;
}

bool THexDocument::DeleteAtCaret() {
  if (HasSelection()) return DeleteSelection();
  if (!Editable() || fixedSize_ || caret_ >= Size()) return false;
  const qint64 pos = caret_;
  Replace(pos, 1, QByteArray(), QStringLiteral("Delete"));
  SetCaret(pos);
  return true;
}

bool THexDocument::InsertNibble(qint64 pos, bool low) {
  // Every half-byte from the position on moves half a byte on; the data grows by one byte whose
  // low half is 0.
  if (!Editable() || fixedSize_ || pos < 0 || pos > Size()) return false;
  if (pos == Size()) low = false;
  const QByteArray tail = data_.mid(pos);
  QByteArray out;
  out.reserve(tail.size() + 1);
  std::vector<unsigned char> nibbles;
  for (char c : tail) nibbles.push_back(static_cast<unsigned char>(c) >> 4), nibbles.push_back(static_cast<unsigned char>(c) & 0x0F);
  // Inserting at the low half of the first byte turns 12 34 into 10 23 40: the new 0 goes in at
  // index 1, and the 0 added at the end completes the last pair.
  nibbles.insert(nibbles.begin() + (low ? 1 : 0), 0);
  nibbles.push_back(0);
  for (size_t i = 0; i + 1 < nibbles.size(); i += 2) out.append(char(nibbles[i] << 4 | nibbles[i + 1]));
  const qint64 caret = caret_;
  const int nibble = nibble_;
  Replace(pos, tail.size(), out, QStringLiteral("Insert nibble"));
  SetCaret(caret, nibble);
  return true;
}

bool THexDocument::DeleteNibble(qint64 pos, bool low) {
  // Every half-byte behind the position moves back by half a byte; the last byte's low half
  // becomes 0, and the size stays.
  if (!Editable() || pos < 0 || pos >= Size()) return false;
  const QByteArray tail = data_.mid(pos);
  std::vector<unsigned char> nibbles;
  for (char c : tail) nibbles.push_back(static_cast<unsigned char>(c) >> 4), nibbles.push_back(static_cast<unsigned char>(c) & 0x0F);
  // Deleting the low half of the first byte turns 12 34 56 into 13 45 60. As the size stays, this
  // is allowed with a fixed size too.
  nibbles.erase(nibbles.begin() + (low ? 1 : 0));
  nibbles.push_back(0);
  QByteArray out;
  for (size_t i = 0; i + 1 < nibbles.size(); i += 2) out.append(char(nibbles[i] << 4 | nibbles[i + 1]));
  const qint64 caret = caret_;
  const int nibble = nibble_;
  Replace(pos, tail.size(), out, QStringLiteral("Delete nibble"));
  SetCaret(caret, nibble);
  return true;
}

bool THexDocument::Convert(qint64 first, qint64 last, TCharTable from, TCharTable to) {
  if (!Editable() || first < 0 || last >= Size() || first > last) return false;
  const qint64 length = last - first + 1;
  const qint64 caret = caret_, selStart = selStart_, selLength = selLength_, anchor = anchor_;
  // Each byte becomes exactly one byte, so positions, caret and selection remain valid.
  Replace(first, length, ConvertBytes(data_.mid(first, length), from, to), QStringLiteral("Convert"));
  caret_ = caret, selStart_ = selStart, selLength_ = selLength, anchor_ = anchor;
  return true;
}

qint64 THexDocument::Find(const QByteArray& what, qint64 from, qint64 to, bool ignoreCase) const {
  if (what.isEmpty()) return -1;
  from = std::max<qint64>(from, 0);
  to = std::min<qint64>(to, Size());
  const qint64 n = what.size();
  // The hit must end before to: 3 bytes sought in 0 to 10 can start at 7 at the latest. A pattern
  // longer than the range never enters the loop.
  for (qint64 i = from; i + n <= to; ++i) {
    qint64 k = 0;
    if (ignoreCase) {
      while (k < n && FoldCase(static_cast<unsigned char>(data_[i + k])) == FoldCase(static_cast<unsigned char>(what[k]))) ++k;
    } else {
      while (k < n && data_[i + k] == what[k]) ++k;
    }
    if (k == n) return i;
  }
  return -1;
}

}  // namespace quill
