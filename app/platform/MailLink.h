// A "mailto:" address for the desktop's mail program, built as a URL: the address, subject and
// body are percent-encoded, so a title holding "&", "?", "#" or line breaks can neither add
// header fields nor cut the subject short. Handed on through UrlOpeners(), never a shell.
#pragma once

#include <QString>
#include <QUrl>

namespace quill {

// "mailto:" + address + "?subject=" + subject (+ "&body=" + body when body is not empty). An
// invalid QUrl when the address is empty.
QUrl MailtoUrl(const QString& address, const QString& subject, const QString& body = QString());

// Hands the mail link to the desktop. Answers whether it was handed on.
bool OpenMail(const QString& address, const QString& subject, const QString& body = QString());

}  // namespace quill
