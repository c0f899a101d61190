// The two dialogs an entry editor opens for the entry it shows: sending it to a friend
// (Tsend) and changing its game information (Tgameinf).
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class TDataSet;

// " Send Cheat to a friend": the entry's title, a recipient and a subject. "Send" writes the
// entry's text with the export footer into a file under a cleaned name in the program's private
// hand-off folder and gives it, with the message, to the desktop's mail composer, where the
// user reviews and sends it.
class Tsend : public QDialog {
  Q_OBJECT

 public:
  Tsend(const QString& title, const QString& text, const QString& homeSite, QWidget* parent = nullptr);

  // Answers whether the composer took the mail.
  bool SendClick();
  QString StatusText() const;

  // The attachment's file name for a title: the title made safe for a file name, with the part
  // after its last dot replaced by "txt" (a title without a dot gets ".txt").
  static QString AttachmentName(const QString& title);

  QLineEdit* TitleBox = nullptr;
  QLineEdit* EmailBox = nullptr;
  QLineEdit* SubjectBox = nullptr;
  QPushButton* SendButton = nullptr;

 private:
  QString text_;
  QString homeSite_;
  QLabel* status_ = nullptr;
};

// " Change Gameinfos ": the developer and the developer's home page of the entry. "OK" puts the
// entry table into edit mode and writes devel and devurl ("http://" alone stores an empty
// devurl); the editor posts them with the entry. Developer() and Url() give what the editor's
// displays show afterwards.
class Tgameinf : public QDialog {
  Q_OBJECT

 public:
  Tgameinf(TDataSet& entry, const QString& developer, const QString& url, QWidget* parent = nullptr);
  void OkClick();
  QString Developer() const { return developer_; }
  QString Url() const { return url_; }

  QLineEdit* DeveloperBox = nullptr;
  QLineEdit* UrlBox = nullptr;

 private:
  TDataSet& entry_;
  QString developer_;
  QString url_;
};
