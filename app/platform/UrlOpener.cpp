#include "app/platform/UrlOpener.h"

#include <QDesktopServices>
#include <QUrlQuery>

namespace quill {

namespace {

class TDesktopUrlOpener : public IUrlOpener {
 public:
  bool OpenUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

IUrlOpener* substitute = nullptr;

}  // namespace

IUrlOpener& UrlOpeners() {
  static TDesktopUrlOpener desktop;
  return substitute ? *substitute : desktop;
}

void SetUrlOpeners(IUrlOpener* opener) { substitute = opener; }

QUrl WebAddress(const QString& address) {
  const QUrl url(address.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
    return {};
  return url;
}

bool OpenWebAddress(const QString& address) {
  const QUrl url = WebAddress(address);
  if (!url.isValid()) return false;
  return UrlOpeners().OpenUrl(url);
}

QUrl MailAddress(const QString& recipient, const QString& subject) {
  const QString to = recipient.trimmed();
  if (to.count(QLatin1Char('@')) != 1 || to.startsWith(QLatin1Char('@')) || to.endsWith(QLatin1Char('@'))) return {};
  for (QChar c : to) {
    if (c.isSpace() || c.category() == QChar::Other_Control || c == u'?' || c == u'&' || c == u'#' || c == u'/')
      return {};
  }
  QUrl url;
  url.setScheme(QStringLiteral("mailto"));
  url.setPath(to);
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("subject"), QString::fromLatin1(QUrl::toPercentEncoding(subject)));
  url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
  return url.isValid() ? url : QUrl();
}

bool OpenMailAddress(const QString& recipient, const QString& subject) {
  const QUrl url = MailAddress(recipient, subject);
  if (!url.isValid()) return false;
  return UrlOpeners().OpenUrl(url);
}

}  // namespace quill
