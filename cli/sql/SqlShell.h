// The statement runner behind quillrun-sql: one database location, SQL statements and
// dot-commands fed line by line, results written as tab-separated rows (SqlOutput.h).
//
// Input is read in lines. A line that begins with "." (after blanks) while no statement is
// pending is a dot-command:
//   .tables              the stored tables of the location, one name a line, sorted
//   .schema TABLE        "field" lines (name, type, size, "required") and "index" lines (name,
//                        fields, options) of the table
//   .filter TABLE TEXT   the records that the filter language selects, in identifier order
// Other lines gather into SQL text until a line ends with ";" outside literals and comments (or
// the input ends). The parser splits that text into statements and tells their kinds: a query
// opens and prints its rows, every other statement runs and prints nothing.
//
// Failures are exceptions from the engine (or EEngineError for a malformed dot-command); the
// caller decides whether to stop.
#pragma once

#include <memory>
#include <ostream>
#include <string>

class TEasyDatabase;

namespace sqlshell {

// Tracks, across lines, whether the text so far ends inside a literal, a bracketed name or a
// block comment, and whether its last significant character is ";".
class TStatementScanner {
 public:
  void Feed(const std::string& line);
  bool Complete() const { return state_ == kPlain && endsWithSemicolon_; }
  void Reset() { *this = TStatementScanner(); }

 private:
  enum State { kPlain, kSingleQuote, kDoubleQuote, kBracket, kBlockComment };
  State state_ = kPlain;
  bool endsWithSemicolon_ = false;
};

class TSqlShell {
 public:
  // location: a folder, a container file or ":memory:" (a private folder that lasts as long as
  // the shell). A missing container file is created by the first statement that writes; a
  // statement that only reads (a query, a dot-command) is refused on it and creates nothing.
  TSqlShell(const std::string& location, const std::string& password, std::ostream& out);
  ~TSqlShell();
  TSqlShell(const TSqlShell&) = delete;
  TSqlShell& operator=(const TSqlShell&) = delete;

  // Connects to the location (a missing container: when a statement first writes); raises the
  // engine's error (wrong password, missing folder).
  void Open();

  // One input line (without its newline); runs what it completes.
  void FeedLine(const std::string& line);
  // Runs the pending SQL text, if any (end of a source).
  void Finish();
  // Drops the pending text (after a failure in interactive use).
  void Discard();
  // True while SQL text waits for its ";".
  bool Pending() const { return !pending_.empty(); }
  // Every line of text, then Finish.
  void RunText(const std::string& text);

  // Runs a SQL text of one or more statements.
  // terminated: the text ended in ";" (a lone ";" is a blank command, native error 1001).
  void RunSQL(const std::string& text, bool terminated);
  // Runs one dot-command line.
  void RunDotCommand(const std::string& line);

 private:
  // Connects before a statement runs; writes tells whether it may change the database.
  void EnsureOpen(bool writes);
  void ListTables();
  void ShowSchema(const std::string& table);
  void ShowFilter(const std::string& table, const std::string& filter);

  std::string location_;
  bool missing_ = false;  // a container file that does not exist yet
  std::string databaseName_;
  std::string scratchFolder_;  // the folder behind ":memory:", removed at the end
  std::unique_ptr<TEasyDatabase> database_;
  std::ostream& out_;
  std::string pending_;
  TStatementScanner scanner_;
};

}  // namespace sqlshell
