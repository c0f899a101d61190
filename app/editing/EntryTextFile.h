// Text files read into a new entry's text box, and the check of what the catalogue can hold.
// The catalogue keeps 8-bit Windows-1252 text: a file is read as UTF-8 when its bytes are valid
// UTF-8 (a leading byte-order mark dropped), otherwise as Windows-1252, in which every byte is a
// character. Characters Windows-1252 has no byte for are named to the user, never dropped
// without a word. A file larger than the catalogue can store is refused unread.
#pragma once

#include <QString>

namespace quill {

struct TEntryTextFile {
  bool ok = false;
  QString text;         // line ends as the file has them, CR LF and CR made LF
  QString error;        // why the file could not be read
  bool utf8 = false;    // read as UTF-8
  QString unstorable;   // the distinct characters the catalogue cannot hold, in order of appearance
};

TEntryTextFile ReadEntryTextFile(const QString& path);

// The distinct characters of text that Windows-1252 cannot hold, in order of first appearance
// (each a whole code point).
QString UnstorableCharacters(const QString& text);

// The status-bar report for unstorable characters (the first few of them shown), or empty.
QString UnstorableReport(const QString& unstorable);

}  // namespace quill
