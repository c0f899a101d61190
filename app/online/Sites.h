// The sites the program points to: the home site and the three partner sites, as one list in
// the order of the network window's tabs (NetworkSite 1 to 4). The online page, the network
// window and the main window's "Network" menu all take names, addresses and pictures from it.
#pragma once

#include <QString>
#include <array>

#include "app/platform/Settings.h"

namespace quill {

struct TSite {
  QString name;
  QString address;
  QString picture;  // a picture file, or empty for a drawn banner
};

inline constexpr char kHomeSiteName[] = "Quillrun";

// Index 0 is the home site ("Quillrun"), 1 to 3 the partner sites of the settings.
std::array<TSite, 4> NetworkSites(const TQuillSettings& settings);

// The NetworkSite value (1 to 4) of each entry of the "Network" menu, in menu order.
inline constexpr int kNetworkMenuOrder[] = {1, 3, 2, 4};

// A page of a site: the site's address (an http or https address) with path appended as
// further path segments, never doubling the slash between them; empty when the site is no web
// address. path starts with '/', segments are percent-encoded where they need it.
QString SitePage(const QString& site, const QString& path);

}  // namespace quill
