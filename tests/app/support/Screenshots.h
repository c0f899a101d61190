// The screenshot tests' common step: a window is shown, checked as a user would read it (it has
// a caption, every visible button's caption fits the button, and, when asked, every visible
// one-line label's text fits the label), and saved as a PNG into QUILLRUN_SCREENSHOT_DIR when
// that is set.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace quilltest {

// The folder the pictures go to (made when missing), or empty when none was asked for.
inline QString ScreenshotFolder() {
  const QString out = qEnvironmentVariable("QUILLRUN_SCREENSHOT_DIR");
  if (!out.isEmpty()) QDir().mkpath(out);
  return out;
}

enum class TLabels { Unchecked, Checked };

// Shows the window, checks it and saves it as folder/fileName when folder is not empty.
inline void ShowCheckAndShoot(QWidget& window, const QString& folder, const QString& fileName,
                              TLabels labels = TLabels::Unchecked) {
  window.show();
  QApplication::processEvents();
  EXPECT_FALSE(window.windowTitle().isEmpty());
  for (QPushButton* b : window.findChildren<QPushButton*>()) {
    if (!b->isVisibleTo(&window)) continue;
    EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << b->text().toStdString();
  }
  if (labels == TLabels::Checked) {
    // Word-wrapped labels may take several lines.
    for (QLabel* l : window.findChildren<QLabel*>()) {
      if (!l->isVisibleTo(&window) || l->wordWrap() || l->text().isEmpty()) continue;
      EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << l->text().toStdString();
    }
  }
  if (!folder.isEmpty()) EXPECT_TRUE(window.grab().save(folder + QLatin1Char('/') + fileName));
}

}  // namespace quilltest
