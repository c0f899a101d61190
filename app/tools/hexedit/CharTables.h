// The character tables of the hex editor, for the character column and for converting data:
// ANSI (Windows-1252), OEM code page 850, 7-bit ASCII, Mac, EBCDIC code page 037.
#pragma once

#include <QByteArray>
#include <QChar>

namespace quill {

enum class TCharTable { Ansi = 0, Oem850 = 1, Ascii7 = 2, Mac = 3, Ebcdic = 4 };

extern const char16_t kCharTables[5][256];

// The character a byte stands for in a table.
inline QChar CharOf(TCharTable table, unsigned char byte) { return QChar(kCharTables[int(table)][byte]); }

// The byte of a table for a character: the first byte that stands for it; else the byte of its
// base letter (an accent dropped); else the table's '?'.
unsigned char ByteOf(TCharTable table, QChar c);

// Converts bytes from one table to another.
QByteArray ConvertBytes(const QByteArray& bytes, TCharTable from, TCharTable to);

// The byte with its case folded, for searches that ignore case (ANSI letters).
unsigned char FoldCase(unsigned char byte);

}  // namespace quill
