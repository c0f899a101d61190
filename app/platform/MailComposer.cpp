/*
 * Passes a mail to xdg-email and waits for that program to end, or passes it to a substitute.
 * MailComposer() picks between the two at each call. XdgEmailArguments builds the argument list,
 * and PrivateHandOffFolder keeps one temporary folder for the whole run.
 */
#include "app/platform/MailComposer.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

namespace quill {

namespace {

class TXdgEmailComposer : public IMailComposer {
 public:
  bool Compose(const TMailMessage& message) override {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (program.isEmpty()) return false;
    QProcess process;
    process.setProgram(program);
    process.setArguments(XdgEmailArguments(message));
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    // xdg-email hands the mail to the composer and ends; the window stays modal meanwhile.
    if (!process.waitForStarted(10000) || !process.waitForFinished(60000)) {
      // Covers a failed start as well as the limits of ten seconds to start and sixty to finish.
      process.kill();
      return false;
    }
    // exitCode() means something only after a normal exit.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  }
};

IMailComposer* substitute = nullptr;

}  // namespace

IMailComposer& MailComposer() {
  static TXdgEmailComposer xdg;
  return substitute ? *substitute : xdg;
}

void SetMailComposer(IMailComposer* composer) { substitute = composer; }

QStringList XdgEmailArguments(const TMailMessage& message) {
  QStringList args{QStringLiteral("--utf8"), QStringLiteral("--subject"), message.subject, QStringLiteral("--body"),
                   message.body};
  if (!message.attachment.isEmpty()) args << QStringLiteral("--attach") << message.attachment;
  QUrl to;
  to.setScheme(QStringLiteral("mailto"));
  // setPath takes plain text, so a question mark in the recipient is encoded as %3F and cannot
  // start header fields.
  to.setPath(message.recipient.trimmed());
  args << to.toString(QUrl::FullyEncoded);
  return args;
}

QString PrivateHandOffFolder() {
  static std::unique_ptr<QTemporaryDir> folder;
  if (!folder) {
    folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quillrun-XXXXXX"));
    if (!folder->isValid()) {
      // Dropping the failed folder lets the next call try again.
      folder.reset();
      return {};
    }
  }
  return folder->path() + QLatin1Char('/');
}

}  // namespace quill
