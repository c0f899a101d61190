/*
 * Finds the byte for a character through reverse maps of kCharTables, and builds conversion and
 * case folding on that. ConvertBytes() and FoldCase() both go from byte to character and back to a
 * byte.
 */
#include "app/tools/hexedit/CharTables.h"

#include <QHash>
#include <QString>
#include <array>

namespace quill {

namespace {

// The reverse of each table: character to first byte.
const QHash<char16_t, unsigned char>& Reverse(TCharTable table) {
  static const auto reverse = [] {
    std::array<QHash<char16_t, unsigned char>, 5> r;
    // Inserting replaces an earlier entry, so counting down lets the lowest byte win when several
    // share a character.
    for (int t = 0; t < 5; ++t)
      for (int b = 255; b >= 0; --b) r[t].insert(kCharTables[t][b], static_cast<unsigned char>(b));
    return r;
  }();
  return reverse[int(table)];
}

}  // namespace

unsigned char ByteOf(TCharTable table, QChar c) {
  const auto& reverse = Reverse(table);
  auto it = reverse.find(c.unicode());
  if (it != reverse.end()) return it.value();
  // For é this gives e followed by the accent, so the byte of e is tried next.
  const QString base = c.decomposition();
  if (!base.isEmpty()) {
    it = reverse.find(base.at(0).unicode());
    if (it != reverse.end()) return it.value();
  }
  return reverse.value(u'?');
}

QByteArray ConvertBytes(const QByteArray& bytes, TCharTable from, TCharTable to) {
  if (from == to) return bytes;
  // The lookups run once per byte value, not once per data byte.
  std::array<unsigned char, 256> map;
  for (int b = 0; b < 256; ++b) map[b] = ByteOf(to, CharOf(from, static_cast<unsigned char>(b)));
  QByteArray out(bytes.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < bytes.size(); ++i) out[i] = char(map[static_cast<unsigned char>(bytes[i])]);
  return out;
}

unsigned char FoldCase(unsigned char byte) {
  static const auto fold = [] {
    std::array<unsigned char, 256> f;
    for (int b = 0; b < 256; ++b) {
      const QChar lower = CharOf(TCharTable::Ansi, static_cast<unsigned char>(b)).toLower();
      const auto& reverse = Reverse(TCharTable::Ansi);
      const auto it = reverse.find(lower.unicode());
      // A letter whose lower case has no ANSI byte stays as it is.
      f[b] = it != reverse.end() ? it.value() : static_cast<unsigned char>(b);
    }
    return f;
  }();
  return fold[byte];
}

}  // namespace quill
