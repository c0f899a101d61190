// The online windows as a user meets them, offscreen: each window lays out its captions and
// controls; when QUILLRUN_SCREENSHOT_DIR names a folder, a PNG of each is written there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <memory>

#include "app/support/Screenshots.h"
#include "app/editing/EditorFixture.h"
#include "app/online/EntryDialogs.h"
#include "app/online/InfoForm.h"
#include "app/online/OnlinePage.h"
#include "app/online/SiteWindows.h"

namespace {

class OnlineScreenshots : public quilltest::EditorFixture {};

// The windows are built first and shown afterwards, so a constructor that fails stops the test
// before any picture is taken. The vector owns them and is destroyed when the body ends, while the
// fixture's tables that some of them refer to still exist.
TEST_F(OnlineScreenshots, EveryWindowShowsItsCaptionAndControls) {
  const quill::TQuillSettings settings = quill::LoadSettings(folder_.path(), QProcessEnvironment());
  const auto sites = quill::NetworkSites(settings);
  TZovuDevir& cheat = catalogue_->cheat;
  // The game information window is handed the table and no id, so the cursor has to stand on entry
  // 1 before that window is built.
  ASSERT_TRUE(cheat.Locate("id", TVariant(1), 0));

  std::vector<std::pair<const char*, std::unique_ptr<QDialog>>> windows;
  windows.emplace_back("online", std::make_unique<Tonline>(1, 1, "1234", sites));
  windows.emplace_back("send", std::make_unique<Tsend>("Barrage: The (Game)", "text", settings.homeSite));
  windows.emplace_back("gameinfo", std::make_unique<Tgameinf>(cheat, "Devco", "http://devco.example/"));
  windows.emplace_back("network", std::make_unique<Tnetworks>(sites, 2));
  windows.emplace_back("office", std::make_unique<Tofficce>(settings, 2));
  windows.emplace_back("update", std::make_unique<Tupdateform>(catalogue_->update, catalogue_->DSupdate,
                                                               settings.homeSite));
  windows.emplace_back("updateinfo", std::make_unique<Tupinfo>());
  windows.emplace_back("about", std::make_unique<TfrmAbout>(settings));
  windows.emplace_back("info", std::make_unique<TForm17>());

  const QString out = quilltest::ScreenshotFolder();
  for (auto& [name, window] : windows) {
    // Names the window in each failure message, since the checks run inside a shared helper.
    SCOPED_TRACE(name);
    quilltest::ShowCheckAndShoot(*window, out, QStringLiteral("online-%1.png").arg(name));
    window->close();
  }
  // The game information window works on the table itself and leaves Post or Cancel to its caller.
  // Cancel drops whatever edit is pending, so the test stores nothing.
  cheat.Cancel();
}

}  // namespace
