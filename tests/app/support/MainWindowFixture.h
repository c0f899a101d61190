// The main window over a catalogue the test writes into its program folder, made and shown as
// the start-up makes it. A test names its catalogue and settings in Prepare and the commands it
// installs in Install; every error box shown during the test is a failure.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QTabWidget>
#include <QTableView>
#include <memory>

#include "app/main/MainWindow.h"
#include "app/platform/Settings.h"
#include "app/support/AppTestSupport.h"

namespace quilltest {

class MainWindowFixture : public ::testing::Test {
 protected:
  // Writes the test's catalogue into folder_ and fills in the settings the window starts with.
  virtual void Prepare(quill::TQuillSettings& settings) = 0;
  // Installs the commands the test needs on the made window, before it is shown.
  virtual void Install(TForm1&) {}

  void SetUp() override {
    App();
    quill::TQuillSettings settings;
    ASSERT_NO_FATAL_FAILURE(Prepare(settings));
    form_ = std::make_unique<TForm1>(folder_.path(), settings, nullptr);
    ASSERT_TRUE(form_->TablesOpen()) << boxes_.messages.join(" / ").toStdString();
    Install(*form_);
    form_->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    if (form_) form_->close();
    form_.reset();
    EXPECT_TRUE(boxes_.errors.isEmpty()) << boxes_.errors.join(" / ").toStdString();
  }

  // Brings the tab forward and makes row the grid's current row (on its last column).
  void SelectRow(QWidget* tab, QTableView* grid, int row) {
    form_->PageControl1->setCurrentWidget(tab);
    QApplication::processEvents();
    grid->setCurrentIndex(grid->model()->index(row, grid->model()->columnCount() - 1));
  }

  MessageRecorder boxes_;
  TempFolder folder_;
  std::unique_ptr<TForm1> form_;
};

}  // namespace quilltest
