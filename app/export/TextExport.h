// Saving an entry's text as a file and copying text: the footer block that names the catalogue
// as the source, the file name proposed for an entry, the exported bytes and the save command.
//
// What stays true:
//  - an exported text is the body's lines followed by the six footer lines, every line ended by
//    CR LF, in Windows-1252 (a character Windows-1252 cannot hold becomes the byte 0x1A);
//  - a proposed file name never holds a path separator, a control character or "..", whatever
//    the title or system it is made from, so that a title can never choose a folder;
//  - a cancelled save dialog writes nothing; a file that cannot be written is reported in the
//    standard error box and the old file, if any, stays as it was.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QWidget;

namespace quill {

inline constexpr char kExportRule[] = "__________________________________";  // 34 underscores
inline constexpr char kExportSource[] = "Taken from Quillrun 2007";
// The save dialog's filter and default extension.
inline constexpr char kTextFileFilter[] = "Textfiles (txt) (*.txt)";
inline constexpr char kTextFileSuffix[] = "txt";
// The suffixes of the PC-cheat and walkthrough names.
inline constexpr char kPcCheatSuffix[] = "-pccheat";
inline constexpr char kWalkthroughSuffix[] = "-walkthr";

// The six footer lines: " ", the rule, " ", "Taken from Quillrun 2007", the home-site address,
// the rule.
QStringList ExportFooterLines(const QString& homeSite);

// The body's lines (split at CR LF, LF or CR; a final line end adds no empty line) followed by
// the footer lines.
QStringList ExportLines(const QString& body, const QString& homeSite);

// The exported text as Qt text, lines joined by '\n' (what is printed).
QString ExportText(const QString& body, const QString& homeSite);

// The exported file's bytes: Windows-1252, every line ended by CR LF.
QByteArray ExportBytes(const QString& body, const QString& homeSite);

// Replaces the file at path with ExportBytes. Answers false when it could not be written.
bool WriteExportFile(const QString& path, const QString& body, const QString& homeSite);

// The title with every character of the export set removed: . ' blank [ ] - & + ° ( ) ` ´ ! : / _
// * , ; ? % ü ö ä ß # @ ~ | > < " § $ and backslash. Upper-case umlauts stay.
QString CleanTitle(const QString& title);

// A name that cannot leave the folder it is saved in: path separators ('/' and '\') and control
// characters are removed, then every ".." until none is left; a name made only of dots gives
// an empty name.
QString SafeFileName(const QString& name);

// The file name proposed for an entry of a collection (ActiveCollection: 1 PC cheats,
// 2 walkthroughs, 3 search engine, 6 console cheats, 9 own base):
//   1 cleaned title + "-pccheat", 2 cleaned title + "-walkthr", 3 the result's title,
//   6 and 9 title + "-" + system;
// always passed through SafeFileName. Another collection proposes SafeFileName(title).
QString ProposedFileName(int activeCollection, const QString& title, const QString& system);

// The collection (ActiveCollection) of a QuickViewKind: 1 to 1, 2 to 2, 3 to 6, 4 to 9;
// 0 for anything else.
int CollectionOfQuickViewKind(int quickViewKind);

// The save dialog, behind an interface so that tests answer it.
class ISaveDialog {
 public:
  virtual ~ISaveDialog() = default;
  // Shows the dialog with the proposed name, the text-file filter and the default extension
  // "txt"; answers the chosen path, or an empty text when the user cancelled.
  virtual QString AskSaveFileName(QWidget* parent, const QString& proposedName) = 0;
};

// The dialog in use: Qt's file dialog unless a substitute was installed.
ISaveDialog& SaveDialogs();
// Installs a substitute (not owned); nullptr puts Qt's dialog back.
void SetSaveDialogs(ISaveDialog* dialog);

enum class TSaveResult { Cancelled, Saved, Failed };

// The save command: asks for a file with the proposed name; when confirmed, writes body and
// footer to it. A write failure shows the standard error box and answers Failed.
TSaveResult SaveEntryText(QWidget* parent, const QString& proposedName, const QString& body,
                          const QString& homeSite);

// Puts text on the system clipboard (nothing happens for an empty text).
void CopyToClipboard(const QString& text);

}  // namespace quill
