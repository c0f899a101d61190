/*
 * Builds the search page, runs searches over four table objects of its own and shows or opens the
 * results through the window's tables. Search copies the check boxes into the walk and stays in
 * the call until the walk ends, while clicks and keys are served from inside it. Code here can
 * therefore run with a search still on the stack, which is why Search, StopThen and OpenResult ask
 * Running() first. OpenTables has to come before a search can find anything, since the walk skips
 * collections without a source.
 */
#include "app/search/SearchTab.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <memory>
#include <utility>

#include "app/browse/DisplayOptions.h"
#include "app/catalogue/Schema.h"
#include "app/platform/CloseRow.h"
#include "app/platform/Guard.h"

namespace quill {
namespace {

namespace sc = schema;

// Read with fromLatin1, so it must stay within Latin-1. It repeats the matcher's query rules and
// the check box defaults set in BuildPage; a change to either has to be made here as well.
const char kHelpText[] =
    "The search engine looks through all collections at once: PC-Cheats, PC-Walkthrough,\n"
    "Console Cheats and your Own Base. Tick under \" Include \" the collections to search.\n"
    "\n"
    "Type a title, a keyword or a syllable into the search box and press Enter or \"Search\".\n"
    "The titles and developers of the cheats and walkthroughs are searched, and the titles and\n"
    "texts of your own base. Click a result to read it, double-click it to open it.\n"
    "\n"
    "Several words: an entry is listed when it holds at least one of them.\n"
    "  +word     the word must be there\n"
    "  -word     the word must not be there\n"
    "  \"a b\"     the words a and b in this order, with one blank between them\n"
    "Example: +age -empires finds every entry with age that does not mention empires.\n"
    "\n"
    "Options:\n"
    "  whole word   on by default: a word is found only as a whole word, so age finds\n"
    "               \"Brain Age\" but not \"Barrage\". Switch it off to find letter sequences\n"
    "               inside words as well.\n"
    "  exact word   upper and lower case must be as typed.\n"
    "\n"
    "\"Stop Search\" ends a search at once; what was found so far stays in the list.\n"
    "The last eight searches are kept in the drop-down list of the search box.\n";

}  // namespace

// Member order matters: p_ and walkTables_ are declared before sources_, which refers to them, and
// view_ before walk_, which keeps its address. The text pane does not exist until BuildPage has
// run, so view_ starts with a null pane and is then assigned in place, leaving walk_'s pointer
// valid.
TSearchTab::TSearchTab(Parts parts)
    : p_(std::move(parts)),
      sources_{{TDataSetSearchSource(walkTables_[0], p_.tables[0]),
                TDataSetSearchSource(walkTables_[1], p_.tables[1]),
                TDataSetSearchSource(walkTables_[2], p_.tables[2]),
                TDataSetSearchSource(walkTables_[3], p_.tables[3])}},
      view_({p_.list, p_.gauge, p_.gaugeAction, nullptr, p_.setPanel}),
      walk_(&view_) {
  BuildPage();
  // The view empties the result text pane when a search starts.
  view_ = TSearchWidgetsView({p_.list, p_.gauge, p_.gaugeAction, dbRichEdit3, p_.setPanel});
  history_.OnChange = [this] { RefillBox(); };
  Connect();
}

TSearchTab::~TSearchTab() {
  history_.OnChange = nullptr;
  CloseTables();
}

void TSearchTab::BuildPage() {
  auto* layout = qobject_cast<QBoxLayout*>(p_.page->layout());
  if (!layout) layout = new QVBoxLayout(p_.page);
  // Taken out here because the splitter below becomes the list's new parent.
  layout->removeWidget(p_.list);

  auto* top = new QHBoxLayout;
  auto* include = new QGroupBox(QStringLiteral(" Include "), p_.page);
  auto* includeLayout = new QHBoxLayout(include);
  auto check = [](QGroupBox* group, QBoxLayout* into, const char* caption, const char* name, bool checked) {
    auto* box = new QCheckBox(QString::fromLatin1(caption), group);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    into->addWidget(box);
    return box;
  };
  CheckBox5 = check(include, includeLayout, "PC-Cheats", "CheckBox5", true);
  CheckBox8 = check(include, includeLayout, "Own Base", "CheckBox8", true);
  CheckBox7 = check(include, includeLayout, "Console Cheats", "CheckBox7", true);
  CheckBox6 = check(include, includeLayout, "PC-Walkthrough", "CheckBox6", true);
  auto* options = new QGroupBox(QStringLiteral(" Options "), p_.page);
  auto* optionsLayout = new QHBoxLayout(options);
  CheckBox2 = check(options, optionsLayout, "whole word", "CheckBox2", true);
  CheckBox1 = check(options, optionsLayout, "exact word", "CheckBox1", false);
  top->addWidget(include);
  top->addWidget(options);
  top->addStretch();
  layout->addLayout(top);

  auto* split = new QSplitter(Qt::Horizontal, p_.page);
  split->addWidget(p_.list);
  p_.list->setSelectionMode(QAbstractItemView::SingleSelection);
  p_.list->installEventFilter(this);
  dbRichEdit3 = new QPlainTextEdit(split);
  dbRichEdit3->setObjectName(QStringLiteral("dbRichEdit3"));
  dbRichEdit3->setReadOnly(true);
  dbRichEdit3->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);  // a fixed-pitch face where Courier New is missing
  dbRichEdit3->setFont(font);
  split->addWidget(dbRichEdit3);
  split->setStretchFactor(0, 2);
  split->setStretchFactor(1, 3);
  layout->addWidget(split, 1);
}

void TSearchTab::Connect() {
  connect(p_.searchButton, &QAction::triggered, this, [this] { RunGuarded([this] { Search(); }); });
  connect(p_.stopButton, &QAction::triggered, this, [this] { RunGuarded([this] { Stop(); }); });
  connect(p_.infoButton, &QAction::triggered, this, [this] { RunGuarded([this] { ShowHelp(); }); });
  if (QLineEdit* edit = p_.box->lineEdit()) {
    // Enter in the box searches while it holds text (a blank text does nothing in Search).
    connect(edit, &QLineEdit::returnPressed, this, [this] {
      // While a search runs, Enter with text in the box stops it, as any second call of Search
      // does.
      if (!p_.box->currentText().isEmpty()) RunGuarded([this] { Search(); });
    });
  }
  connect(p_.list, &QTableWidget::cellClicked, this, [this](int row, int) { RunGuarded([&] { ShowResult(row); }); });
  connect(p_.list, &QTableWidget::cellDoubleClicked, this,
          [this](int row, int) { RunGuarded([&] { OpenResult(row); }); });
}

void TSearchTab::OpenTables(const std::string& databaseName) {
  // Indexed by the collection's value, so this order has to agree with TSearchCollection and with
  // Parts::tables; a swap would search one table under another's label.
  const char* names[] = {sc::table::kCheat, sc::table::kWalk, sc::table::kKonsole, sc::table::kOwn};
  for (int i = 0; i < kSearchCollectionCount; ++i) {
    TZovuDevir& t = walkTables_[static_cast<size_t>(i)];
    const auto collection = static_cast<TSearchCollection>(i);
    // Detached before the table is closed and attached again after Open: if opening throws for i =
    // 2, collections 0 and 1 stay searchable, 2 is skipped by the walk and 3 keeps the state it
    // had.
    walk_.SetSource(collection, nullptr);
    t.Close();
    t.SetName(std::string("search_") + names[i]);
    t.SetDatabaseName(databaseName);
    t.SetTableName(names[i]);
    t.SetIndexFieldNames(sc::index::kTitelFields);
    t.Open();
    walk_.SetSource(collection, &sources_[static_cast<size_t>(i)]);
  }
}

void TSearchTab::CloseTables() {
  // Never under a running walk: the window stops the search before it closes.
  for (int i = 0; i < kSearchCollectionCount; ++i) {
    // Detaching first keeps a later Search or Stop from touching a closed table.
    walk_.SetSource(static_cast<TSearchCollection>(i), nullptr);
    RunGuarded([&] { walkTables_[static_cast<size_t>(i)].Close(); });
  }
}

void TSearchTab::Search() {
  // Returns before the check boxes are read, so a second call cannot change which collections the
  // running walk still has to visit.
  if (walk_.Running()) {
    walk_.Stop();
    return;
  }
  walk_.SetIncluded(TSearchCollection::PcCheats, CheckBox5->isChecked());
  walk_.SetIncluded(TSearchCollection::PcWalk, CheckBox6->isChecked());
  walk_.SetIncluded(TSearchCollection::Console, CheckBox7->isChecked());
  walk_.SetIncluded(TSearchCollection::OwnBase, CheckBox8->isChecked());
  TSearchOptions options;
  options.wholeWord = CheckBox2->isChecked();
  options.exactWord = CheckBox1->isChecked();
  // Whatever waited for the walk to end runs once it has, also when a table failed under it.
  struct TAfterWalk {
    // Destroyed after walk_.Search has returned or thrown, when Running() is already false. The
    // exchange empties afterStop_ so that the action runs once, and queuing it lets Search leave
    // the stack first.
    TSearchTab* tab;
    ~TAfterWalk() {
      if (tab->afterStop_)
        QMetaObject::invokeMethod(tab, std::exchange(tab->afterStop_, nullptr), Qt::QueuedConnection);
    }
  } after{this};
  walk_.Search(p_.box->currentText(), options, &history_);
}

// With no search running this still sends the tables to their first records; the flag it leaves
// set is cleared by the next search.
void TSearchTab::Stop() { walk_.Stop(); }

void TSearchTab::StopThen(std::function<void()> then) {
  if (!walk_.Running()) {
    QMetaObject::invokeMethod(this, std::move(then), Qt::QueuedConnection);
    return;
  }
  // Stored and not called here: with a search running, this code is itself reached from the walk's
  // event serving, so the walk is still on the stack. A second call before the walk ends replaces
  // the first action.
  afterStop_ = std::move(then);
  walk_.Stop();
}

TZovuDevir* TSearchTab::WindowTable(TSearchCollection collection) const {
  TZovuDevir* table = p_.tables[static_cast<size_t>(collection)];
  return table && table->Active() ? table : nullptr;
}

void TSearchTab::ShowResult(int row) {
  const std::optional<TSearchResult> result = TSearchWidgetsView::ResultAtRow(*p_.list, row);
  if (!result) return;
  TZovuDevir* table = WindowTable(result->collection);
  if (!table) return;
  const std::optional<QString> text = SearchResultText(*table, *result);
  // Cleared only now: a click on the header or on a blank row has returned earlier and leaves the
  // pane as it was.
  dbRichEdit3->clear();
  if (!text) return;  // deleted since the search: nothing of another entry is shown
  dbRichEdit3->setPlainText(*text);
  Edit1 = result->title;
  if (p_.setPanel) {
    p_.setPanel(2, QStringLiteral("System: ") + result->system);
    p_.setPanel(1, result->title);
  }
}

bool TSearchTab::OpenResult(int row) {
  if (walk_.Running()) return false;
  const std::optional<TSearchResult> result = TSearchWidgetsView::ResultAtRow(*p_.list, row);
  if (!result) return false;
  TZovuDevir* table = WindowTable(result->collection);
  if (!table || !LocateSearchResult(*table, *result)) return false;
  // The table must already stand on the entry when it is handed over. The result is true even when
  // OpenEditor is empty.
  if (OpenEditor) OpenEditor(result->collection, *table);
  return true;
}

QDialog* TSearchTab::MakeHelpWindow(QWidget* parent) {
  auto* dialog = new QDialog(parent);
  dialog->setObjectName(QStringLiteral("SearchHelp"));
  dialog->setWindowTitle(QStringLiteral("Search help"));
  dialog->setModal(true);
  auto* layout = new QVBoxLayout(dialog);
  auto* text = new QPlainTextEdit(dialog);
  text->setReadOnly(true);
  UseFixedPitch(text);
  text->setPlainText(QString::fromLatin1(kHelpText));
  layout->addWidget(text);
  quill::AddCloseRow(dialog, layout);
  dialog->resize(620, 420);
  return dialog;
}

void TSearchTab::ShowHelp() {
  // Deleted on return; left to dialogParent alone, each help window would live on as long as that
  // parent.
  std::unique_ptr<QDialog> dialog(MakeHelpWindow(p_.dialogParent));
  dialog->exec();
}

void TSearchTab::RefillBox() {
  // The text being searched for stays in the box while its list is refilled.
  QComboBox* box = p_.box;
  const QString text = box->currentText();
  // Keeps the refill from being reported as text and index changes; the previous blocking state is
  // put back at the end.
  const bool blocked = box->blockSignals(true);
  box->clear();
  box->addItems(history_.Items());
  // Adding items to an empty box selects the first and puts it into the edit line; -1 undoes that
  // before the text is restored.
  box->setCurrentIndex(-1);
  box->setEditText(text);
  box->blockSignals(blocked);
}

bool TSearchTab::eventFilter(QObject* watched, QEvent* event) {
  if (watched == p_.list && event->type() == QEvent::KeyPress) {
    // A character key typed in the list opens the current result (Enter included).
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Enter is tested by key, since its text is a control character. Arrow keys have no text and
    // Tab's is not printable, so they keep their usual effect in the list; a blank is printable
    // and opens the result.
    if (enter || (!text.isEmpty() && text.at(0).isPrint())) {
      const int row = p_.list->currentRow();
      RunGuarded([&] { OpenResult(row); });
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace quill
