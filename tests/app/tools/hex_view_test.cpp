// The hex view's layout and keys: lines of fixed and of varying lengths hold every position once,
// offsets in the three formats, the character column's masking, and typing digits and text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QRandomGenerator>

#include "app/support/AppTestSupport.h"
#include "app/tools/hexedit/HexView.h"

namespace {

using quill::THexView;

// sendEvent delivers the key before it returns, so the caller can check the result at once, and
// the event may live on the stack.
void Press(QWidget* w, int key, const QString& text = {}, Qt::KeyboardModifiers m = Qt::NoModifier) {
  QKeyEvent e(QEvent::KeyPress, key, m, text);
  QApplication::sendEvent(w, &e);
}

TEST(HexView, LinesHoldEveryPositionOnceWithFixedAndVaryingLengths) {
  quilltest::App();
  THexView view;
  view.Document().ReplaceData(QByteArray(40000, 'x'));
  auto check = [&] {
    // The end is included, because the position behind the last byte is a caret position too and
    // must belong to a line.
    for (qint64 pos = 0; pos <= view.Document().Size(); ++pos) {
      const qint64 line = view.LineOf(pos);
      // Together the two checks say that the line starts at or before the position and the next
      // line starts after it, so exactly one line holds it.
      ASSERT_LE(view.LineStart(line), pos) << pos;
      ASSERT_GT(view.LineStart(line + 1), pos) << pos;
    }
  };
  view.SetBytesPerLine(32);
  check();
  EXPECT_EQ(view.LineOf(64), 2);
  // At most 1001 * 32 = 32032 bytes are covered by these lengths, so with 40000 bytes the check
  // reaches lines beyond the list.
  std::vector<int> lengths(1001);
  QRandomGenerator random(3);
  // The 1 keeps every length in 1 to 32; a line of length 0 would hold no position.
  for (int& l : lengths) l = 1 + int(random.bounded(32));
  view.SetLineLengths(lengths);
  EXPECT_TRUE(view.VariableLineLengths());
  EXPECT_EQ(view.LineStart(1), lengths[0]);
  check();  // past the 1001 lengths the lines are full again
  view.SetLineLengths({});
  EXPECT_EQ(view.LineOf(64), 2);
}

TEST(HexView, OffsetsAndCharacters) {
  quilltest::App();
  EXPECT_EQ(THexView::OffsetText(255, quill::TOffsetDisplay::Hex), QStringLiteral("000000FF"));
  // The padding differs by format: 8 hex, 10 decimal and 11 octal digits, each enough for a 32-bit
  // offset.
  EXPECT_EQ(THexView::OffsetText(255, quill::TOffsetDisplay::Dec), QStringLiteral("0000000255"));
  EXPECT_EQ(THexView::OffsetText(8, quill::TOffsetDisplay::Octal), QStringLiteral("00000000010"));
  EXPECT_EQ(THexView::OffsetText(8, quill::TOffsetDisplay::None), QString());
  THexView view;
  EXPECT_EQ(view.CharText(0x09), QStringLiteral("."));
  EXPECT_EQ(view.CharText(0xE9), QStringLiteral("\u00E9"));
  view.SetTranslation(quill::TCharTable::Ebcdic);
  EXPECT_EQ(view.CharText(0xC1), QStringLiteral("A"));
  view.SetMaskWhitespaces(false);
  EXPECT_EQ(view.CharText(0x05), QStringLiteral(" "));
}

TEST(HexView, TypingDigitsAndTextInsertOrOverwrite) {
  quilltest::App();
  THexView view;
  view.Document().ReplaceData("ab");
  int states = 0;
  QObject::connect(&view, &THexView::StateChanged, [&] { ++states; });
  Press(&view, Qt::Key_4, QStringLiteral("4"));
  // The first digit inserted 40, and this one fills its low half to 41, the letter A.
  Press(&view, Qt::Key_1, QStringLiteral("1"));
  EXPECT_EQ(view.Document().Data(), "Aab");  // inserted
  Press(&view, Qt::Key_Insert);
  Press(&view, Qt::Key_F, QStringLiteral("f"));
  EXPECT_EQ(view.Document().Data().toHex(), QByteArray("41f162"));  // the high half of the a overwritten
  Press(&view, Qt::Key_Tab);
  EXPECT_TRUE(view.CaretInCharColumn());
  // The caret is still on the half-typed byte F1, and in the character column one key replaces the
  // whole byte.
  Press(&view, Qt::Key_Z, QStringLiteral("Z"));
  EXPECT_EQ(view.Document().Data().toHex(), QByteArray("415a62"));
  Press(&view, Qt::Key_End, {}, Qt::ControlModifier);
  EXPECT_EQ(view.Document().Caret(), 3);
  Press(&view, Qt::Key_Home, {}, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(view.Document().SelLength(), 3);
  Press(&view, Qt::Key_Delete);
  EXPECT_EQ(view.Document().Size(), 0);
  // A lower bound only, so the test does not depend on how many signals each of the nine keys
  // sends.
  EXPECT_GT(states, 5);
  // Fixed size: no insert mode, nothing deleted.
  view.Document().ReplaceData("abc");
  view.SetFixedFileSize(true);
  Press(&view, Qt::Key_Insert);
  EXPECT_FALSE(view.Document().InsertMode());
  Press(&view, Qt::Key_Delete);
  Press(&view, Qt::Key_A, QStringLiteral("a"), Qt::ControlModifier);
  EXPECT_EQ(view.Document().Data(), "abc");
}

}  // namespace
