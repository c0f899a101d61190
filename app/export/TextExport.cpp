/*
 * Splits an entry's body into lines, adds the footer and hands that one list to each output: text
 * joined for Qt, encoded bytes, or a file written by SaveLines. Proposed file names are built
 * separately, and each branch of that choice ends in SafeFileName. SaveEntryText runs the whole
 * save: it asks for a path, writes the lines and reports a failure through Messages(). The only
 * shared state is the substitute dialog's pointer, which SaveDialogs reads at each call.
 */
#include "app/export/TextExport.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>

#include "app/platform/MessageBoxes.h"
#include "app/platform/TextCodec.h"
#include "app/platform/TextFile.h"

namespace quill {

namespace {

// The characters removed from a title for an export name (as Unicode; each is a single
// Windows-1252 byte).
constexpr char16_t kRemovedFromTitles[] = u".' []-&+\u00B0()`\u00B4!:/_*,;?%\u00FC\u00F6\u00E4\u00DF#@~|><\"\u00A7$\\";

QStringList BodyLines(const QString& body) {
  QStringList lines;
  qsizetype start = 0;
  const qsizetype n = body.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = body[i];
    if (c != u'\r' && c != u'\n') continue;
    lines << body.mid(start, i - start);
    // CR LF counts as one line end, so its LF is skipped here; otherwise each Windows line would
    // be followed by an empty one. "a\r\n\r\nb" gives "a", "" and "b", so real blank lines are
    // kept.
    if (c == u'\r' && i + 1 < n && body[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  // Text after the last line end is a line of its own. An empty body yields no lines at all, and
  // the export is then just the footer.
  if (start < n) lines << body.mid(start);
  return lines;
}

class TQtSaveDialog : public ISaveDialog {
 public:
  QString AskSaveFileName(QWidget* parent, const QString& proposedName) override {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QLatin1String(kTextFileFilter));
    dialog.setDefaultSuffix(QLatin1String(kTextFileSuffix));
    dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
  }
};

// SaveDialogs dereferences this at each call, so a substitute must stay alive until it is replaced
// or removed with nullptr.
ISaveDialog* installedSaveDialog = nullptr;

}  // namespace

QStringList ExportFooterLines(const QString& homeSite) {
  return {QStringLiteral(" "),
          QLatin1String(kExportRule),
          QStringLiteral(" "),
          QLatin1String(kExportSource),
          homeSite,
          QLatin1String(kExportRule)};
}

QStringList ExportLines(const QString& body, const QString& homeSite) {
  return BodyLines(body) + ExportFooterLines(homeSite);
}

// The join puts '\n' only between lines, so the last footer line has no line end here, while
// ExportBytes ends that line too.
QString ExportText(const QString& body, const QString& homeSite) {
  return ExportLines(body, homeSite).join(u'\n');
}

QByteArray ExportBytes(const QString& body, const QString& homeSite) {
  QByteArray bytes;
  for (const QString& line : ExportLines(body, homeSite)) {
    bytes += ToWindows1252(line);
    bytes += "\r\n";
  }
  return bytes;
}

bool WriteExportFile(const QString& path, const QString& body, const QString& homeSite) {
  return SaveLines(path, ExportLines(body, homeSite));
}

QString CleanTitle(const QString& title) {
  // The search is case-sensitive, which is why the lower-case umlauts go and the upper-case ones
  // stay. "Tom's Game 2" becomes "TomsGame2".
  const QStringView removed(kRemovedFromTitles);
  QString cleaned;
  cleaned.reserve(title.size());
  for (const QChar c : title)
    if (!removed.contains(c)) cleaned += c;
  return cleaned;
}

QString SafeFileName(const QString& name) {
  QString safe;
  safe.reserve(name.size());
  for (const QChar c : name) {
    // Separators and control characters must go before the dots are checked: "./." turns into ".."
    // only once its slash is removed, and the loop below then catches it.
    if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control) continue;
    safe += c;
  }
  // Removing one ".." can join two dots into a new one ("..." leaves "."), hence the loop.
  while (safe.contains(QLatin1String(".."))) safe.remove(QLatin1String(".."));
  // An odd run of dots ends as a single ".", which would name the folder itself.
  if (safe == QLatin1String(".")) safe.clear();
  return safe;
}

QString ProposedFileName(int activeCollection, const QString& title, const QString& system) {
  switch (activeCollection) {
    case 1:
      // The suffix is added after cleaning because its hyphen is one of the characters CleanTitle
      // removes.
      return SafeFileName(CleanTitle(title) + QLatin1String(kPcCheatSuffix));
    case 2:
      return SafeFileName(CleanTitle(title) + QLatin1String(kWalkthroughSuffix));
    case 6:
    case 9:
      // The title is not cleaned here, so blanks and punctuation stay in the name: "Tom's Game"
      // with system "X" gives "Tom's Game-X".
      return SafeFileName(title + u'-' + system);
    default:
      return SafeFileName(title);
  }
}

int CollectionOfQuickViewKind(int quickViewKind) {
  switch (quickViewKind) {
    case 1:
      return 1;
    case 2:
      return 2;
    case 3:
      return 6;
    case 4:
      return 9;
    default:
      return 0;
  }
}

ISaveDialog& SaveDialogs() {
  static TQtSaveDialog qtDialog;
  return installedSaveDialog ? *installedSaveDialog : qtDialog;
}

void SetSaveDialogs(ISaveDialog* dialog) { installedSaveDialog = dialog; }

TSaveResult SaveEntryText(QWidget* parent, const QString& proposedName, const QString& body,
                          const QString& homeSite) {
  const QString path = SaveDialogs().AskSaveFileName(parent, proposedName);
  if (path.isEmpty()) return TSaveResult::Cancelled;
  if (!WriteExportFile(path, body, homeSite)) {
    // The user has already been told when Failed is returned, so a caller that shows its own
    // message would report the error twice.
    Messages().ShowError(QStringLiteral("Cannot create file \"%1\".").arg(path));
    return TSaveResult::Failed;
  }
  return TSaveResult::Saved;
}

void CopyToClipboard(const QString& text) {
  // Returning early leaves whatever the clipboard held before in place.
  if (text.isEmpty()) return;
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

}  // namespace quill
