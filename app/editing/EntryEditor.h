// The entry editor: one modal window in which the user reads an entry in full, edits its text,
// year, kind, system and note, keeps its picture and stored files (Attachments.h), rates it,
// marks it as a favourite, keeps its game links, and saves, prints, finds in or counts its
// text. The four editors Teditpc (PC cheats), TEditwalk
// (walkthroughs), TEditkon (console cheats) and TEditown (own base) are this one class driven by
// their row of the traits table (EditorTraits.h).
//
// What stays true:
//  - the editor works on the current record of its collection's entry table and on the detail
//    tables that follow it; it builds no SQL and reads only the fields its traits name;
//  - before anything is written the entry table is checked to stand on the entry the editor
//    opened (and found again by id if it moved); an entry gone meanwhile is reported and nothing
//    is written in its place;
//  - every close, by "OK", "Cancel" or the close box, raises `wieoft` by exactly one and posts;
//    the editor's session then ends with one commit of the catalogue;
//  - `EDate` is stamped with today's date only when the text was changed;
//  - the flags Noteflag, Graphicflag and Fileflag are recomputed from the detail rows whenever
//    the editor writes a detail and at "OK" (EntryFlags.h);
//  - "OK" makes the favourite row agree with the favourite mark (FavouriteRows.h);
//  - "Cancel" reverts the entry's own fields in the PC-cheats and own editors and keeps them in
//    the other two, as the traits say;
//  - addresses go to the desktop only as http or https URLs, mail links percent-encoded.
#pragma once

#include <QDialog>

#include "app/online/Sites.h"
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/editing/Attachments.h"
#include "app/editing/EditorTraits.h"
#include "app/editing/GameLinks.h"
#include "app/editing/TextStatistics.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TFindDialog;
class TZovuDevir;

namespace quill {

class TRatingStars;

// The tables one editor works on, all of the same collection.
struct TEditorTables {
  TZovuDevir* entry = nullptr;
  TZovuDevir* pictures = nullptr;    // lager, lagerw, lagerk, lagero: follows the entry
  TZovuDevir* files = nullptr;       // lagerf, lagerwf, lagerkf, lagerof: follows the entry
  TZovuDevir* favourites = nullptr;  // favorit, favoritw, favoritc, favorito
  TZovuDevir* gamelink = nullptr;
};

// The application-wide values an editor reads.
struct TEditorContext {
  QString homeSite;              // the export footer's address
  QString submitMail;            // the catalogue editors' mail address ("Submit")
  std::array<TSite, 4> sites;  // home site and partner sites (the online version page)
  std::function<void()> commit;  // ends the editor's unit of work (the catalogue's Commit)
  // Makes the window of "Copy" (the entry into the own base) for a source collection 1, 2 or
  // 6; the editor runs it modally. Empty: "Copy" says it is not available.
  std::function<std::unique_ptr<QDialog>(int sourceCollection, QWidget* parent)> copyToOwnBase;
};

// What a press on a button whose window is not part of the program yet shows.
inline constexpr char kNotAvailableYet[] = " Not available yet";
// What is shown when the entry was deleted while its editor was open.
inline constexpr char kEntryGone[] = " This entry no longer exists: nothing was written.";

}  // namespace quill

class TEntryEditor : public QDialog {
  Q_OBJECT

 public:
  // The entry table must stand on the entry to edit.
  TEntryEditor(const quill::TEditorTraits& traits, const quill::TEditorTables& tables,
               quill::TEditorContext context, QWidget* parent = nullptr);
  ~TEntryEditor() override;

  const quill::TEditorTraits& Traits() const { return traits_; }
  std::int64_t EntryId() const { return id_; }

  // ---- window state ----
  const QString& FavouriteMark() const { return favouriteMark_; }
  bool TextEdited() const { return textEdited_; }
  const quill::TStatisticsFigures& LastStatistics() const { return statistics_; }

  // ---- commands ----
  void OkClick();
  void CancelClick();
  void SaveClick();
  void PrintClick();
  void SearchClick();
  // One find-next step: case-sensitive, from the end of the selection, without wrapping.
  bool FindNext(const QString& text);
  quill::TStatisticsFigures CountStatistics();
  void StatsClick();
  void ShowClick();
  void RateClick();
  void RateInfoClick();
  void AddFavouriteClick();
  void RemoveFavouriteClick();
  void GoOnlineClick();
  void OnlineVersionClick();
  // "Change": the game information dialog on the entry; the developer and home page boxes
  // show what it wrote. "Send": the entry handed to the mail composer.
  void ChangeClick();
  void SendClick();
  void SubmitClick();
  // "Copy": the entry, as it stands in its table, into the own base (Tcopyownb).
  void CopyClick();
  // Game links.
  void FillLinks();
  void AddLinkClick();
  void DeleteLinkClick();
  void OpenLink(int row);
  void LinksInfoClick();
  // Attachments: "Load" and "Show" of the picture, the stored files, the help windows.
  void LoadPictureClick();
  void ShowPictureClick();
  void FileToBaseClick();
  void FileToDiskClick();
  void DeleteFilesClick();
  void NotesInfoClick();
  void FileInfoClick();
  void FavouritesInfoClick();

  QString ProposedName() const;
  QString SubmitSubject() const;
  // The text as it would be stored (Windows-1252 conversion aside): the box's text with the
  // entry's line breaks.
  QString StoredText() const;
  // The rating shown in the " Rateing " group.
  void ShowRating(int rate);

  // Runs a modal window the editor opens (tests answer it); exec() unless replaced.
  std::function<int(QDialog&)> RunDialog;
  // The open and save dialogs of the attachments (tests answer them): the chosen path, empty when
  // cancelled. The file dialogs unless replaced.
  std::function<QString(const QString& filter)> ChooseOpenFile;
  std::function<QString(const QString& proposed, const QString& filter)> ChooseSaveFile;
  // Called when find has no hit; the system's beep unless replaced.
  std::function<void()> Beep;

  // ---- controls ----
  QGroupBox *OptionsGroup = nullptr, *InfoGroup = nullptr, *OnlineGroup = nullptr, *RateGroup = nullptr,
            *GameInfoGroup = nullptr, *FavouritesGroup = nullptr, *PictureGroup = nullptr, *TitleGroup = nullptr,
            *SubmitGroup = nullptr, *KindGroup = nullptr, *SystemGroup = nullptr;
  QPushButton *OkButton = nullptr, *CancelButton = nullptr;
  QTableWidget* Infobox = nullptr;
  QPushButton* OnlineButton = nullptr;
  quill::TRatingStars* Stars = nullptr;
  QPushButton *RateInfoButton = nullptr, *RateButton = nullptr;
  QLineEdit *Developer = nullptr, *Homepage = nullptr;
  QPushButton *GoOnlineButton = nullptr, *ChangeButton = nullptr;
  QComboBox *Year = nullptr, *Kind = nullptr, *System = nullptr;
  QLabel* FavouriteIcon = nullptr;
  QPushButton *FavouritesInfoButton = nullptr, *RemoveButton = nullptr, *AddFavouriteButton = nullptr;
  QPushButton *ShowPictureButton = nullptr, *LoadPictureButton = nullptr;
  QLabel* Picture = nullptr;
  QLabel* PicturePlaceholder = nullptr;
  QLineEdit* Title = nullptr;
  QPushButton* SubmitButton = nullptr;
  QTabWidget* Pages = nullptr;
  QPlainTextEdit* EntryText = nullptr;
  QPushButton *SaveButton = nullptr, *PrintButton = nullptr, *SearchButton = nullptr, *StatsButton = nullptr,
              *SendButton = nullptr, *CopyButton = nullptr, *ShowButton = nullptr;
  QPlainTextEdit* Notes = nullptr;
  QPushButton* NotesInfoButton = nullptr;
  QTableWidget* FileList = nullptr;
  QPlainTextEdit* FileDescription = nullptr;
  QPushButton *FileToBaseButton = nullptr, *FileToDiskButton = nullptr, *DeleteFilesButton = nullptr,
              *FileInfoButton = nullptr;
  QLabel* Screenshot = nullptr;
  QLineEdit* LinkAddress = nullptr;
  QPushButton *AddLinkButton = nullptr, *DeleteLinkButton = nullptr, *LinksInfoButton = nullptr;
  QTableWidget* LinkList = nullptr;  // column 0 the address, hidden column 1 the record counter
  TFindDialog* FindDialog = nullptr;

  // The editors open now (at most one per collection), for closing the program.
  static const std::vector<TEntryEditor*>& OpenEditors();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  QWidget* BuildTextTab();
  QWidget* BuildNotesTab();
  QWidget* BuildFilesTab();
  QWidget* BuildLinksTab();
  void AddTextMenu(QPlainTextEdit* box);
  void LaterWork(QPushButton* button);
  void ShowEntry();
  void LoadControls();
  void FillInfobox();
  void ShowPicture();
  void ShowFileDescription();
  // Lists the entry's file rows; the row with ido selectKey (else the first) becomes current.
  void FillFileList(std::int64_t selectKey);
  quill::TAttachmentTables Attachments() const;
  QString OpenFileName(const QString& caption, const QString& filter);
  QString SaveFileName(const QString& proposed, const QString& filter);
  static QString PictureFilter();
  QString StoreFilter() const;
  std::int64_t CurrentFileKey() const;
  // True when the entry table stands on the entry (found again by id when it moved); otherwise
  // reports the entry as gone.
  bool OnEntry();
  void EnsureEditing();
  void WriteControls();
  void WriteDetails();
  void CloseStep(bool accepted);
  int Run(QDialog& dialog);
  QString FieldText(const char* field) const;
  bool HasField(const char* field) const;

  const quill::TEditorTraits& traits_;
  quill::TEditorTables tables_;
  quill::TEditorContext context_;
  std::int64_t id_ = 0;
  QString favouriteMark_;
  bool textEdited_ = false;
  quill::TStatisticsFigures statistics_;
  // What was loaded, to write back only what the user changed.
  QString loadedText_, editBaseline_, loadedNotes_, loadedYear_, loadedKind_, loadedSystem_;
  QString lineBreak_ = QStringLiteral("\r\n");
  bool yearChanged_ = false, kindChanged_ = false, systemChanged_ = false;
  std::int64_t fileKey_ = 0;  // ido of the file row whose description is shown
  QString loadedFileText_;
  bool entryGone_ = false;
  bool closed_ = false;
  bool loading_ = false;
};

class Teditpc : public TEntryEditor {
  Q_OBJECT
 public:
  Teditpc(const quill::TEditorTables& t, quill::TEditorContext c, QWidget* parent = nullptr);
};
class TEditwalk : public TEntryEditor {
  Q_OBJECT
 public:
  TEditwalk(const quill::TEditorTables& t, quill::TEditorContext c, QWidget* parent = nullptr);
};
class TEditkon : public TEntryEditor {
  Q_OBJECT
 public:
  TEditkon(const quill::TEditorTables& t, quill::TEditorContext c, QWidget* parent = nullptr);
};
class TEditown : public TEntryEditor {
  Q_OBJECT
 public:
  TEditown(const quill::TEditorTables& t, quill::TEditorContext c, QWidget* parent = nullptr);
};

namespace quill {

// The editor class of a collection (1, 2, 6, 9), on the entry the table stands on; null for
// another collection.
std::unique_ptr<TEntryEditor> MakeEntryEditor(int activeCollection, const TEditorTables& tables,
                                              TEditorContext context, QWidget* parent = nullptr);

enum class TOpenEditorResult { NoCollection, Gone, Busy, Closed };

// Puts the entry table on the entry with id (checked: a missing entry shows kEntryGone and opens
// nothing), then runs the collection's editor modally. Busy when an editor of that collection is
// open already.
TOpenEditorResult OpenEntryEditor(int activeCollection, const TEditorTables& tables, const TEditorContext& context,
                                  std::int64_t id, QWidget* parent = nullptr);

// Closing the program: every open editor ends as by "OK", so no change is lost; each commits.
void CloseOpenEntryEditors();

}  // namespace quill
