/*
 * Builds a mailto link from encoded parts and opens it; a blank address gives an invalid URL, for
 * which OpenMail answers false without calling the opener.
 */
#include "app/platform/MailLink.h"

#include "app/platform/UrlOpener.h"

namespace quill {

QUrl MailtoUrl(const QString& address, const QString& subject, const QString& body) {
  const QString to = address.trimmed();
  if (to.isEmpty()) return {};
  // The @ stays as it is, while a subject of A&B becomes A%26B.
  QByteArray encoded = "mailto:" + QUrl::toPercentEncoding(to, "@") + "?subject=" + QUrl::toPercentEncoding(subject);
  if (!body.isEmpty()) encoded += "&body=" + QUrl::toPercentEncoding(body);
  return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

bool OpenMail(const QString& address, const QString& subject, const QString& body) {
  const QUrl url = MailtoUrl(address, subject, body);
  return url.isValid() && UrlOpeners().OpenUrl(url);
}

}  // namespace quill
