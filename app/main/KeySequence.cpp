#include "app/main/KeySequence.h"

namespace quill {
namespace {
constexpr int kSequence[] = {Qt::Key_L, Qt::Key_X};
}

bool TKeySequence::KeyDown(int key, Qt::KeyboardModifiers modifiers) {
  if (!(modifiers & Qt::ControlModifier)) return false;
  if (key != kSequence[position_ - 1]) {
    position_ = 1;
    return false;
  }
  if (position_ == 1) {
    position_ = 2;
    return false;
  }
  // Back to 1 even when opening the game fails.
  position_ = 1;
  if (openGame_) openGame_();
  return true;
}

}  // namespace quill
