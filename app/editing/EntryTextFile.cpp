/*
 * Loads a text file into a string and finds the characters that Windows-1252 cannot hold.
 * Decoding, line-break cleanup and the character check run in that order, and each failure returns
 * early with an error text. The character list can then be turned into a message for the user.
 */
#include "app/editing/EntryTextFile.h"

#include <QFile>
#include <QSet>
#include <QStringDecoder>
#include <array>

#include "app/editing/Attachments.h"
#include "app/platform/TextCodec.h"

namespace quill {

namespace {

// The 256 characters the bytes of Windows-1252 decode to.
const QSet<char32_t>& StorableSet() {
  // Built once, on first use, from the decoder itself, so the set always agrees with
  // FromWindows1252.
  static const QSet<char32_t> set = [] {
    QSet<char32_t> s;
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i) all[i] = char(i);
    for (char32_t c : FromWindows1252(all).toUcs4()) s.insert(c);
    return s;
  }();
  return set;
}

}  // namespace

QString UnstorableCharacters(const QString& text) {
  const QSet<char32_t>& storable = StorableSet();
  QSet<char32_t> seen;
  QString out;
  // Going by code points keeps a surrogate pair as one character.
  for (char32_t c : text.toUcs4()) {
    if (storable.contains(c) || seen.contains(c)) continue;
    seen.insert(c);
    out += QString::fromUcs4(&c, 1);
  }
  return out;
}

QString UnstorableReport(const QString& unstorable) {
  if (unstorable.isEmpty()) return {};
  const QList<uint> chars = unstorable.toUcs4();
  QString shown;
  const int limit = 8;
  for (int i = 0; i < chars.size() && i < limit; ++i) {
    const char32_t c = chars[i];
    if (!shown.isEmpty()) shown += QStringLiteral(", ");
    // The code is padded to four digits and only that part is upper-cased: я gives "я (U+044F)".
    shown += QString::fromUcs4(&c, 1) + QStringLiteral(" (U+%1)").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
  }
  if (chars.size() > limit) shown += QStringLiteral(", ...");
  return QStringLiteral(" The catalogue cannot store these characters; they will be saved as substitutes: ") + shown;
}

TEntryTextFile ReadEntryTextFile(const QString& path) {
  TEntryTextFile r;
  QFile file(path);
  if (file.size() > kMaxStoredFileSize) {
    r.error = TooLargeText(path);
    return r;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    r.error = QStringLiteral("Cannot open file '%1': %2").arg(path, file.errorString());
    return r;
  }
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    r.error = QStringLiteral("Cannot read file '%1': %2").arg(path, file.errorString());
    return r;
  }
  // Stateless makes a sequence cut off at the end count as an error. A lone byte E9 is invalid
  // UTF-8, so such a file is decoded as Windows-1252.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  QString text = utf8.decode(bytes);
  if (!utf8.hasError()) {
    r.utf8 = true;
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  } else {
    text = FromWindows1252(bytes);
  }
  // Pairs go first; otherwise "\r\n" would become two line breaks.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  r.text = text;
  r.unstorable = UnstorableCharacters(text);
  r.ok = true;
  return r;
}

}  // namespace quill
