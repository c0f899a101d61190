// The main window opens the two tools: "Tools" > "Hex-Editor" and "Tetris", and the hidden key
// sequence; each opens its modal window, which closes again.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include "app/main/MainWindow.h"
#include "app/support/AppTestSupport.h"
#include "app/tools/game/GameWindow.h"
#include "app/tools/hexedit/HexEditorWindow.h"

namespace {

QAction* ToolsItem(TForm1& form, const QString& caption) {
  for (QAction* top : form.menuBar()->actions())
    if (top->text() == QStringLiteral("Tools") && top->menu())
      for (QAction* a : top->menu()->actions())
        if (a->text() == caption) return a;
  return nullptr;
}

// Runs `open` while a timer closes the modal window it shows; answers that window's caption.
QString ModalCaption(const std::function<void()>& open) {
  QString caption;
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    caption = modal->windowTitle();
    modal->close();
  });
  open();
  return caption;
}

TEST(ToolsMenu, OpensTheHexEditorAndTheGame) {
  quilltest::App();
  quilltest::MessageRecorder boxes;
  quilltest::TempFolder folder;
  TForm1 form(folder.path(), quill::TQuillSettings{}, nullptr);
  form.show();
  QAction* hex = ToolsItem(form, QStringLiteral("Hex-Editor"));
  QAction* game = ToolsItem(form, QStringLiteral("Tetris"));
  ASSERT_NE(hex, nullptr);
  ASSERT_NE(game, nullptr);
  EXPECT_TRUE(hex->isEnabled());
  EXPECT_TRUE(game->isEnabled());

  EXPECT_EQ(ModalCaption([&] { hex->trigger(); }), QStringLiteral("Quillrun Hexeditor"));
  EXPECT_EQ(ModalCaption([&] { game->trigger(); }), QStringLiteral("Quillrun Tetris!"));
  // Ctrl+L, Ctrl+X opens the game too.
  EXPECT_EQ(ModalCaption([&] {
              for (int key : {Qt::Key_L, Qt::Key_X}) {
                QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
                QApplication::sendEvent(&form, &press);
              }
            }),
            QStringLiteral("Quillrun Tetris!"));
  EXPECT_EQ(form.KeySequencePosition(), 1);
  form.close();
}

}  // namespace
