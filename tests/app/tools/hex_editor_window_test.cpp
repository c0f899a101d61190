// The hex editor window offscreen, its questions answered by a script: the save-changes
// question on closing and before every replacement of the data, the status bar and caption,
// copy and paste through the clipboard, Goto, Find and Find Next, Ctrl+A, the menus' states,
// and printing to PDF with the expected page count.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <deque>
#include <functional>

#include "app/support/AppTestSupport.h"
#include "app/tools/hexedit/HexEditorWindow.h"
#include "app/tools/hexedit/HexPrinter.h"

namespace {

using quill::IHexEditorPrompts;

// Answers the window's questions from queues and records what was asked.
class ScriptedPrompts : public IHexEditorPrompts {
 public:
  // Save questions go into their own list, apart from asked, so a test can count them exactly
  // while other dialogs come and go.
  Answer AskSaveChanges(QWidget*, const QString& text) override {
    questions << text;
    return saveAnswer;
  }
  // readOnly is written even when the scripted name is null, so the caller must pass a real
  // pointer. openReadOnly stays in force for later opens until a test resets it.
  QString OpenFileName(QWidget*, const QString& title, const QString&, bool* readOnly) override {
    asked << title;
    *readOnly = openReadOnly;
    return Next();
  }
  QString SaveFileName(QWidget*, const QString& title, const QString&) override {
    asked << title;
    return Next();
  }
  // An empty queue gives nullopt, which stands for a cancelled dialog and differs from an answer
  // that is an empty string. The preset is recorded next to the caption, so a test can check what
  // the window offered before anything was typed.
  std::optional<QString> AskText(QWidget*, const QString& caption, const QString& prompt, const QString& preset) override {
    asked << caption + u'|' + prompt + u'|' + preset;
    if (texts.empty()) return std::nullopt;
    const QString t = texts.front();
    texts.pop_front();
    return t;
  }
  // The answer is fixed to Ansi and Ebcdic, so a conversion test can work out its bytes in
  // advance: 41 becomes C1.
  bool ChooseConversion(QWidget*, const QString& caption, quill::TCharTable* from, quill::TCharTable* to) override {
    asked << caption;
    *from = quill::TCharTable::Ansi;
    *to = quill::TCharTable::Ebcdic;
    return true;
  }
  bool PrintSetup(QWidget*, QPrinter&) override { return true; }
  // Printing is turned into a PDF file here, so pdf has to be set before the window's print
  // command runs.
  bool ConfirmPrint(QWidget*, QPrinter& printer) override {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    return true;
  }
  // File names and text answers come from the same queue, so a test must fill it in the order in
  // which the dialogs will open. A null string stands for a cancelled file dialog.
  QString Next() {
    if (texts.empty()) return QString();
    const QString t = texts.front();
    texts.pop_front();
    return t;
  }

  // Cancel is the default, so a test that forgets to script the save question sees its data kept,
  // not silently replaced.
  Answer saveAnswer = Cancel;
  bool openReadOnly = false;
  std::deque<QString> texts;
  QStringList questions, asked;
  QString pdf;
};

// Counts the page objects in the raw PDF. The lookahead leaves out the page tree node, whose type
// is /Pages, which would otherwise add one. Latin-1 maps each byte to one character, so binary
// streams cannot upset the decoding. A file that cannot be opened gives -1, which no expected
// count equals.
int PdfPages(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  return int(QString::fromLatin1(f.readAll()).count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![s\\w])"))));
}

// The member order matters: window takes the address of prompts, so prompts must be built before
// it and destroyed after it. Members are built before the constructor body runs, and a widget
// needs an application object, which is why the tests call quilltest::App() before they create a
// Fixture.
struct Fixture {
  Fixture() : window(nullptr, &prompts) {
    quilltest::App();
    window.show();
    QApplication::processEvents();
  }
  // The status bar cells by index, as the tests read them: 0 position, 1 selection, 2 the star for
  // modified data, 3 the R for read-only, 4 INS or OVW, 5 size.
  QString Panel(int i) const { return window.Panels[i]->text(); }
  quilltest::MessageRecorder boxes;
  ScriptedPrompts prompts;
  Thexed window;
};

// One long walk through a single window: each step starts from the bytes, caret and mode the step
// before left behind, so steps cannot be reordered or removed on their own.
TEST(HexEditorWindow, StatusBarCaptionAndMenusFollowTheState) {
  quilltest::App();
  Fixture f;
  EXPECT_EQ(f.Panel(4), QStringLiteral("INS"));
  EXPECT_EQ(f.Panel(5), QStringLiteral("Size : 0"));
  EXPECT_FALSE(f.window.Item(QStringLiteral("File/Print"))->isEnabled());
  EXPECT_FALSE(f.window.Item(QStringLiteral("File/&Save"))->isEnabled());

  f.prompts.texts = {QStringLiteral("00 10 20 ff")};
  f.window.SetAsHexClick();
  // The last part is the preset the window offered, not the answer: the answer was typed with
  // blanks, the preset has none.
  EXPECT_EQ(f.prompts.asked.last(), QStringLiteral("SetAsHex|Please type some hex values :|001020ff"));
  EXPECT_EQ(f.window.Document().Data().toHex(), QByteArray("001020ff"));
  EXPECT_EQ(f.window.windowTitle(), QStringLiteral("Quillrun HexEditor[Untitled]"));
  EXPECT_EQ(f.Panel(2), QStringLiteral("*"));
  EXPECT_EQ(f.Panel(5), QStringLiteral("Size : 4"));
  // Select takes the first and the last position, both included. It works on the document
  // directly, so the view is told through DocumentChanged before the panels are read.
  f.window.Document().Select(1, 2);
  f.window.Editor->DocumentChanged();
  EXPECT_EQ(f.Panel(0), QStringLiteral("Pos : 1"));
  EXPECT_EQ(f.Panel(1), QStringLiteral("Sel : 1 - 2"));
  EXPECT_TRUE(f.window.Item(QStringLiteral("Edit/Copy"))->isEnabled());
  EXPECT_EQ(f.window.Item(QStringLiteral("Edit/Convert"))->text(), QStringLiteral("Convert Selection"));
  EXPECT_TRUE(f.window.Item(QStringLiteral("File/&Save"))->isEnabled());

  // Typing, then Undo with its description.
  f.window.Document().SetCaret(0);
  // A single digit in insert mode makes a whole new byte with the digit as its high half: a at
  // position 0 gives A0 in front of 00 10 20 FF. One undo takes that byte away again.
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QApplication::sendEvent(f.window.Editor, &key);
  EXPECT_EQ(f.window.Document().Data().toHex(), QByteArray("a0001020ff"));
  EXPECT_EQ(f.window.Item(QStringLiteral("Edit/Undo"))->text(), QStringLiteral("Undo : Insert"));
  f.window.UndoClick();
  EXPECT_EQ(f.window.Document().Data().toHex(), QByteArray("001020ff"));

  // Ctrl+A in the data area appends 255 and selects it.
  QKeyEvent ctrlA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));
  // The data has four bytes, so the appended FF lands at position 4 and the selection runs from 4
  // to 4.
  QApplication::sendEvent(f.window.Editor, &ctrlA);
  EXPECT_EQ(f.window.Document().Data().toHex(), QByteArray("001020ffff"));
  EXPECT_EQ(f.Panel(1), QStringLiteral("Sel : 4 - 4"));

  // Insert key: overwrite mode.
  QKeyEvent insert(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
  QApplication::sendEvent(f.window.Editor, &insert);
  EXPECT_EQ(f.Panel(4), QStringLiteral("OVW"));

  // Opening read-only: "R", and Save is off.
  quilltest::TempFolder dir;
  const QString file = dir.path() + QStringLiteral("ro.bin");
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write("abc");
  // QFile buffers its writes, so the file must be closed before the window reads it.
  out.close();
  // The data is still modified from the steps above, so opening asks first; with the default
  // Cancel the file would never be loaded.
  f.prompts.saveAnswer = IHexEditorPrompts::No;
  f.prompts.openReadOnly = true;
  f.prompts.texts = {file};
  f.window.OpenClick();
  EXPECT_EQ(f.window.Document().Data(), "abc");
  EXPECT_EQ(f.Panel(3), QStringLiteral("R"));
  EXPECT_EQ(f.window.windowTitle(), QStringLiteral("Quillrun HexEditor[") + file + u']');
  EXPECT_FALSE(f.window.Item(QStringLiteral("File/&Save"))->isEnabled());

  // The View and Experimental items reach the view, and their checks follow it.
  const struct {
    const char* item;
    // Called after the item was triggered, this asks the view or the document itself whether the
    // setting arrived, independently of the menu's own check mark.
    std::function<bool()> took;
  } views[] = {
      {"View/Line size/64 Bytes per line", [&] { return f.window.Editor->BytesPerLine() == 64; }},
      {"View/Column width/4 Bytes per column", [&] { return f.window.Editor->BytesPerColumn() == 4; }},
      {"View/Caret style/Bottom line", [&] { return f.window.Editor->CaretStyle() == quill::TCaretStyle::BottomLine; }},
      {"View/Caret style/Auto", [&] { return f.window.Editor->AutoCaretStyle(); }},
      {"View/Offset display/None", [&] { return f.window.Editor->OffsetDisplay() == quill::TOffsetDisplay::None; }},
      {"View/Translation/IBM EBCDIC CP 38", [&] { return f.window.Editor->Translation() == quill::TCharTable::Ebcdic; }},
      {"View/Grid", [&] { return f.window.Editor->GridLineWidth() == 1; }},
      {"View/Show markers", [&] { return !f.window.Editor->ShowMarkers(); }},
      {"View/Swap Nibbles", [&] { return f.window.Editor->SwapNibbles(); }},
      {"View/Mask Whitespaces", [&] { return !f.window.Editor->MaskWhitespaces(); }},
      {"View/Fixed File size", [&] { return f.window.Document().FixedSize(); }},
      {"Experimental/variable line length", [&] { return f.window.Editor->VariableLineLengths(); }},
  };
  for (const auto& v : views) {
    QAction* a = f.window.Item(QString::fromLatin1(v.item));
    // A wrong path must stop the test here, since the next line would use a null action.
    ASSERT_NE(a, nullptr) << v.item;
    a->trigger();
    EXPECT_TRUE(v.took()) << v.item;
    // The checks are set again from the view's state before they are read, so a check that QAction
    // merely toggled by itself does not count.
    f.window.UpdateMenus();
    // Show markers and Mask Whitespaces are on at the start, so triggering them switches them off
    // and their checks must be gone. Items that cannot be checked are expected to be unchecked as
    // well.
    EXPECT_EQ(a->isChecked(), a->isCheckable() && QString::fromLatin1(v.item) != QStringLiteral("View/Show markers") &&
                                  QString::fromLatin1(v.item) != QStringLiteral("View/Mask Whitespaces"))
        << v.item;
  }
  // Depends on the last row of the table, which switched variable line lengths on.
  EXPECT_TRUE(f.window.Item(QStringLiteral("Experimental/change line lengths"))->isEnabled());
  EXPECT_EQ(f.Panel(4), QStringLiteral("OVW"));  // a fixed size allows no insert mode
}

TEST(HexEditorWindow, EveryReplacementAsksAboutUnsavedChangesFirst) {
  quilltest::App();
  Fixture f;
  quilltest::TempFolder dir;
  const QString hexFile = dir.path() + QStringLiteral("in.txt");
  QFile hex(hexFile);
  ASSERT_TRUE(hex.open(QIODevice::WriteOnly));
  hex.write("41 42 4");
  hex.close();

  const struct {
    const char* name;
    // The handlers are called directly through member pointers, so the menu's enabled states play
    // no part here.
    void (Thexed::*command)();
    QString input;
  } commands[] = {{"New", &Thexed::NewClick, QString()},
                  {"Open", &Thexed::OpenClick, hexFile},
                  {"Import", &Thexed::ImportHexClick, hexFile},
                  {"SetAsHex", &Thexed::SetAsHexClick, QStringLiteral("ff")},
                  {"SetAsText", &Thexed::SetAsTextClick, QStringLiteral("Test")}};
  for (const auto& c : commands) {
    // New unsaved bytes for each command. ReplaceData also drops the file name, so the question
    // says Unnamed File even after the round in which Open loaded a file.
    f.window.Document().ReplaceData("unsaved");
    f.prompts.questions.clear();
    f.prompts.saveAnswer = IHexEditorPrompts::Cancel;
    // The input is queued for the Cancel round too: a command that ignored the answer would find
    // its input ready, replace the data and fail the check below.
    f.prompts.texts = {c.input};
    (f.window.*c.command)();
    ASSERT_EQ(f.prompts.questions.size(), 1) << c.name;
    EXPECT_EQ(f.prompts.questions[0], QStringLiteral("Save changes to\nUnnamed File ?")) << c.name;
    EXPECT_EQ(f.window.Document().Data(), "unsaved") << c.name;  // Cancel: nothing replaced
    f.prompts.saveAnswer = IHexEditorPrompts::No;
    f.prompts.texts = {c.input};
    (f.window.*c.command)();
    EXPECT_NE(f.window.Document().Data(), "unsaved") << c.name;
  }
  // SetAsText is the last row, so its text is what remains after the loop.
  EXPECT_EQ(f.window.Document().Data(), "Test");
  // Importing reads the hex digits; the unpaired last one is dropped; Save then asks for a name.
  f.prompts.texts = {hexFile};
  // saveAnswer is still No from the loop, so the modified data does not stop the import.
  f.window.ImportHexClick();
  EXPECT_EQ(f.window.Document().Data(), "AB");
  const QString saved = dir.path() + QStringLiteral("saved.bin");
  f.prompts.texts = {saved};
  // Importing does not make the text file the document's file, so Save has to ask for a name
  // instead of writing raw bytes over the hex text.
  EXPECT_TRUE(f.window.SaveClick());
  EXPECT_EQ(f.prompts.asked.last(), QStringLiteral("Save as"));
  QFile check(saved);
  ASSERT_TRUE(check.open(QIODevice::ReadOnly));
  EXPECT_EQ(check.readAll(), "AB");
  EXPECT_FALSE(f.window.Document().Modified());

  // "Hex text...": the data as upper-case digits.
  f.prompts.texts = {dir.path() + QStringLiteral("out.txt")};
  f.window.SaveAsHexClick();
  QFile hexOut(dir.path() + QStringLiteral("out.txt"));
  ASSERT_TRUE(hexOut.open(QIODevice::ReadOnly));
  EXPECT_EQ(hexOut.readAll(), "4142");

  // A save that fails shows the box and keeps the data modified.
  f.window.Document().ReplaceData("x");
  // The parent folder does not exist, so the file cannot be created. The name dialog appears at
  // all only because ReplaceData made the document unnamed again; otherwise Save would write to
  // saved.bin.
  f.prompts.texts = {dir.path() + QStringLiteral("no/such/folder")};
  EXPECT_FALSE(f.window.SaveClick());
  EXPECT_EQ(f.boxes.errors.last(), QStringLiteral("Cannot save file\n") + dir.path() + QStringLiteral("no/such/folder"));
  EXPECT_TRUE(f.window.Document().Modified());
}

TEST(HexEditorWindow, ClosingWithUnsavedChanges) {
  quilltest::App();
  Fixture f;
  f.window.Document().ReplaceData("x");
  f.prompts.saveAnswer = IHexEditorPrompts::Cancel;
  f.window.close();
  EXPECT_TRUE(f.window.isVisible());
  // Yes with a save that is cancelled in the dialog keeps it open too.
  f.prompts.saveAnswer = IHexEditorPrompts::Yes;
  // The document has no name, so Yes leads to the file dialog, and the empty queue cancels it.
  f.window.close();
  EXPECT_TRUE(f.window.isVisible());
  f.prompts.saveAnswer = IHexEditorPrompts::No;
  f.window.close();
  EXPECT_FALSE(f.window.isVisible());
  // One question for each of the three attempts to close, whatever the answer was.
  EXPECT_EQ(f.prompts.questions.size(), 3);
}

TEST(HexEditorWindow, ClipboardGotoJumpFindAndConvert) {
  quilltest::App();
  Fixture f;
  quill::THexDocument& doc = f.window.Document();
  // Positions used below: 00 FF 10 at 0 to 2, ab at 5, AB at 8, the z run from 11, 111 bytes in
  // all. The explicit length 3 is needed because the string literal starts with a zero byte.
  doc.ReplaceData(QByteArray("\x00\xFF\x10", 3) + QByteArray("xxabxABx") + QByteArray(100, 'z'));
  f.window.Editor->DocumentChanged();
  doc.Select(0, 2);
  f.window.CopyClick();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("00FF10"));
  QGuiApplication::clipboard()->setText(QStringLiteral("0 0-f f 1"));
  doc.SetCaret(3);
  // The digits pair up as 00 and FF and the last 1 is dropped, so two bytes go in at 3 and the
  // caret moves to 5, where the text paste follows.
  f.window.PasteClick();
  EXPECT_EQ(doc.Data().mid(3, 3), QByteArray("\x00\xFFx", 3));
  QGuiApplication::clipboard()->setText(QStringLiteral("Hi"));
  f.window.PasteTextClick();
  EXPECT_EQ(doc.Data().mid(5, 3), "Hix");
  // Two undos, one per paste, restore the positions above and bring the caret back to 3, which the
  // preset of the Goto question then shows.
  f.window.UndoClick();
  f.window.UndoClick();

  f.prompts.texts = {QStringLiteral("0x10")};
  f.window.GotoClick();
  EXPECT_EQ(doc.Caret(), 16);
  EXPECT_EQ(f.prompts.asked.last(), QStringLiteral("Goto file position...|(prefix \"0x\" or \"$\" means hex)|3"));
  f.prompts.texts = {QStringLiteral("abc")};
  f.window.GotoClick();
  // A number that parses but lies behind the 111 bytes gets the same error as text that is no
  // number, and the caret stays.
  f.prompts.texts = {QStringLiteral("100000")};
  f.window.GotoClick();
  EXPECT_EQ(f.boxes.errors, (QStringList{QStringLiteral("Invalid position"), QStringLiteral("Invalid position")}));
  EXPECT_EQ(doc.Caret(), 16);

  f.prompts.texts = {QStringLiteral("50")};
  f.window.JumpAmountClick();
  EXPECT_EQ(f.window.JumpAmount(), 50);
  f.prompts.texts = {QStringLiteral("lots")};
  f.window.JumpAmountClick();
  EXPECT_EQ(f.window.JumpAmount(), 50);
  EXPECT_EQ(f.window.Item(QStringLiteral("Edit/Jump/Amount"))->text(), QStringLiteral("Amount : 50"));
  f.window.JumpClick(true);
  EXPECT_EQ(doc.Caret(), 66);
  // Unlike Goto, a jump past the start is not refused but stops there: 66 goes to 16, and 16 less
  // 50 ends at 0.
  f.window.JumpClick(false);
  f.window.JumpClick(false);
  EXPECT_EQ(doc.Caret(), 0);

  // Find from the caret, Find Next on from the hit, then no more hits.
  f.prompts.texts = {QStringLiteral("Tab")};
  f.window.FindClick();
  EXPECT_EQ(doc.SelStart(), 5);
  EXPECT_EQ(doc.SelLength(), 2);
  f.window.FindNextClick();
  EXPECT_EQ(doc.SelStart(), 8);
  f.window.FindNextClick();
  EXPECT_EQ(f.boxes.messages, QStringList{QStringLiteral("Data not found.")});
  // A small t keeps the case, so ab at 5 is passed over. The caret goes back to 0 first because
  // the search starts from it.
  f.prompts.texts = {QStringLiteral("tAB")};
  doc.SetCaret(0);
  f.window.FindClick();
  EXPECT_EQ(doc.SelStart(), 8);
  f.prompts.texts = {QStringLiteral("41 42")};
  doc.SetCaret(0);
  f.window.FindClick();
  EXPECT_EQ(doc.SelStart(), 8);
  EXPECT_EQ(f.window.SearchBytes(), "AB");

  // Convert Selection converts the selected bytes only.
  doc.Select(8, 9);
  f.window.ConvertClick();
  EXPECT_EQ(f.prompts.asked.last(), QStringLiteral("Convert Selection"));
  // The slice takes one byte more on each side: both x bytes stay 78, while A and B become C1 and
  // C2.
  EXPECT_EQ(doc.Data().mid(7, 4).toHex(), QByteArray("78c1c278"));
}

TEST(HexPrinting, PagesFollowTheDataAndEndWhenItIsDone) {
  quilltest::App();
  quilltest::TempFolder dir;
  // The lines of one page, measured on a printer of the same settings.
  auto printer = [&](const QString& name) {
    // The line count measured below is valid for the later jobs only while they all share this
    // resolution, format and page size.
    auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    p->setOutputFormat(QPrinter::PdfFormat);
    p->setPageSize(QPageSize(QPageSize::A4));
    p->setOutputFileName(dir.path() + name);
    return p;
  };
  int lines = 0;
  {
    auto p = printer(QStringLiteral("measure.pdf"));
    QPainter painter(p.get());
    // A margin of a twentieth on each side. It has to agree with the area the print job uses, or
    // the measured line count and the page counts built on it would be off.
    const int w = p->width(), h = p->height();
    const QByteArray none;
    lines = quill::THexPrinter(none, {}).LinesPerPage(painter, QRect(w / 20, h / 20, w - 2 * (w / 20), h - 2 * (h / 20)));
  }
  ASSERT_GT(lines, 10);
  const struct {
    // A line holds 16 bytes. With 60 lines to a page, 960 bytes would fill one page exactly, 961
    // need a second and 1925 a third, so the rows test both sides of a page break.
    qint64 size;
    int pages;
  } table[] = {{1, 1}, {lines * 16LL, 1}, {lines * 16LL + 1, 2}, {lines * 16LL * 2 + 5, 3}};
  int n = 0;
  for (const auto& t : table) {
    const QString name = QStringLiteral("p%1.pdf").arg(n++);
    auto p = printer(name);
    const QByteArray data(t.size, 'q');
    EXPECT_EQ(quill::PrintHexData(*p, data, {}, QStringLiteral("file.bin")), t.pages) << t.size;
    // The printer must be destroyed before the file is read, so that the PDF is complete on disk.
    p.reset();
    EXPECT_EQ(PdfPages(dir.path() + name), t.pages) << t.size;
  }
  // A page too small for one line prints nothing and ends the job instead of looping.
  {
    auto p = printer(QStringLiteral("tiny.pdf"));
    p->setPageSize(QPageSize(QSizeF(20, 8), QPageSize::Millimeter));
    EXPECT_EQ(quill::PrintHexData(*p, QByteArray(5000, 'q'), {}, QStringLiteral("file.bin")), 0);
  }

  // The window's Print goes through the same job, with the print layout chosen.
  Fixture f;
  f.window.Document().ReplaceData(QByteArray(lines * 16 + 3, 'w'));
  f.window.Editor->DocumentChanged();
  f.window.Item(QStringLiteral("File/Print layout/Octal"))->trigger();
  EXPECT_EQ(f.window.PrintLayout(), quill::TOffsetDisplay::Octal);
  f.prompts.pdf = dir.path() + QStringLiteral("window.pdf");
  // The same page size as in the measurement, so lines * 16 + 3 bytes again need a second page.
  f.window.Printer().setPageSize(QPageSize(QPageSize::A4));
  f.window.PrintClick();
  EXPECT_EQ(PdfPages(f.prompts.pdf), 2);
}

}  // namespace
