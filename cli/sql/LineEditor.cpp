// Line editing with history (see LineEditor.h).
#include "cli/sql/LineEditor.h"

#include <termios.h>
#include <unistd.h>

namespace sqlshell {

namespace {
// Keeps the low five bits, which is how terminals encode Ctrl with a letter: 'C' is 0x43 and
// becomes 0x03.
constexpr char Ctrl(char c) { return static_cast<char>(c & 0x1f); }
}  // namespace

void TLineEditor::Show(std::string text) {
  line_ = std::move(text);
  cursor_ = line_.size();
}

// The order of tests matters for Ctrl-D: on an empty line it returns here as end of input,
// otherwise it falls through to the Delete branch.
TLineEditor::Result TLineEditor::Key(const std::string& key) {
  if (key.empty()) return kContinue;
  if (key == "\r" || key == "\n") return kAccept;
  if (key == std::string(1, Ctrl('C'))) {
    // Clearing the line is what makes ReadTerminalLine hand back an empty one after Ctrl-C.
    Show({});
    return kInterrupt;
  }
  if (key == std::string(1, Ctrl('D')) && line_.empty()) return kEndOfInput;
  if (key == "\x7f" || key == "\b") {
    // With "abc" and the cursor at 2, index 1 is erased, leaving "ac" and the cursor at 1.
    if (cursor_ > 0) line_.erase(--cursor_, 1);
  } else if (key == "\x1b[3~" || key == std::string(1, Ctrl('D'))) {
    if (cursor_ < line_.size()) line_.erase(cursor_, 1);
  } else if (key == "\x1b[D" || key == "\x1bOD" || key == std::string(1, Ctrl('B'))) {
    if (cursor_ > 0) --cursor_;
  } else if (key == "\x1b[C" || key == "\x1bOC" || key == std::string(1, Ctrl('F'))) {
    if (cursor_ < line_.size()) ++cursor_;
  } else if (key == "\x1b[H" || key == "\x1bOH" || key == "\x1b[1~" || key == std::string(1, Ctrl('A'))) {
    cursor_ = 0;
  } else if (key == "\x1b[F" || key == "\x1bOF" || key == "\x1b[4~" || key == std::string(1, Ctrl('E'))) {
    cursor_ = line_.size();
  } else if (key == std::string(1, Ctrl('U'))) {
    line_.erase(0, cursor_);
    cursor_ = 0;
  } else if (key == std::string(1, Ctrl('K'))) {
    line_.erase(cursor_);
  } else if (key == "\x1b[A" || key == "\x1bOA" || key == std::string(1, Ctrl('P'))) {
    if (position_ > 0) {
      // The draft is saved only on leaving the typed line. With two entries, Up goes from position
      // 2 to 1 and saves it; Down returns to 2 and shows it again. Edits to a recalled entry are
      // dropped on moving away, since the history is const here.
      if (position_ == history_.size()) draft_ = line_;
      Show(history_[--position_]);
    }
  } else if (key == "\x1b[B" || key == "\x1bOB" || key == std::string(1, Ctrl('N'))) {
    if (position_ < history_.size()) {
      ++position_;
      Show(position_ == history_.size() ? draft_ : history_[position_]);
    }
  } else if (key.size() == 1 && (static_cast<unsigned char>(key[0]) >= 0x20 || key[0] == '\t')) {
    line_.insert(cursor_++, key);
  }
  // Any other control key or escape sequence is ignored.
  return kContinue;
}

namespace {

// One key from the terminal: a byte, or an escape sequence read to its final byte.
bool ReadKey(int fd, std::string& key) {
  key.clear();
  char c;
  if (read(fd, &c, 1) != 1) return false;
  key += c;
  if (c != '\x1b') return true;
  // With VMIN at 1 this waits, so a lone Esc is held until the next byte arrives and joins it.
  if (read(fd, &c, 1) != 1) return true;
  key += c;
  if (c != '[' && c != 'O') return true;
  // Parameters and intermediates until the final byte (0x40 to 0x7e).
  while (key.size() < 16 && read(fd, &c, 1) == 1) {
    // In "\x1b[3~" the '3' (0x33) is below 0x40 and reading goes on until '~'. The limit of 16
    // bytes ends a sequence that has no final byte.
    key += c;
    if (c >= 0x40 && c <= 0x7e) break;
  }
  return true;
}

void Write(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    // write may take only part of the text, so the loop goes on from where it stopped; an error
    // abandons the rest.
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

void Redraw(int fd, const std::string& prompt, const TLineEditor& editor) {
  std::string text = "\r" + prompt + editor.Line() + "\x1b[K";
  const size_t back = editor.Line().size() - editor.Cursor();
  // For "abcd" with the cursor at 1 this moves back 3 columns, one per byte. Zero is left out
  // because terminals treat a count of 0 as 1.
  if (back > 0) text += "\x1b[" + std::to_string(back) + "D";
  Write(fd, text);
}

}  // namespace

bool ReadTerminalLine(int inFd, int outFd, const std::string& prompt, std::vector<std::string>& history,
                      std::string& line) {
  termios saved{};
  const bool raw = tcgetattr(inFd, &saved) == 0;
  if (raw) {
    termios t = saved;
    t.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
    // Without ISIG, Ctrl-C arrives as a byte for Key instead of raising a signal; without ECHO,
    // only Redraw shows the typing.
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(inFd, TCSADRAIN, &t);  // keeps keys typed ahead
  }
  TLineEditor editor(history);
  Write(outFd, prompt);
  bool ok = true;
  std::string key;
  for (;;) {
    if (!ReadKey(inFd, key)) {
      ok = false;
      break;
    }
    const TLineEditor::Result r = editor.Key(key);
    if (r == TLineEditor::kEndOfInput) {
      ok = false;
      break;
    }
    if (r == TLineEditor::kAccept || r == TLineEditor::kInterrupt) break;
    Redraw(outFd, prompt, editor);
  }
  // Every way out of the loop is a break, so the saved settings are restored here.
  if (raw) tcsetattr(inFd, TCSADRAIN, &saved);
  Write(outFd, "\n");
  line = editor.Line();
  // The editor refers to this vector, so it grows only after the last Key call. A line equal to
  // the newest entry is not added again.
  if (ok && !line.empty() && (history.empty() || history.back() != line)) history.push_back(line);
  return ok;
}

}  // namespace sqlshell
