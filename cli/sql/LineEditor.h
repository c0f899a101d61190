// Line editing with history for the interactive quillrun-sql.
//
// TLineEditor is the editing itself, without a terminal: it takes one key at a time (a byte, or a
// whole escape sequence such as "\x1b[A") and keeps the line and the cursor. Keys: printable
// bytes insert; Backspace, Delete, Ctrl-D (on a non-empty line) remove; Left, Right, Home, End,
// Ctrl-A, Ctrl-E move; Ctrl-U and Ctrl-K cut before and after the cursor; Up and Down walk the
// history (the line being typed comes back below the newest entry); Enter accepts; Ctrl-D on an
// empty line ends the input; Ctrl-C drops the line.
//
// ReadTerminalLine runs an editor on the terminal behind a file descriptor pair in raw mode and
// adds each accepted non-empty line to the history, which lives in memory only.
#pragma once

#include <string>
#include <vector>

namespace sqlshell {

class TLineEditor {
 public:
  enum Result { kContinue, kAccept, kEndOfInput, kInterrupt };

  explicit TLineEditor(const std::vector<std::string>& history) : history_(history), position_(history.size()) {}

  Result Key(const std::string& key);
  const std::string& Line() const { return line_; }
  size_t Cursor() const { return cursor_; }

 private:
  void Show(std::string text);

  const std::vector<std::string>& history_;
  size_t position_;  // history entry shown; history_.size() is the line being typed
  std::string draft_;
  std::string line_;
  size_t cursor_ = 0;
};

// Reads one line with editing from a terminal. False at the end of input (Ctrl-D on an empty
// line, or the terminal closed); an interrupted line comes back empty.
bool ReadTerminalLine(int inFd, int outFd, const std::string& prompt, std::vector<std::string>& history,
                      std::string& line);

}  // namespace sqlshell
