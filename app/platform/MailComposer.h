// Handing a mail to the desktop's mail composer, behind a small interface so that tests record
// the message instead of starting a program.
//
// The composer is xdg-email, started with its arguments as a list (never through a shell); the
// recipient goes as a mailto: address, so nothing typed into the recipient box can pass an
// option. The user reviews the mail in the composer and sends it from there: nothing is ever
// sent silently.
#pragma once

#include <QString>
#include <QStringList>

namespace quill {

struct TMailMessage {
  QString recipient;   // a mail address
  QString subject;
  QString body;
  QString attachment;  // full path of one file, or empty
};

class IMailComposer {
 public:
  virtual ~IMailComposer() = default;
  // Opens the composer with the message filled in. Answers false when no composer could take it.
  virtual bool Compose(const TMailMessage& message) = 0;
};

// The composer in use: xdg-email unless a substitute was installed.
IMailComposer& MailComposer();
// Installs a substitute (not owned); nullptr puts xdg-email back.
void SetMailComposer(IMailComposer* composer);

// The arguments given to xdg-email for a message.
QStringList XdgEmailArguments(const TMailMessage& message);

// A private folder for files handed to other programs during this run (mode 0700), removed with
// everything in it when the program ends. Empty when it could not be made.
QString PrivateHandOffFolder();

}  // namespace quill
