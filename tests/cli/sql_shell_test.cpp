// quillrun-sql: the row format, the statement scanner and line editor, and the program itself
// run on folder, container and memory databases.
#include <gtest/gtest.h>

#include <random>
#include <stdlib.h>
#include <sys/wait.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/sql/LineEditor.h"
#include "cli/sql/SqlOutput.h"
#include "cli/sql/SqlShell.h"
#include "engine/EasyDatabase.h"
#include "engine/ZovuDevir.h"

namespace {

using sqlshell::FormatValue;

TEST(SqlOutputTest, FormatsEachKindOfValue) {
  // A date is a whole number of days and a time of day is a fraction added to it. Below zero the
  // fraction still counts forward from midnight: -1.25 in the table is day -1, 1899-12-29, plus a
  // quarter of a day, hence 06:00:00.
  const double day = EncodeDate(2007, 3, 9);
  const double afternoon = day + EncodeTime(14, 5, 7);
  struct Case {
    TFieldType type;
    TVariant value;
    // Written as a C++ literal, so each backslash of the output is doubled here: "a\\tb" stands
    // for the four characters a, backslash, t, b.
    std::string expected;
  } cases[] = {
      {ftString, TVariant::Null(), "\\N"},
      {ftInteger, TVariant(), "\\N"},
      {ftString, TVariant("a\tb\nc\\d"), "a\\tb\\nc\\\\d"},
      // Long memos: escapes on either side of sixteen-byte runs, at the ends, and none at all.
      {ftMemo, TVariant("0123456789abcde\t0123456789abcdef\n\\"), "0123456789abcde\\t0123456789abcdef\\n\\\\"},
      {ftMemo, TVariant("\n" + std::string(40, 'x') + "\t"), "\\n" + std::string(40, 'x') + "\\t"},
      {ftMemo, TVariant(std::string(33, '\xe9')), std::string(33, '\xe9')},
      {ftMemo, TVariant("\\N"), "\\\\N"},  // a text that reads "\N" is not NULL
      {ftString, TVariant("caf\xe9"), "caf\xe9"},
      {ftDate, TVariant::Date(day), "2007-03-09"},
      {ftDateTime, TVariant::Date(afternoon), "2007-03-09 14:05:07"},
      {ftDateTime, TVariant::Date(day), "2007-03-09 00:00:00"},
      // Half a millisecond before midnight rounds into the next day, not to "24:00:00".
      {ftDateTime, TVariant::Date(day + 1 - 0.0004 / 86400), "2007-03-10 00:00:00"},
      {ftDateTime, TVariant::Date(-1.25), "1899-12-29 06:00:00"},
      {ftTime, TVariant::Date(EncodeTime(8, 30, 0)), "08:30:00"},
      {ftFloat, TVariant(0.1), "0.1"},
      {ftFloat, TVariant(1.0 / 3), "0.3333333333333333"},
      {ftFloat, TVariant(100.0), "100"},
      {ftFloat, TVariant(-2.5e-300), "-2.5e-300"},
      {ftCurrency, TVariant::Currency(12.34), "12.34"},
      {ftBoolean, TVariant(true), "TRUE"},
      {ftBoolean, TVariant(false), "FALSE"},
      {ftSmallint, TVariant(-32768), "-32768"},
      {ftLargeint, TVariant(int64_t{9007199254740993}), "9007199254740993"},
      {ftBytes, TVariant(std::string("\x00\x7f\xff", 3)), "007fff"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, FormatValue(c.type, c.value)) << c.expected;
  // Floats read back exactly.
  for (double d : {0.1, 1.0 / 3, 123456.789e10, std::nextafter(1.0, 2.0), 5e-324}) {
    // The text must be short as well as exact: 0.1 has to print as 0.1, yet strtod must give back
    // the identical double. The neighbour of 1.0 and the smallest subnormal, 5e-324, are the
    // values where dropped digits would show.
    const std::string text = FormatValue(ftFloat, TVariant(d));
    EXPECT_EQ(d, std::strtod(text.c_str(), nullptr)) << text;
  }
}

// Escaping runs sixteen bytes at a time: texts of every length up to a few blocks, with the
// escaped bytes at random places and densities, against a byte-by-byte reference.
TEST(SqlOutputTest, EscapesLikeTheByteByByteRule) {
  // The fixed seed gives the same texts on every run, so a failure can be repeated from the length
  // and density in its message.
  std::mt19937 rng(7);
  // The three bytes that need escaping must stay together at indexes 2 to 4, because the draw
  // below picks them with 2 + rng() % 3.
  const char alphabet[] = {'a', 'Z', '\t', '\n', '\\', '\xe9', ' ', '0'};
  // Lengths 0 to 79 cover the empty text, exact multiples of sixteen and every possible remainder
  // after one to four full blocks.
  for (size_t length = 0; length < 80; ++length)
    for (int density = 1; density <= 8; density *= 2) {
      std::string text, expected;
      for (size_t i = 0; i < length; ++i) {
        // With density 8 the test rng() % 8 < 8 always holds, so every byte is an escaped one.
        // With density 1 an eighth of the draws are forced and the rest still hit an escaped byte
        // 3 times in 8, which makes 29/64, or about 45 percent.
        const char c = rng() % 8 < unsigned(density) ? alphabet[2 + rng() % 3] : alphabet[rng() % 8];
        text += c;
        if (c == '\t') expected += "\\t";
        else if (c == '\n') expected += "\\n";
        else if (c == '\\') expected += "\\\\";
        else expected += c;
      }
      EXPECT_EQ(expected, sqlshell::EscapeField(text)) << "length " << length << " density " << density;
    }
}

TEST(SqlShellScannerTest, FindsTheEndOfAStatement) {
  struct Case {
    // One entry for each input line, without its newline. In "select 'two" followed by "lines;'"
    // the first line leaves the quote open, so the semicolon on the second is text and the
    // statement is not complete.
    std::vector<std::string> lines;
    bool complete;
  } cases[] = {
      {{"select * from t;"}, true},
      {{"select * from t"}, false},
      {{"select * from t;  -- a note"}, true},
      {{"select * from t; select"}, false},
      {{"select ';' from t"}, false},
      {{"select 'it''s;' from t;"}, true},
      {{"select \"a;b\" from t"}, false},
      {{"select [odd;name] from t"}, false},
      {{"select 1 /* ; */"}, false},
      {{"select 'two", "lines;'"}, false},
      {{"select 'two", "lines';"}, true},
      {{"select 1 /* a", "; */ from t;"}, true},
      {{"select 1 -- ;"}, false},
  };
  for (const Case& c : cases) {
    // Each case needs its own scanner, since an open quote or block comment carries over from one
    // Feed to the next.
    sqlshell::TStatementScanner s;
    for (const auto& l : c.lines) s.Feed(l);
    EXPECT_EQ(c.complete, s.Complete()) << c.lines.back();
  }
}

TEST(LineEditorTest, EditsAndWalksHistory) {
  // Oldest first: one Up recalls "select 2;", a second "select 1;", and a further Up stays there.
  const std::vector<std::string> history{"select 1;", "select 2;"};
  struct Case {
    // Each entry is one whole key, escape sequences included. In the second case abc loses its c
    // to backspace, Ctrl-A goes to the start for x, Ctrl-E to the end for y, which leaves "xaby"
    // with the cursor at 4.
    std::vector<std::string> keys;
    std::string line;
    // Counted from the start of the line, so 0 is before the first character; a recalled history
    // line puts it at the end, 9 for "select 2;".
    size_t cursor;
  } cases[] = {
      {{"a", "c", "\x1b[D", "b"}, "abc", 2},
      {{"a", "b", "c", "\x7f", "\x01", "x", "\x05", "y"}, "xaby", 4},
      {{"a", "b", "c", "\x1b[D", "\x0b"}, "ab", 2},
      {{"a", "b", "c", "\x1b[D", "\x15"}, "c", 0},
      {{"a", "b", "\x1b[H", "\x1b[3~"}, "b", 0},
      {{"\x1b[A"}, "select 2;", 9},
      {{"\x1b[A", "\x1b[A", "\x1b[A"}, "select 1;", 9},
      {{"d", "r", "\x1b[A", "\x1b[A", "\x1b[B", "\x1b[B"}, "dr", 2},  // the typed line comes back
      {{"\x1b[B", "q"}, "q", 1},
      {{"a", "\x1b[1;5C", "\x03"}, "", 0},  // unknown sequences ignored; Ctrl-C drops the line
  };
  for (const Case& c : cases) {
    sqlshell::TLineEditor editor(history);
    for (const auto& k : c.keys) editor.Key(k);
    EXPECT_EQ(c.line, editor.Line());
    EXPECT_EQ(c.cursor, editor.Cursor()) << c.line;
  }
  sqlshell::TLineEditor editor(history);
  EXPECT_EQ(sqlshell::TLineEditor::kEndOfInput, editor.Key("\x04"));
  EXPECT_EQ(sqlshell::TLineEditor::kContinue, editor.Key("x"));
  EXPECT_EQ(sqlshell::TLineEditor::kContinue, editor.Key("\x04"));  // on a non-empty line: delete
  EXPECT_EQ(sqlshell::TLineEditor::kAccept, editor.Key("\r"));
  // The Ctrl-D above had nothing to delete, as the cursor stood after the x, so Enter accepts the
  // line unchanged.
  EXPECT_EQ("x", editor.Line());
}

// The two literals are joined by the compiler, so QUILL_BINARY_DIR has to be defined as a quoted
// string.
const std::string kProgram = QUILL_BINARY_DIR "/bin/quillrun-sql";

// Fixture for running the real program. The temporary folder dir_ is both the folder database and
// the place for the files in, out and err, which every Run overwrites. Databases in it last across
// the runs of one test and are removed with the folder afterwards.
class SqlProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = ::testing::TempDir() + "sqlshXXXXXX";
    // mkdtemp replaces the six X characters inside templ itself, so the folder's real name can be
    // read from templ only after this call.
    ASSERT_NE(nullptr, mkdtemp(templ.data()));
    dir_ = templ;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // A folder database: "cheat" (identifier, title, system, flag, date, required rating) with
  // indexes, and an empty table "Alpha". One record is deleted, so identifiers have a gap.
  void MakeFolderDatabase() {
    TEasyDatabase db;
    db.SetDatabaseName(dir_);
    db.Open();
    {
      // The inner block makes sure both table objects are destroyed before db.Close() is called.
      TZovuDevir t;
      t.SetDatabaseName(dir_);
      t.SetTableName("cheat");
      // Declared first, yet the .filter test expects this column last in the output.
      t.FieldDefs().Add("id", ftAutoInc);
      t.FieldDefs().Add("Titel", ftString, 40);
      t.FieldDefs().Add("system", ftString, 20);
      t.FieldDefs().Add("Flag", ftBoolean);
      t.FieldDefs().Add("Datum", ftDate);
      // The last argument makes the field required, which .schema reports as a fifth column. Rows
      // inserted by the tests therefore give a Rating.
      t.FieldDefs().Add("Rating", ftFloat, 0, true);
      t.IndexDefs().Add("@titel", "Titel", ixUnique);
      t.IndexDefs().Add("@system", "system;Titel", ixCaseInsensitive);
      t.CreateTable();
      t.Open();
      struct Row {
        const char* title;
        const char* system;
        bool flag;
        int year;
        double rating;
      } rows[] = {{"Zork", "PC", false, 1980, 2.5},
                  {"Halo", "XBox 360", true, 2001, 0.1},
                  {"Sonic", "Sega", true, 1991, 3},
                  {"Columns\tII", "Sega", false, 1990, 1.0 / 3}};
      for (const Row& r : rows) {
        // The id is never set here. The tests count on the engine numbering the rows in this
        // order: Zork 1, Halo 2, Sonic 3, Columns 4.
        t.Append();
        t.FieldByName("Titel")->SetAsString(r.title);
        t.FieldByName("system")->SetAsString(r.system);
        t.FieldByName("Flag")->SetValue(TVariant(r.flag));
        t.FieldByName("Datum")->SetValue(TVariant::Date(EncodeDate(r.year, 6, 1)));
        t.FieldByName("Rating")->SetValue(TVariant(r.rating));
        t.Post();
      }
      // The loop body is the Next() call, and the loop stops on the Halo record or at the end. The
      // check that follows keeps Delete from running when Halo was not found.
      for (t.First(); !t.Eof() && t.FieldByName("Titel")->AsString() != "Halo";) t.Next();
      ASSERT_FALSE(t.Eof());
      t.Delete();
      t.Close();
      TZovuDevir a;
      a.SetDatabaseName(dir_);
      a.SetTableName("Alpha");
      a.FieldDefs().Add("Name", ftString, 10);
      a.CreateTable();
    }
    db.Close();
  }

  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The unnamed stream is destroyed at the end of the statement, so the text is written out and
  // the file closed before a program is started on it.
  void Spit(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  static std::string Q(const std::string& s) {
    std::string q = "'";
    // A single quote cannot appear inside a single-quoted shell word, so it closes the word, adds
    // an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  }

  // Runs the program with the (quoted) arguments, standard input from a file holding input, and
  // the environment password when given; out_ and err_ hold the output. Answers the exit status.
  int Run(const std::string& args, const std::string& input = {}, const char* envPassword = nullptr) {
    Spit(dir_ + "/in", input);
    // Without a password the variable is removed explicitly, so one set in the environment of the
    // test run cannot reach the program.
    std::string cmd = envPassword ? "QUILLRUN_DB_PASSWORD=" + Q(envPassword) + " " : "env -u QUILLRUN_DB_PASSWORD ";
    // env_ works after either prefix: as a further shell assignment, or as a NAME=VALUE argument
    // of env. It must end with a space. Standard input is always a file, empty by default, so the
    // program never waits for a terminal.
    cmd += env_ + Q(kProgram) + " " + args + " <" + Q(dir_ + "/in") + " >" + Q(dir_ + "/out") + " 2>" + Q(dir_ + "/err");
    const int status = std::system(cmd.c_str());
    out_ = Slurp(dir_ + "/out");
    err_ = Slurp(dir_ + "/err");
    // The value -1 stands for a shell that did not exit normally; no test expects it, so it always
    // shows as a failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // out_ and err_ hold the output of the latest Run alone, so they must be checked before the next
  // one.
  std::string dir_, out_, err_;
  std::string env_;  // NAME=VALUE settings put before the program
};

TEST_F(SqlProgramTest, DotCommandsOnAFolderDatabase) {
  MakeFolderDatabase();
  ASSERT_EQ(0, Run(Q(dir_) + " -c .tables")) << err_;
  EXPECT_EQ("Alpha\ncheat\n", out_);

  ASSERT_EQ(0, Run(Q(dir_) + " -c " + Q(".schema cheat"))) << err_;
  EXPECT_NE(std::string::npos, out_.find("field\tTitel\tString\t40\n")) << out_;
  EXPECT_NE(std::string::npos, out_.find("field\tsystem\tString\t20\n"));
  EXPECT_NE(std::string::npos, out_.find("field\tFlag\tBoolean\t0\n"));
  EXPECT_NE(std::string::npos, out_.find("field\tRating\tFloat\t0\trequired\n"));
  EXPECT_NE(std::string::npos, out_.find("index\t@titel\tTitel\tunique\n"));
  EXPECT_NE(std::string::npos, out_.find("index\t@system\tsystem;Titel\tcaseinsensitive\n"));

  // Identifier order, not the order of the title index or of the titles.
  ASSERT_EQ(0, Run(Q(dir_) + " -c " + Q(".filter cheat Rating < 3.5"))) << err_;
  // Halo's rating of 0.1 would pass the filter, so its absence, and the missing id 2, come from
  // the deletion. Title order would have put Columns first.
  EXPECT_EQ("Titel\tsystem\tFlag\tDatum\tRating\tid\n"
            "Zork\tPC\tFALSE\t1980-06-01\t2.5\t1\n"
            "Sonic\tSega\tTRUE\t1991-06-01\t3\t3\n"
            "Columns\\tII\tSega\tFALSE\t1990-06-01\t0.3333333333333333\t4\n",
            out_);
  ASSERT_EQ(0, Run(Q(dir_) + " -c " + Q(".filter cheat system = 'Sega' and Flag = False"))) << err_;
  EXPECT_EQ(std::string::npos, out_.find("Sonic"));
  EXPECT_NE(std::string::npos, out_.find("\nColumns\\tII\tSega\t"));

  const char* bad[] = {".schema", ".filter cheat", ".tabels", ".schema nosuch", ".filter cheat Rating <"};
  for (const char* command : bad) {
    // A failing command gives status 1, as opposed to 2 for a wrong command line, and must not
    // leave even a heading on standard output.
    EXPECT_EQ(1, Run(Q(dir_) + " -c " + Q(command))) << command;
    EXPECT_FALSE(err_.empty()) << command;
    EXPECT_TRUE(out_.empty()) << command;
  }
}

TEST_F(SqlProgramTest, QueriesPrintRowsAndOtherStatementsNothing) {
  MakeFolderDatabase();
  // Two -c options in order, the second holding two statements and a query.
  ASSERT_EQ(0, Run(Q(dir_) + " -c " + Q("insert into cheat (Titel, system, Rating) values ('Doom', 'PC', 4)") +
                   " -c " + Q("delete from cheat where Titel = 'Zork'; select Titel, Rating from cheat "
                              "where system <> 'XBox 360' order by Titel")))
      << err_;
  // One heading only, since the insert and the delete print nothing. Doom is in, Zork is out, and
  // the last query runs although no semicolon ends it.
  EXPECT_EQ("Titel\tRating\nColumns\\tII\t0.3333333333333333\nDoom\t4\nSonic\t3\n", out_);

  // A script file and standard input: statements across lines, dot-commands between them.
  Spit(dir_ + "/s.sql", "select Titel,\n  system from cheat\n  where Titel = 'Doom';\n.tables\n");
  // Doom is still there from the previous invocation, which shows that its changes were stored in
  // the folder.
  ASSERT_EQ(0, Run(Q(dir_) + " " + Q(dir_ + "/s.sql"))) << err_;
  EXPECT_EQ("Titel\tsystem\nDoom\tPC\nAlpha\ncheat\n", out_);
  ASSERT_EQ(0, Run(Q(dir_), "insert into Alpha values ('x');\n.filter Alpha Name = 'x'\nselect * from Alpha\n")) << err_;
  // The same two lines twice: first from .filter, then from the select, which is ended by the end
  // of input instead of a semicolon.
  EXPECT_EQ("Name\nx\nName\nx\n", out_);
}

TEST_F(SqlProgramTest, FirstErrorStopsWithTheEngineText) {
  MakeFolderDatabase();
  EXPECT_EQ(1, Run(Q(dir_) + " -c " + Q("select Titel from cheat where id = 1") + " -c " + Q("select * from nosuch") +
                   " -c " + Q("delete from cheat")));
  // Rows printed before the error stay on standard output; only the statements after it are
  // dropped.
  EXPECT_EQ("Titel\nZork\n", out_);
  EXPECT_NE(std::string::npos, err_.find("Cannot open table 'nosuch'.")) << err_;
  // The statement after the failing one did not run.
  ASSERT_EQ(0, Run(Q(dir_) + " -c " + Q("select Titel from cheat order by Titel"))) << err_;
  EXPECT_EQ("Titel\nColumns\\tII\nSonic\nZork\n", out_);
}

TEST_F(SqlProgramTest, UsageErrors) {
  const std::string db = Q(dir_);
  // In order: no database, two options lacking their value, two attempts to give a password as an
  // argument, a second script, and a statement without a database.
  const std::string cases[] = {"", "-c", "--password-file", "--password secret " + db, "-p x " + db,
                               db + " a.sql b.sql", "-c " + Q("select 1")};
  for (const std::string& args : cases) {
    EXPECT_EQ(2, Run(args)) << args;
    EXPECT_NE(std::string::npos, err_.find("usage: quillrun-sql")) << args;
  }
}

TEST_F(SqlProgramTest, PasswordFromEnvironmentOrFileOnly) {
  const std::string edb = Q(dir_ + "/c.edb");
  ASSERT_EQ(0, Run(edb + " -c " + Q("create table t (n integer)") + " -c " + Q("insert into t values (42)"), {},
                   "Pw-One"))
      << err_;
  EXPECT_TRUE(out_.empty());
  ASSERT_EQ(0, Run(edb + " -c " + Q("select n from t"), {}, "Pw-One")) << err_;
  EXPECT_EQ("n\n42\n", out_);
  EXPECT_EQ(1, Run(edb + " -c " + Q("select n from t"), {}, "Wrong-Pw"));
  EXPECT_NE(std::string::npos, err_.find("Invalid password")) << err_;
  // The message must not repeat the password that was tried.
  EXPECT_EQ(std::string::npos, err_.find("Wrong-Pw"));
  EXPECT_EQ(1, Run(edb + " -c .tables"));
  // The file ends in a Windows line break; the run below succeeds only if that is not taken as
  // part of the password.
  Spit(dir_ + "/pw", "Pw-One\r\n");
  // The environment holds a wrong password here, so success shows that the file takes precedence.
  ASSERT_EQ(0, Run("--password-file " + Q(dir_ + "/pw") + " " + edb + " -c .tables", {}, "Wrong-Pw")) << err_;
  EXPECT_EQ("t\n", out_);
  EXPECT_EQ(1, Run("--password-file " + Q(dir_ + "/none") + " " + edb + " -c .tables"));
  // Status 2 although the password is the right one: the option itself is refused.
  EXPECT_EQ(2, Run("--password Pw-One " + edb + " -c .tables"));
}

TEST_F(SqlProgramTest, MemoryDatabaseLivesForOneRun) {
  const std::string scratch = dir_ + "/tmp";
  std::filesystem::create_directory(scratch);
  // Pointing TMPDIR at an empty folder makes temporary files left there visible to the is_empty
  // check below.
  env_ = "TMPDIR=" + Q(scratch) + " ";
  ASSERT_EQ(0, Run(":memory: -c " + Q("create table m (s varchar(10), d date); insert into m values ('a', '2007-01-02');"
                                      "select * from m")))
      << err_;
  EXPECT_EQ("s\td\na\t2007-01-02\n", out_);
  EXPECT_TRUE(std::filesystem::is_empty(scratch));
  // A new process starts with an empty memory database, so table m no longer exists.
  EXPECT_EQ(1, Run(":memory: -c " + Q("select * from m")));
}

}  // namespace
