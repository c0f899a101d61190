// The program's pictures, drawn at run time: the splash picture, the banner at the top of the
// main window, the small menu images and the origin icons of the grids.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QWidget>

namespace quill {

QPixmap SplashPicture(const QSize& size);
QPixmap BannerPicture(const QSize& size);

// The banner across the top of the main window, 48 pixels high, drawn for its current width.
class TBannerWidget : public QWidget {
 public:
  explicit TBannerWidget(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap picture_;
};

enum class MenuImage { Exit, Info, Tools, Network, Update, Office, Options };
QIcon MenuIcon(MenuImage image);

// The origin column of the entry grids: one picture for an entry the user added (flag 0),
// another for a shipped one (flag 1 or 2).
QIcon OriginIcon(bool addedByUser);

}  // namespace quill
