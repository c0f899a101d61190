// The favourites window Tmyfav ("My Favourites "): one page per collection ("PC-Cheats",
// "PC-Walkthroughs", "Console", "Own Base"), each a read-only grid over the collection's
// favourite table in title order. A row shows in the main window's status bar, opens its entry's
// editor (double click or a character key), and can be removed from the favourites (the grid's
// pop-up). Showing a page goes to its first row and reads the table again.
#pragma once

#include <QDialog>
#include <array>
#include <functional>

#include "app/lists/ListTables.h"

class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;

class Tmyfav : public QDialog {
  Q_OBJECT

 public:
  using TSetPanel = std::function<void(int panel, const QString& text)>;

  // favouritesPage: 1 PC-Cheats, 2 PC-Walkthroughs, 3 Console, 4 Own Base (anything else: 1).
  // setPanel writes the main window's status panels.
  Tmyfav(int favouritesPage, quill::TCatalogue& catalogue, quill::TOpenEditor openEditor, TSetPanel setPanel,
         QWidget* parent = nullptr);
  ~Tmyfav() override;

  QTabWidget* Pages = nullptr;
  std::array<QTableView*, 4> Grids{};
  QMenu* GridMenu = nullptr;
  QAction* RemoveAction = nullptr;
  // The page shown: 1 to 4.
  int Page() const;
  void ShowPage(int page);

  enum class TRowEvent { Click, Key };
  void RowSelected(TRowEvent event);
  void OpenEntry();
  void RemoveClick();
  void CloseClick();
  // Asked before a remove changes the tables; empty: always allowed. The main window refuses
  // while a search walks the entry tables.
  std::function<bool()> ChangesAllowed;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int Collection() const;
  TZovuDevir* Table() const;

  quill::TCatalogue& catalogue_;
  quill::TOpenEditor openEditor_;
  TSetPanel setPanel_;
  std::vector<QObject*> bridges_;
};
