// The hidden key sequence of the main window: Ctrl+L, then Ctrl+X, opens the falling-blocks
// game. A key without Ctrl is ignored and keeps the position; any other key with Ctrl (the Ctrl
// key itself included) starts the sequence again.
#pragma once

#include <Qt>
#include <functional>

namespace quill {

class TKeySequence {
 public:
  explicit TKeySequence(std::function<void()> openGame = {}) : openGame_(std::move(openGame)) {}

  // Feeds one key press. Answers true when it completed the sequence; the game has then been
  // opened (modally) and closed again, and the position is back at 1.
  bool KeyDown(int key, Qt::KeyboardModifiers modifiers);

  // 1 before the first key of the sequence, 2 after it.
  int Position() const { return position_; }
  void Reset() { position_ = 1; }
  void SetOpenGame(std::function<void()> openGame) { openGame_ = std::move(openGame); }

 private:
  std::function<void()> openGame_;
  int position_ = 1;
};

}  // namespace quill
