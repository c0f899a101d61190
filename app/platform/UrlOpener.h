// Handing a web page to the desktop's browser, behind a small interface so that tests record
// the address instead of opening it.
//
// Only http and https addresses with a host leave the program, and they go to the desktop
// (QDesktopServices), never through a shell: a stored address cannot run a program, open a
// local file or pass options to a command.
#pragma once

#include <QString>
#include <QUrl>

namespace quill {

class IUrlOpener {
 public:
  virtual ~IUrlOpener() = default;
  // Asks the desktop to show the page. Answers false when it refused.
  virtual bool OpenUrl(const QUrl& url) = 0;
};

// The opener in use: the desktop unless a substitute was installed.
IUrlOpener& UrlOpeners();
// Installs a substitute (not owned); nullptr puts the desktop back.
void SetUrlOpeners(IUrlOpener* opener);

// The address as a URL when it is an http or https address with a host (surrounding blanks are
// ignored); an invalid QUrl otherwise.
QUrl WebAddress(const QString& address);

// Opens a web address through UrlOpeners(). Anything but an http or https address is refused
// and nothing is opened; answers whether the page was handed on.
bool OpenWebAddress(const QString& address);

}  // namespace quill
