/*
 * Implements two modal dialogs that work on the entry their caller is showing. Tsend holds copies
 * of the texts it needs and no dataset; a click on Send checks the recipient, writes the
 * attachment and hands the message on. Tgameinf keeps a reference to the caller's dataset, which
 * must therefore outlive the dialog, and on OK leaves it in edit mode with the changed fields for
 * the caller to post. Close ends either dialog through reject() and writes nothing.
 */
#include "app/online/EntryDialogs.h"

#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/catalogue/Schema.h"
#include "app/export/TextExport.h"
#include "app/platform/Guard.h"
#include "app/platform/MailComposer.h"
#include "app/platform/MessageBoxes.h"
#include "app/platform/TextCodec.h"
#include "engine/EDataSet.h"

namespace {

constexpr char kDefaultSubject[] = "New Cheat from Quillrun 2007";
// Both the text offered for an entry without a url and the value that OkClick takes as "no url",
// so the two uses have to stay the same.
constexpr char kNoUrl[] = "http://";

}  // namespace

Tsend::Tsend(const QString& title, const QString& text, const QString& homeSite, QWidget* parent)
    : QDialog(parent), text_(text), homeSite_(homeSite) {
  setWindowTitle(QStringLiteral(" Send Cheat to a friend"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral(" Send Cheat "), this);
  auto* form = new QFormLayout(group);
  TitleBox = new QLineEdit(title, group);
  TitleBox->setReadOnly(true);
  form->addRow(TitleBox);
  EmailBox = new QLineEdit(group);
  form->addRow(QStringLiteral("Email:"), EmailBox);
  SubjectBox = new QLineEdit(QString::fromLatin1(kDefaultSubject), group);
  form->addRow(QStringLiteral("Subject:"), SubjectBox);
  layout->addWidget(group);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  SendButton = new QPushButton(QStringLiteral("Send"), this);
  connect(SendButton, &QPushButton::clicked, this, [this] { quill::RunGuarded([&] { SendClick(); }); });
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(SendButton);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  // The blank gives the label a line of text to measure, so that the size hint used for the
  // dialog's height has room for the status row.
  status_ = new QLabel(QStringLiteral(" "), this);
  status_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  layout->addWidget(status_);
  resize(420, sizeHint().height());
  EmailBox->setFocus();
}

QString Tsend::StatusText() const { return status_->text(); }

QString Tsend::AttachmentName(const QString& title) {
  QString name = quill::SafeFileName(title.trimmed());
  // The cut is made at the last dot wherever it stands. If SafeFileName leaves the title as it is,
  // "Level 1.5 codes" becomes "Level 1.txt", and ".codes" is cut to nothing and becomes
  // "cheat.txt".
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot >= 0) name.truncate(dot);
  if (name.trimmed().isEmpty()) name = QStringLiteral("cheat");
  return name + QStringLiteral(".txt");
}

bool Tsend::SendClick() {
  // The recipient is tested before anything is written, so a missing address leaves no file
  // behind. The text itself is not checked for the form of an address.
  if (EmailBox->text().isEmpty()) {
    status_->setText(QStringLiteral(" No Email!"));
    return false;
  }
  status_->clear();
  const QString folder = quill::PrivateHandOffFolder();
  if (folder.isEmpty()) {
    quill::Messages().ShowError(QStringLiteral("Cannot create a private folder for the attachment."));
    return false;
  }
  // The name is appended without a separator, so the folder's path has to end with one.
  const QString path = folder + AttachmentName(TitleBox->text());
  if (!quill::WriteExportFile(path, text_, homeSite_)) {
    quill::Messages().ShowError(QStringLiteral("Cannot create file %1.").arg(QDir::toNativeSeparators(path)));
    return false;
  }
  quill::TMailMessage message;
  message.recipient = EmailBox->text();
  message.subject = SubjectBox->text();
  message.body = QStringLiteral("Hi i found this Cheat\non Quillrun 2007\n") + homeSite_ + QStringLiteral("\n   \n   ");
  message.attachment = path;
  // From here the dialog closes whether or not the composer took the mail; the earlier failures
  // return before accept() and leave it open with its input.
  const bool handedOn = quill::MailComposer().Compose(message);
  if (!handedOn) quill::Messages().ShowError(QStringLiteral("Error while trying to send email"));
  // The composer may read the attachment after this window is gone: it stays in the private
  // folder, which is removed with everything in it when the program ends.
  EmailBox->clear();
  accept();
  return handedOn;
}

Tgameinf::Tgameinf(TDataSet& entry, const QString& developer, const QString& url, QWidget* parent)
    : QDialog(parent), entry_(entry), developer_(developer), url_(url) {
  setWindowTitle(QStringLiteral(" Change Gameinfos "));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral(" Game Info "), this);
  auto* form = new QFormLayout(group);
  DeveloperBox = new QLineEdit(developer, group);
  UrlBox = new QLineEdit(url.isEmpty() ? QString::fromLatin1(kNoUrl) : url, group);
  form->addRow(QStringLiteral("Developer:"), DeveloperBox);
  form->addRow(QStringLiteral("url:"), UrlBox);
  layout->addWidget(group);
  auto* options = new QGroupBox(QStringLiteral(" Options "), this);
  auto* row = new QHBoxLayout(options);
  row->addStretch(1);
  auto* ok = new QPushButton(QStringLiteral("OK"), options);
  connect(ok, &QPushButton::clicked, this, [this] { quill::RunGuarded([&] { OkClick(); }); });
  auto* close = new QPushButton(QStringLiteral("Close"), options);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  row->addWidget(ok);
  row->addWidget(close);
  layout->addWidget(options);
  resize(420, sizeHint().height());
}

void Tgameinf::OkClick() {
  // A dataset already in edit or insert mode keeps that mode, and with it the changes the editor
  // has made so far.
  if (entry_.State() != dsEdit && entry_.State() != dsInsert) entry_.Edit();
  // The boxes are read into the members first, because they are cleared below and the caller asks
  // Developer() and Url() after the dialog has closed.
  developer_ = DeveloperBox->text();
  url_ = UrlBox->text();
  entry_.FieldByName(quill::schema::field::kDevel)->SetAsString(quill::ToWindows1252String(developer_));
  TField* devurl = entry_.FieldByName(quill::schema::field::kDevurl);
  if (url_ == QLatin1String(kNoUrl))
    devurl->Clear();
  else
    devurl->SetAsString(quill::ToWindows1252String(url_));
  DeveloperBox->clear();
  UrlBox->clear();
  accept();
}
