// Exported entry text: the footer block, CR LF and Windows-1252 bytes, the proposed file names
// of every collection, the save command with its dialog answered by the test, and printing to
// a PDF file.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QtEndian>
#include <QStandardPaths>
#include <optional>
#include <ostream>

#include "app/support/AppTestSupport.h"
#include "app/support/Recorders.h"
#include "app/export/TextExport.h"
#include "app/export/TextPrinter.h"

// Readable failure messages for Qt text.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
void PrintTo(const QByteArray& bytes, std::ostream* os) { *os << '"' << bytes.toStdString() << '"'; }

namespace {

const QString kHome = QStringLiteral("https://home.quillrun.example/");

QByteArray FooterBytes() {
  return QByteArray(" \r\n__________________________________\r\n \r\nTaken from Quillrun 2007\r\n") +
         kHome.toLatin1() + "\r\n__________________________________\r\n";
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(TextExportTest, BodyThenFooterInWindows1252WithCrLf) {
  const struct {
    const char16_t* body;
    QByteArray bytes;  // before the footer
  } cases[] = {
      {u"Gr\u00FC\u00DFe \u20AC5\r\nline two", QByteArray("Gr\xFC\xDF" "e \x80" "5\r\nline two\r\n")},
      {u"a\nb", "a\r\nb\r\n"},
      {u"a\rb\r\n", "a\r\nb\r\n"},
      {u"a\n\nb\n", "a\r\n\r\nb\r\n"},
      {u"", ""},
      {u"\u4E2D", "\x1A\r\n"},  // not in Windows-1252: the substitute byte
  };
  for (const auto& c : cases) {
    const QString body = QString::fromUtf16(c.body);
    EXPECT_EQ(quill::ExportBytes(body, kHome), c.bytes + FooterBytes()) << body.toStdString();
  }
  // The footer's six lines, the fourth naming the source.
  const QStringList footer = quill::ExportFooterLines(kHome);
  ASSERT_EQ(footer.size(), 6);
  EXPECT_EQ(footer[1].size(), 34);
  EXPECT_EQ(footer[3], "Taken from Quillrun 2007");
  EXPECT_EQ(footer[4], kHome);
  EXPECT_EQ(quill::ExportText(u"x\r\ny"_qs, kHome),
            "x\ny\n \n__________________________________\n \nTaken from Quillrun 2007\n" + kHome +
                "\n__________________________________");
}

TEST(TextExportTest, ProposedNamesForEveryCollectionNeverNameAFolder) {
  const struct {
    int collection;
    const char16_t* title;
    const char16_t* system;
    const char16_t* name;
  } cases[] = {
      // PC cheats and walkthroughs: the cleaned title and the suffix.
      {1, u"Age of Empires: The Age-of Kings", u"", u"AgeofEmpiresTheAgeofKings-pccheat"},
      {2, u"Tom's (Big) Walk! [v1.0]", u"", u"TomsBigWalkv10-walkthr"},
      {1, u"M\u00FCller \u00C4pfel \u00DF\u00D6", u"", u"Mller\u00C4pfel\u00D6-pccheat"},  // upper-case umlauts stay
      {1, u".' []-&+\u00B0()`\u00B4!:/_*,;?%\u00FC\u00F6\u00E4\u00DF#@~|><\"\u00A7$\\", u"", u"-pccheat"},
      {2, u"", u"", u"-walkthr"},
      {1, u"Doom\u0001\u007F\t2", u"", u"Doom2-pccheat"},  // control characters
      // Console and own base: title, "-", system; blanks stay.
      {6, u"Halo 3", u"XBox 360", u"Halo 3-XBox 360"},
      {9, u"My Cheat", u"Playstation 2", u"My Cheat-Playstation 2"},
      {6, u"../../etc/passwd", u"Wii", u"etcpasswd-Wii"},
      {9, u"Tab\tName\n", u"Own/../Sys", u"TabName-OwnSys"},
      // Search results: the title as it is, but never a path.
      {3, u"Heroes 3.5 [v1.2]", u"", u"Heroes 3.5 [v1.2]"},
      {3, u"C:\\Games/..\\x", u"", u"C:Gamesx"},
      {3, u"...", u"", u""},
      {3, u"a....b", u"", u"ab"},
  };
  for (const auto& c : cases) {
    const QString title = QString::fromUtf16(c.title);
    const QString name = quill::ProposedFileName(c.collection, title, QString::fromUtf16(c.system));
    EXPECT_EQ(name, QString::fromUtf16(c.name)) << c.collection << " " << title.toStdString();
    EXPECT_FALSE(name.contains(u'/') || name.contains(u'\\') || name.contains(QLatin1String("..")));
  }
}

TEST(TextExportTest, SaveWritesReplacesOrWritesNothing) {
  quilltest::App();
  quilltest::TempFolder folder;
  quilltest::MessageRecorder boxes;
  const QString path = folder.path() + "entry.txt";
  {
    // An older, longer file is replaced whole.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(4000, 'x'));
  }
  {
    quilltest::SaveRecorder dialog(path);
    EXPECT_EQ(quill::SaveEntryText(nullptr, "Doom-pccheat", u"IDDQD\nIDKFA"_qs, kHome), quill::TSaveResult::Saved);
    EXPECT_EQ(dialog.proposed, QStringList{"Doom-pccheat"});
    EXPECT_EQ(ReadAll(path), "IDDQD\r\nIDKFA\r\n" + FooterBytes());
  }
  {
    // Cancelled: nothing is written.
    const QString other = folder.path() + "other.txt";
    quilltest::SaveRecorder dialog{QString()};
    EXPECT_EQ(quill::SaveEntryText(nullptr, "x", "text", kHome), quill::TSaveResult::Cancelled);
    EXPECT_FALSE(QFileInfo::exists(other));
    EXPECT_EQ(ReadAll(path), "IDDQD\r\nIDKFA\r\n" + FooterBytes());
  }
  EXPECT_TRUE(boxes.errors.isEmpty());
  {
    // A file that cannot be written is an error, not a success.
    quilltest::SaveRecorder dialog(folder.path() + "missing/folder/entry.txt");
    EXPECT_EQ(quill::SaveEntryText(nullptr, "x", "text", kHome), quill::TSaveResult::Failed);
    ASSERT_EQ(boxes.errors.size(), 1);
    EXPECT_TRUE(boxes.errors[0].contains("missing/folder/entry.txt"));
  }
}

// The text of a PDF file as pdftotext reads it, or nothing when pdftotext is not installed.
std::optional<QString> PdfToText(const QString& pdf) {
  const QString tool = QStandardPaths::findExecutable("pdftotext");
  if (tool.isEmpty()) return std::nullopt;
  QProcess process;
  process.start(tool, {"-layout", pdf, "-"});
  if (!process.waitForFinished(30000) || process.exitCode() != 0) return QString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

// Without pdftotext: the glyphs drawn in a PDF as Qt writes it, that is every "<code> Tj" of
// the inflated page streams mapped through the fonts' ToUnicode tables, with all white space
// left out (blanks are moves, not glyphs).
QString DrawnPdfGlyphs(const QByteArray& pdf) {
  QHash<uint, QChar> toUnicode;
  QString drawn;
  const QRegularExpression range(R"(<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>\s*(\[[^\]]*\]|<[0-9A-Fa-f]+>))");
  const QRegularExpression hex(R"(<([0-9A-Fa-f]+)>)");
  const QRegularExpression glyph(R"(<([0-9A-Fa-f]{4})>\s*Tj)");
  QByteArrayList contents;
  for (qsizetype at = 0; (at = pdf.indexOf("stream", at)) >= 0;) {
    qsizetype start = at + 6;
    if (pdf.mid(start, 2) == "\r\n") start += 2;
    else if (pdf.mid(start, 1) == "\n") start += 1;
    const qsizetype end = pdf.indexOf("endstream", start);
    if (end < 0) break;
    QByteArray data = pdf.mid(start, end - start);
    QByteArray sized(4, '\0');
    qToBigEndian<quint32>(quint32(data.size() * 8 + 1024), sized.data());
    const QByteArray inflated = data.startsWith('\x78') ? qUncompress(sized + data) : QByteArray();
    const QString stream = QString::fromLatin1(inflated.isEmpty() ? data : inflated);
    if (stream.contains("beginbfrange") || stream.contains("beginbfchar")) {
      for (const QRegularExpressionMatch& m : range.globalMatch(stream)) {
        const uint first = m.captured(1).toUInt(nullptr, 16), last = m.captured(2).toUInt(nullptr, 16);
        QList<uint> targets;
        for (const QRegularExpressionMatch& t : hex.globalMatch(m.captured(3))) targets << t.captured(1).toUInt(nullptr, 16);
        for (uint code = first; code <= last && !targets.isEmpty(); ++code) {
          const uint k = code - first;
          toUnicode[code] = QChar(targets.size() == 1 ? targets[0] + k : (k < uint(targets.size()) ? targets[k] : 0));
        }
      }
    } else if (stream.contains("Tj")) {
      contents << inflated;
    }
    at = end + 9;
  }
  for (const QByteArray& content : contents)
    for (const QRegularExpressionMatch& m : glyph.globalMatch(QString::fromLatin1(content))) {
      const QChar c = toUnicode.value(m.captured(1).toUInt(nullptr, 16));
      if (!c.isNull() && !c.isSpace()) drawn += c;
    }
  return drawn;
}

TEST(TextPrinterTest, PrintsBodyAndFooterOverSeveralPagesToPdf) {
  quilltest::App();
  quilltest::TempFolder folder;
  const QString pdf = folder.path() + "printed.pdf";
  QStringList body;
  for (int i = 1; i <= 150; ++i) body << QStringLiteral("Line %1 of the cheat text").arg(i);
  body[0] = QStringLiteral("F\u00FCr Gr\u00F6\u00DFe: God mode");
  {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(quill::PrintPlainText(printer, quill::ExportText(body.join("\r\n"), kHome)));
  }
  const QByteArray bytes = ReadAll(pdf);
  ASSERT_TRUE(bytes.startsWith("%PDF"));
  // 150 lines and the footer need more than one page.
  EXPECT_GE(QString::fromLatin1(bytes).count(QRegularExpression(R"(/Type\s*/Page[^s])")), 2);
  // pdftotext keeps the blanks; the fallback reading has none, so neither have the expectations.
  const std::optional<QString> extracted = PdfToText(pdf);
  const QString text = extracted ? *extracted : DrawnPdfGlyphs(bytes);
  const auto expected = [&](QString s) { return extracted ? s : s.remove(QRegularExpression(R"(\s)")); };
  const qsizetype lastLine = text.indexOf(expected("Line 150 of the cheat text"));
  const qsizetype source = text.indexOf(expected("Taken from Quillrun 2007"));
  EXPECT_GE(lastLine, 0) << "no line may be lost at a page's end";
  EXPECT_GT(source, lastLine) << "the footer follows the body";
  EXPECT_TRUE(text.contains(expected(kHome)));
  EXPECT_TRUE(text.contains(expected(QStringLiteral("F\u00FCr Gr\u00F6\u00DFe: God mode"))));
}

}  // namespace
