/*
 * Turns an address into a checked URL and passes it to the opener in use, which is a
 * function-local desktop opener while no substitute is set.
 */
#include "app/platform/UrlOpener.h"

#include <QDesktopServices>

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

}  // namespace quill
