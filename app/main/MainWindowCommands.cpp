// The main window's title filter, console system list and per-entry commands (delete, quick
// view, go online, save and print): the TForm1 handlers that connect the toolbar, the pop-up
// menus and the system list to TitleFilter, EntryCommands, TextExport, TextPrinter and the
// large view. The statements and the delete cascade themselves live in those files.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>

#include "app/editing/EntryCommands.h"
#include "app/catalogue/Schema.h"
#include "app/search/SearchTab.h"
#include "app/browse/SystemList.h"
#include "app/export/TextExport.h"
#include "app/export/TextPrinter.h"
#include "app/browse/TitleFilter.h"
#include "app/main/MainWindow.h"
#include "app/export/LargeView.h"
#include "app/data/FieldText.h"
#include "app/online/OnlinePage.h"
#include "app/platform/Guard.h"
#include "app/platform/TextCodec.h"
#include "app/platform/UrlOpener.h"

namespace sc = quill::schema;

namespace {

QString FieldString(TDataSet& data, const char* field) {
  TField* f = data.FindField(field);
  return f ? quill::FieldValueQText(f->DataType(), f->Value()) : QString();
}

// The browse query's current row, when it has one with a title.
bool RowPresent(TDataSet& browse) {
  return browse.Active() && !browse.IsEmpty() && !FieldString(browse, sc::field::kTitel).isEmpty();
}

QAction* ActionNamed(QMenu* menu, const char* caption) {
  for (QAction* a : menu->actions())
    if (a->text() == QLatin1String(caption)) return a;
  return nullptr;
}

}  // namespace

void TForm1::WireEntryCommands() {
  const auto guarded = [this](void (TForm1::*handler)()) {
    return [this, handler] { quill::RunGuarded([&] { (this->*handler)(); }); };
  };
  // Title filter and reset.
  connect(btnFilterSearch, &QAction::triggered, this, guarded(&TForm1::FilterSearchClick));
  connect(dxBarEdit1, &QLineEdit::returnPressed, this, guarded(&TForm1::FilterSearchClick));
  connect(btnClear, &QAction::triggered, this, guarded(&TForm1::ClearSearchClick));
  btnClear->setEnabled(true);  // enabled on every tab
  SetCommandReady(quill::TToolItem::FilterSearch, true);

  // The system list on the left of the Console tab.
  InspectorBar1 = new quill::TSystemList(TabSheet6);
  if (auto* split = TabSheet6->findChild<QSplitter*>()) {
    split->insertWidget(0, InspectorBar1);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
  }
  connect(InspectorBar1, &quill::TSystemList::systemChosen, this,
          [this](const QString& caption) { quill::RunGuarded([&] { SystemChosen(caption); }); });

  // Edit: the editor of the current row.
  connect(btnEdit, &QAction::triggered, this, guarded(&TForm1::EditClick));
  connect(popEdit, &QAction::triggered, this, guarded(&TForm1::EditClick));
  SetCommandReady(quill::TToolItem::Edit, true);
  popEdit->setEnabled(true);

  // Delete, Quick View, Go Online, Save and Print.
  connect(btnDelete, &QAction::triggered, this, guarded(&TForm1::DeleteClick));
  connect(popDelete, &QAction::triggered, this, guarded(&TForm1::DeleteClick));
  SetCommandReady(quill::TToolItem::Delete, true);
  popDelete->setEnabled(true);
  connect(popQuickView, &QAction::triggered, this, guarded(&TForm1::QuickViewClick));
  popQuickView->setEnabled(true);
  connect(popGoOnline, &QAction::triggered, this, guarded(&TForm1::GoOnlineClick));
  for (QAction* save : {popSave, popTextSave}) {
    connect(save, &QAction::triggered, this, guarded(&TForm1::SaveEntryClick));
    save->setEnabled(true);
  }
  for (QAction* print : {popPrint, popTextPrint}) {
    connect(print, &QAction::triggered, this, guarded(&TForm1::PrintEntryClick));
    print->setEnabled(true);
  }
  if (QAction* linksDelete = ActionNamed(LinksMenu, "Delete Cheat")) {
    connect(linksDelete, &QAction::triggered, this, guarded(&TForm1::DeleteClick));
    linksDelete->setEnabled(true);
  }
  if (QAction* linksOnline = ActionNamed(LinksMenu, "Go Online")) {
    connect(linksOnline, &QAction::triggered, this, guarded(&TForm1::LinksGoOnlineClick));
    linksOnline->setEnabled(true);
  }
  // Each time the grid pop-up is drawn: the entry table goes to the row (the large view shows
  // that row), and "Go Online" is enabled exactly when the row is a shipped entry.
  connect(GridMenu, &QMenu::aboutToShow, this, [this] {
    popGoOnline->setEnabled(false);
    quill::RunGuarded([this] {
      TDataSet* browse = nullptr;
      quill::TEntryTables tables;
      if (!EntryTarget(browse, tables) || !RowPresent(*browse)) return;
      if (!LocateEntry(*tables.entry, *browse)) return;
      const TField* flag = browse->FindField(sc::field::kFlag);
      popGoOnline->setEnabled(catalogue_.Collection(ActiveCollection).onlineKind != 0 && flag && !flag->IsNull() &&
                              flag->AsInteger() != 0);
    });
  });
}

void TForm1::EditClick() {
  for (quill::TTab tab : {quill::TTab::PcCheats, quill::TTab::PcWalk, quill::TTab::Console, quill::TTab::OwnBase,
                          quill::TTab::Links})
    if (quill::TabState(tab).activeCollection == ActiveCollection) OpenEditorOn(tab);
}

bool TForm1::EntryTarget(TDataSet*& browse, quill::TEntryTables& tables) {
  const quill::TCollectionInfo* c = catalogue_.FindCollection(ActiveCollection);
  if (!c || !c->pictures) return false;  // the search engine and the links have no entries
  browse = c->browse;
  tables = {c->entry, c->pictures, c->files, c->favourites};
  return true;
}

// ---------------------------------------------------------------------------------------------
// Title filter and system list

void TForm1::FilterSearchClick() {
  if (dxBarEdit1->text().isEmpty()) return;
  ApplyTitleFilter();
}

void TForm1::ApplyTitleFilter() {
  const quill::TCollectionInfo* c = catalogue_.FindCollection(ActiveCollection);
  if (!c) return;
  TEasyQuery* query = c->browse;
  const QString sql = quill::TitleFilterSql(ActiveCollection, dxBarEdit1->text(), Edit2);
  query->Close();
  query->SetSQLText(quill::ToWindows1252String(sql));
  query->Open();
}

void TForm1::ClearSearchClick() {
  dxBarEdit1->clear();
  if (ActiveCollection == sc::kSearchEngine) {
    ComboBox->setCurrentIndex(-1);
    ComboBox->clearEditText();
    return;
  }
  const quill::TCollectionInfo* c = catalogue_.FindCollection(ActiveCollection);
  if (!c) return;
  TEasyQuery* query = c->browse;
  if (ActiveCollection == sc::kLinks) query->SetFiltered(false);  // the links filter's record filter
  if (ActiveCollection == sc::kConsole) {
    Edit2 = QString::fromLatin1(sc::kAllSystems);
    InspectorBar1->SetChosen(Edit2);
  }
  ClearPanels();
  query->Close();
  query->SetSQLText(quill::ToWindows1252String(quill::ResetFilterSql(ActiveCollection)));
  query->Open();
}

void TForm1::SystemChosen(const QString& caption) {
  ClearPanels();
  dxBarEdit1->clear();
  Edit2 = caption;
  InspectorBar1->SetChosen(caption);
  TEasyQuery& konsole1 = catalogue_.konsole1;
  konsole1.Close();
  konsole1.SetSQLText(quill::ToWindows1252String(quill::SystemFilterSql(caption)));
  konsole1.Open();
}

// ---------------------------------------------------------------------------------------------
// Entry commands

void TForm1::DeleteClick() {
  // The search walks the entry tables: nothing is deleted under it.
  if (SearchRunning()) return;
  TDataSet* browse = nullptr;
  quill::TEntryTables tables;
  if (ActiveCollection == sc::kLinks) {
    browse = &catalogue_.linksql;
    tables = {&catalogue_.urlman, nullptr, nullptr, nullptr};  // a link has no detail rows
  } else if (!EntryTarget(browse, tables)) {
    return;
  }
  const quill::TDeleteResult result = quill::DeleteCurrentEntry(ActiveCollection, *browse, tables);
  if (result == quill::TDeleteResult::Deleted) catalogue_.Commit();  // the delete is a unit of work
  if (result == quill::TDeleteResult::Deleted || result == quill::TDeleteResult::Gone) ClearPanels();
}

void TForm1::QuickViewClick() {
  TDataSet* browse = nullptr;
  quill::TEntryTables tables;
  if (!EntryTarget(browse, tables) || !RowPresent(*browse)) return;
  QuickViewKind = catalogue_.Collection(ActiveCollection).quickViewKind;
  if (!LocateEntry(*tables.entry, *browse)) return;
  Tcheatgros view(quill::ReadQuickViewEntry(*tables.entry, QuickViewKind), Settings.homeSite, this);
  view.exec();
}

void TForm1::GoOnlineClick() {
  TDataSet* browse = nullptr;
  quill::TEntryTables tables;
  if (!EntryTarget(browse, tables) || !RowPresent(*browse)) return;
  const int kind = catalogue_.Collection(ActiveCollection).onlineKind;
  if (kind == 0) return;
  const TField* flag = browse->FindField(sc::field::kFlag);
  if (!flag || flag->IsNull() || flag->AsInteger() == 0) return;
  OnlineKind = kind;
  Tonline online(OnlineKind, flag->AsInteger(), FieldString(*browse, sc::field::kSeite),
                 quill::NetworkSites(Settings), this);
  online.exec();
}

void TForm1::LinksGoOnlineClick() {
  if (!RowPresent(catalogue_.linksql)) return;
  const QString address = FieldString(catalogue_.linksql, sc::field::kUrl);
  if (!quill::WebAddress(address).isValid())
    ShowNotice(QString::fromLatin1(kNoWebAddress) + address);
  else if (!quill::OpenWebAddress(address))
    ShowNotice(QString::fromLatin1(kNoBrowser));
}

QString TForm1::EntryBodyText() {
  switch (ActiveCollection) {
    case sc::kPcCheats: return TextCheats->toPlainText();
    case sc::kPcWalk: return TextWalk->toPlainText();
    case sc::kConsole: {
      // The Console tab has no pane: the memo of the current row (its line ends are split
      // when the text is exported).
      TField* text = catalogue_.konsole1.FindField(sc::field::kText);
      return text ? quill::FromWindows1252(text->AsString()) : QString();
    }
    case sc::kOwnBase: return TextOwn->toPlainText();
    case sc::kSearchEngine: return SearchTab().dbRichEdit3->toPlainText();
    default: return {};
  }
}

void TForm1::SaveEntryClick() {
  if (ActiveCollection == sc::kSearchEngine) {
    // The result shown last: its title names the file, the pane holds its text.
    if (SearchTab().Edit1.isEmpty()) return;
    quill::SaveEntryText(this, quill::ProposedFileName(ActiveCollection, SearchTab().Edit1, QString()),
                         EntryBodyText(), Settings.homeSite);
    return;
  }
  TDataSet* browse = nullptr;
  quill::TEntryTables tables;
  if (!EntryTarget(browse, tables) || !RowPresent(*browse)) return;
  const QString name = quill::ProposedFileName(ActiveCollection, FieldString(*browse, sc::field::kTitel),
                                               FieldString(*browse, sc::field::kSystem));
  quill::SaveEntryText(this, name, EntryBodyText(), Settings.homeSite);
}

void TForm1::PrintEntryClick() {
  if (ActiveCollection == sc::kSearchEngine) {
    if (SearchTab().Edit1.isEmpty()) return;
    quill::PrintText(this, quill::ExportText(EntryBodyText(), Settings.homeSite), false);
    return;
  }
  TDataSet* browse = nullptr;
  quill::TEntryTables tables;
  if (!EntryTarget(browse, tables) || !RowPresent(*browse)) return;
  quill::PrintText(this, quill::ExportText(EntryBodyText(), Settings.homeSite), false);
}
