/*
 * Builds the list of the program's sites from the settings and turns a site address plus a path
 * into a full page URL.
 */
#include "app/online/Sites.h"

#include <QUrl>

#include "app/platform/UrlOpener.h"

namespace quill {

std::array<TSite, 4> NetworkSites(const TQuillSettings& settings) {
  std::array<TSite, 4> sites;
  sites[0] = {QString::fromLatin1(kHomeSiteName), settings.homeSite, {}};
  for (int i = 0; i < 3; ++i) {
    const TPartnerSite& p = settings.partners[i];
    sites[size_t(i) + 1] = {p.name, p.address, p.picture};
  }
  return sites;
}

QString SitePage(const QString& site, const QString& path) {
  QUrl url = WebAddress(site);
  if (!url.isValid()) return {};
  // A site path of /shop/ is cut to /shop, so appending /update gives /shop/update; a lone /
  // becomes empty.
  QString base = url.path(QUrl::FullyDecoded);
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  url.setPath(base + path, QUrl::DecodedMode);
  url.setQuery(QString());
  url.setFragment(QString());
  return url.toString(QUrl::FullyEncoded);
}

}  // namespace quill
