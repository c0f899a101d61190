// The hex editor's document without widgets: the find answer, hex text out and in, positions,
// edits with their undo, nibbles, fixed size and read-only, the character tables both ways, and
// a 100 KB file edited and saved, compared byte for byte.
#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "app/tools/hexedit/CharTables.h"
#include "app/tools/hexedit/HexDocument.h"

namespace {

using quill::TCharTable;
using quill::THexDocument;

QByteArray B(std::initializer_list<int> bytes) {
  QByteArray out;
  for (int b : bytes) out.append(char(b));
  return out;
}

THexDocument With(const QByteArray& bytes) {
  THexDocument d;
  d.ReplaceData(bytes);
  return d;
}

TEST(HexDocument, FindAnswers) {
  const struct {
    const char* answer;
    QByteArray bytes;
    bool text, ignoreCase;
  } table[] = {
      {"41 42", "AB", false, false},
      {"abc", B({0x0A, 0xBC}), false, false},
      {"ABC", B({0x0A, 0xBC}), false, false},
      {"0x41", B({0x00, 0x41}), false, false},  // the x is no digit: 0, 4, 1 with a 0 in front
      {"tAb", "Ab", true, false},
      {"TAb", "Ab", true, true},
      {"t", "", true, false},
      {"xyz", "", false, false},
      {"", "", false, false},
  };
  for (const auto& t : table) {
    const quill::TFindRequest r = quill::ParseFindAnswer(QString::fromLatin1(t.answer));
    EXPECT_EQ(r.bytes, t.bytes) << t.answer;
    EXPECT_EQ(r.text, t.text) << t.answer;
    EXPECT_EQ(r.ignoreCase, t.ignoreCase) << t.answer;
  }
  // A hex search for 4, 1, blank, 4, 2 finds the text AB; case is kept unless ignored.
  const THexDocument d = With("xxabxABx");
  EXPECT_EQ(d.Find(quill::ParseFindAnswer("41 42").bytes, 0, d.Size(), false), 5);
  EXPECT_EQ(d.Find("AB", 0, d.Size(), true), 2);
  EXPECT_EQ(d.Find("AB", 3, d.Size(), true), 5);
  EXPECT_EQ(d.Find("AB", 6, d.Size(), true), -1);
  EXPECT_EQ(d.Find("ABx", 0, 7, false), -1);  // the hit must end before `to`
  EXPECT_EQ(d.Find("\xC4", 0, d.Size(), true), -1);
  EXPECT_EQ(With("x\xE4y").Find("\xC4", 0, 3, true), 1);  // ANSI letters fold too
}

TEST(HexDocument, HexTextOutAndIn) {
  EXPECT_EQ(quill::HexText(B({0, 255, 16})), QStringLiteral("00FF10"));
  EXPECT_EQ(quill::BytesOfHexDigits(u"0 0-f f 1"), B({0, 255}));
  EXPECT_EQ(quill::BytesOfHexDigits(u"Ab\ncD"), B({0xAB, 0xCD}));
  EXPECT_EQ(quill::BytesOfHexDigits(u"zz"), QByteArray());
  // What is copied comes back the same.
  QByteArray all;
  for (int i = 0; i < 256; ++i) all.append(char(i));
  EXPECT_EQ(quill::BytesOfHexDigits(quill::HexText(all)), all);
}

TEST(HexDocument, GotoPositions) {
  const struct {
    const char* text;
    std::optional<qint64> pos;
  } table[] = {{"0x10", 16}, {"0X1f", 31}, {"$10", 16}, {"42", 42}, {" 7 ", 7}, {"abc", std::nullopt},
               {"0x", std::nullopt}, {"0xZZ", std::nullopt}, {"", std::nullopt}, {"-5", std::nullopt}, {"1e3", std::nullopt}};
  for (const auto& t : table) EXPECT_EQ(quill::ParseGotoPosition(QString::fromLatin1(t.text)), t.pos) << t.text;
  THexDocument d = With(QByteArray(20, 'x'));
  EXPECT_TRUE(d.Goto(16));
  EXPECT_EQ(d.Caret(), 16);
  EXPECT_TRUE(d.Goto(-6, true));
  EXPECT_EQ(d.Caret(), 10);
  EXPECT_TRUE(d.Goto(20));  // behind the last byte, where typing appends
  EXPECT_FALSE(d.Goto(21));
  EXPECT_FALSE(d.Goto(-21, true));
  EXPECT_EQ(d.Caret(), 20);
}

TEST(HexDocument, EditsUndoStepByStep) {
  THexDocument d = With("abcdef");
  const QByteArray original = d.Data();
  std::vector<QByteArray> states{original};

  d.SetCaret(2);
  ASSERT_TRUE(d.WriteAtCaret("XY"));  // insert
  states.push_back(d.Data());
  EXPECT_EQ(d.Data(), "abXYcdef");
  EXPECT_EQ(d.UndoDescription(), QStringLiteral("Insert"));
  EXPECT_EQ(d.Caret(), 4);
  d.SetInsertMode(false);
  ASSERT_TRUE(d.WriteAtCaret("1234567"));  // overwrite past the end grows the data
  states.push_back(d.Data());
  EXPECT_EQ(d.Data(), "abXY1234567");
  EXPECT_EQ(d.UndoDescription(), QStringLiteral("Overwrite"));
  d.Select(1, 3);
  EXPECT_EQ(d.SelectedBytes(), "bXY");
  ASSERT_TRUE(d.DeleteSelection());
  states.push_back(d.Data());
  EXPECT_EQ(d.Data(), "a1234567");
  EXPECT_TRUE(d.IsChanged(1));
  EXPECT_FALSE(d.IsChanged(0));
  d.SetCaret(0);
  ASSERT_TRUE(d.TypeNibble(0xF));
  ASSERT_TRUE(d.TypeNibble(0x0));
  EXPECT_EQ(d.Data().left(2), B({0xF0, '1'}));
  states.push_back(d.Data());  // (two steps for the two halves)

  // Undo walks back through every state; the caret goes back to where the step began.
  ASSERT_TRUE(d.Undo());
  EXPECT_EQ(d.Data(), QByteArray("\xF1" "1234567"));
  ASSERT_TRUE(d.Undo());
  for (int i = int(states.size()) - 2; i >= 0; --i) {
    EXPECT_EQ(d.Data(), states[size_t(i)]) << i;
    if (i > 0) ASSERT_TRUE(d.Undo());
  }
  EXPECT_FALSE(d.CanUndo());
  EXPECT_EQ(d.Data(), original);
  EXPECT_FALSE(d.IsChanged(2));
}

TEST(HexDocument, ModifiedFollowsTheSavedState) {
  QTemporaryDir dir;
  const QString file = dir.filePath("data.bin");
  THexDocument d = With("hello");
  EXPECT_TRUE(d.Modified());  // new bytes are on no disk yet
  ASSERT_TRUE(d.Save(file));
  EXPECT_FALSE(d.Modified());
  EXPECT_TRUE(d.HasFile());
  ASSERT_TRUE(d.WriteAtCaret("x"));
  EXPECT_TRUE(d.Modified());
  ASSERT_TRUE(d.Undo());
  EXPECT_FALSE(d.Modified());  // back at the saved bytes
  ASSERT_TRUE(d.Save(file));
  ASSERT_TRUE(d.Load(file, false));
  ASSERT_TRUE(d.WriteAtCaret("a"));
  ASSERT_TRUE(d.Save(file));
  ASSERT_TRUE(d.Undo());  // before the save: the file holds other bytes now
  EXPECT_TRUE(d.Modified());
  ASSERT_TRUE(d.WriteAtCaret("b"));
  EXPECT_TRUE(d.Modified());
  // A save that cannot be written keeps the document as it was.
  EXPECT_FALSE(d.Save(dir.filePath("missing/folder/x.bin")));
  EXPECT_TRUE(d.Modified());
  EXPECT_EQ(d.FileName(), file);
}

TEST(HexDocument, NibblesMoveTheRestByHalfAByte) {
  const struct {
    bool insert;
    qint64 pos;
    bool low;
    QByteArray before, after;
  } table[] = {
      {true, 1, false, B({0x12, 0x34}), B({0x12, 0x03, 0x40})},
      {true, 1, true, B({0x12, 0x34}), B({0x12, 0x30, 0x40})},
      {true, 0, false, B({0xAB}), B({0x0A, 0xB0})},
      {true, 2, false, B({0x12, 0x34}), B({0x12, 0x34, 0x00})},
      {false, 0, false, B({0x12, 0x34}), B({0x23, 0x40})},
      {false, 0, true, B({0x12, 0x34}), B({0x13, 0x40})},
      {false, 1, true, B({0x12, 0x34}), B({0x12, 0x30})},
  };
  for (const auto& t : table) {
    THexDocument d = With(t.before);
    ASSERT_TRUE(t.insert ? d.InsertNibble(t.pos, t.low) : d.DeleteNibble(t.pos, t.low));
    EXPECT_EQ(d.Data().toHex(), t.after.toHex());
    ASSERT_TRUE(d.Undo());
    EXPECT_EQ(d.Data(), t.before);
  }
  THexDocument d = With(B({1}));
  EXPECT_FALSE(d.DeleteNibble(1, false));
}

TEST(HexDocument, FixedSizeAndReadOnlyRefuseWhatWouldChangeThem) {
  THexDocument d = With("abcd");
  d.SetFixedSize(true);
  EXPECT_FALSE(d.InsertMode());  // insert is off while the size is fixed
  d.SetCaret(2);
  ASSERT_TRUE(d.WriteAtCaret("XYZ"));  // overwrites up to the end only
  EXPECT_EQ(d.Data(), "abXY");
  EXPECT_FALSE(d.WriteAtCaret("Q"));  // at the end
  EXPECT_FALSE(d.Append("Q"));
  d.Select(0, 1);
  EXPECT_FALSE(d.DeleteSelection());
  EXPECT_FALSE(d.Backspace());
  EXPECT_FALSE(d.InsertNibble(0, false));
  EXPECT_TRUE(d.DeleteNibble(0, false));  // keeps the size
  EXPECT_EQ(d.Size(), 4);
  d.SetFixedSize(false);

  d.SetReadOnly(true);
  const QByteArray before = d.Data();
  d.SetCaret(0);
  EXPECT_FALSE(d.WriteAtCaret("x"));
  EXPECT_FALSE(d.Append("x"));
  EXPECT_FALSE(d.TypeNibble(1));
  EXPECT_FALSE(d.Convert(0, 3, TCharTable::Ansi, TCharTable::Ebcdic));
  EXPECT_FALSE(d.Undo());
  EXPECT_EQ(d.Data(), before);
}

TEST(HexDocument, ConversionsBothWays) {
  const struct {
    TCharTable table;
    QByteArray ansi, other;
  } table[] = {
      {TCharTable::Oem850, "\xE9\xE4\xDF", B({0x82, 0x84, 0xE1})},
      {TCharTable::Mac, "\xE9\xE4\xDF", B({0x8E, 0x8A, 0xA7})},
      {TCharTable::Ebcdic, "Az09 ", B({0xC1, 0xA9, 0xF0, 0xF9, 0x40})},
      {TCharTable::Ascii7, "Az09 ", "Az09 "},
  };
  for (const auto& t : table) {
    EXPECT_EQ(quill::ConvertBytes(t.ansi, TCharTable::Ansi, t.table).toHex(), t.other.toHex()) << int(t.table);
    EXPECT_EQ(quill::ConvertBytes(t.other, t.table, TCharTable::Ansi).toHex(), t.ansi.toHex()) << int(t.table);
  }
  // Printable ASCII survives a round trip through every table.
  QByteArray printable;
  for (int c = 0x20; c < 0x7F; ++c) printable.append(char(c));
  for (TCharTable t : {TCharTable::Oem850, TCharTable::Ascii7, TCharTable::Mac, TCharTable::Ebcdic})
    EXPECT_EQ(quill::ConvertBytes(quill::ConvertBytes(printable, TCharTable::Ansi, t), t, TCharTable::Ansi), printable);
  // The 7-bit table has no accents: the base letter stands in.
  EXPECT_EQ(quill::ConvertBytes("\xE9\xC4", TCharTable::Ansi, TCharTable::Ascii7), "eA");

  // A document converts the given range only, as one step.
  THexDocument d = With("\xE9-\xE9");
  ASSERT_TRUE(d.Convert(2, 2, TCharTable::Ansi, TCharTable::Oem850));
  EXPECT_EQ(d.Data(), "\xE9-\x82");
  EXPECT_EQ(d.UndoDescription(), QStringLiteral("Convert"));
  EXPECT_FALSE(d.Convert(2, 3, TCharTable::Ansi, TCharTable::Oem850));
}

TEST(HexDocument, AHundredKilobyteFileEditedAndSavedByteForByte) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.bin"), out = dir.filePath("out.bin");
  QByteArray expected(100 * 1024, Qt::Uninitialized);
  QRandomGenerator random(2007);
  for (char& c : expected) c = char(random.bounded(256));
  {
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(expected), expected.size());
  }
  THexDocument d;
  ASSERT_TRUE(d.Load(in, false));
  EXPECT_FALSE(d.Modified());
  ASSERT_EQ(d.Data(), expected);

  // The same edits on the document and on a plain copy.
  d.SetInsertMode(false);
  for (qint64 pos : {0LL, 4095LL, 65536LL, 102399LL}) {
    d.SetCaret(pos);
    ASSERT_TRUE(d.WriteAtCaret("\x01\x02"));
    expected.replace(pos, std::min<qint64>(2, expected.size() - pos), "\x01\x02");
  }
  d.SetInsertMode(true);
  d.SetCaret(50000);
  ASSERT_TRUE(d.WriteAtCaret(QByteArray(300, '\xAA')));
  expected.insert(50000, QByteArray(300, '\xAA'));
  d.Select(70000, 70999);
  ASSERT_TRUE(d.DeleteSelection());
  expected.remove(70000, 1000);
  d.SetCaret(123);
  ASSERT_TRUE(d.TypeNibble(0xC));
  ASSERT_TRUE(d.TypeNibble(0xD));
  expected.insert(123, '\xCD');
  d.SetInsertMode(false);
  d.SetCaret(124);
  ASSERT_TRUE(d.TypeNibble(0x7));  // overwrites the high half only
  expected[124] = char((0x7 << 4) | (static_cast<unsigned char>(expected[124]) & 0x0F));
  ASSERT_TRUE(d.Append("end"));
  expected.append("end");
  ASSERT_TRUE(d.Convert(10, 19, TCharTable::Ansi, TCharTable::Ansi));  // same table: unchanged
  ASSERT_EQ(d.Data(), expected);

  ASSERT_TRUE(d.Save(out));
  QFile f(out);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray written = f.readAll();
  ASSERT_EQ(written.size(), expected.size());
  EXPECT_TRUE(written == expected);
  // The file read is untouched.
  QFile original(in);
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  EXPECT_EQ(original.size(), 100 * 1024);
}

}  // namespace
