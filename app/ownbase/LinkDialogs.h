// The links manager's windows, each modal and made for one command:
//  - Turladd "Add a new Url": a new link (title, address, category, mail address, notes);
//  - Turledi " Edit Url ": the link urlman stands on, with its logo picture; OK posts, anything
//    else cancels what was changed;
//  - Turlsortby "Sort Url": the links tab shows one category, or all again ("Default   ");
//  - Turlfavo "Search for Favourites ": the addresses of the Internet shortcuts in the
//    favourites folder, one of which can be added as a new link.
// The table work is in LinkRows, the shortcut reader in Shortcuts.
#pragma once

#include <QDialog>
#include <QListWidget>
#include <QString>
#include <functional>
#include <vector>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TEasyQuery;

namespace quill {
class TCatalogue;
}

class Turladd : public QDialog {
  Q_OBJECT

 public:
  // address: the address box's text ("http://" when none is given).
  explicit Turladd(quill::TCatalogue& catalogue, const QString& address = QStringLiteral("http://"),
                   QWidget* parent = nullptr);

  void AddUrlClick();
  void CloseClick();
  QString StatusText() const;

  QLineEdit *TitleBox = nullptr, *UrlBox = nullptr, *EmailBox = nullptr;
  QComboBox* ContentBox = nullptr;
  QPlainTextEdit* NotesBox = nullptr;
  QPushButton *AddButton = nullptr, *CloseButton = nullptr;
  QLabel* Status = nullptr;

 private:
  void EmptyBoxes();
  quill::TCatalogue& catalogue_;
};

class Turledi : public QDialog {
  Q_OBJECT

 public:
  // urlman must stand on the link to edit.
  explicit Turledi(quill::TCatalogue& catalogue, QWidget* parent = nullptr);

  void LoadClick();
  void OkClick();
  void CloseClick();
  void OpenUrlClick();
  // True while the logo is shown, false while the placeholder is.
  bool LogoShown() const;

  // Asks for the picture file; an empty answer is a cancel. The open dialog unless replaced.
  std::function<QString(QWidget*)> ChooseFile;

  QLabel *Logo = nullptr, *Placeholder = nullptr;
  QPushButton* LoadButton = nullptr;
  QLineEdit *TitleBox = nullptr, *UrlBox = nullptr, *EmailBox = nullptr;
  QPushButton* OpenUrlButton = nullptr;
  QPlainTextEdit* NotesBox = nullptr;
  QDateEdit* DateBox = nullptr;
  QComboBox* ContentBox = nullptr;
  QPushButton *OkButton = nullptr, *CloseButton = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void LoadControls();
  void WriteControls();
  void ShowLogo();
  void EnsureEditing();
  quill::TCatalogue& catalogue_;
};

class Turlsortby : public QDialog {
  Q_OBJECT

 public:
  explicit Turlsortby(TEasyQuery& linksql, QWidget* parent = nullptr);

  // One button per category, in the order of LinkCategories().
  std::vector<QPushButton*> CategoryButtons;
  QPushButton *DefaultButton = nullptr, *CloseButton = nullptr;

 private:
  TEasyQuery& linksql_;
};

// The favourites list: drawn by itself, alternating light blue and light green rows down to the
// bottom of the list, the selection in the system's colours.
class TFavouritesList : public QListWidget {
  Q_OBJECT

 public:
  explicit TFavouritesList(QWidget* parent = nullptr);
  static QColor StripeColor(int row);
  int ItemHeight() const { return itemHeight_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int itemHeight_;
};

class Turlfavo : public QDialog {
  Q_OBJECT

 public:
  // favouritesFolder: the folder of Internet shortcuts (the setting); empty: there is none.
  Turlfavo(quill::TCatalogue& catalogue, const QString& favouritesFolder, QWidget* parent = nullptr);

  void LoadFavouritesClick();
  void AddUrlClick();

  // Runs the add dialog; exec() unless replaced (tests).
  std::function<int(QDialog&)> RunDialog;

  TFavouritesList* List = nullptr;
  QLineEdit* UrlBox = nullptr;
  QPushButton *LoadButton = nullptr, *CloseButton = nullptr, *AddButton = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  quill::TCatalogue& catalogue_;
  QString folder_;
};
