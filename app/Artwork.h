// The program's pictures, drawn at run time: the splash picture, the banner at the top of the
// main window and the small menu images.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace quill {

QPixmap SplashPicture(const QSize& size);
QPixmap BannerPicture(const QSize& size);

enum class MenuImage { Exit, Info, Tools, Network, Update, Office, Options };
QIcon MenuIcon(MenuImage image);

}  // namespace quill
