// The hidden key sequence: Ctrl+L then Ctrl+X opens the game.
#include <gtest/gtest.h>

#include <vector>

#include "app/main/KeySequence.h"

namespace {

struct Key {
  int key;
  bool ctrl;
};

// Position 1 waits for Ctrl+L and position 2 for Ctrl+X.
struct Case {
  const char* name;
  std::vector<Key> keys;
  int opened;    // times the game opened
  int position;  // position after the last key
};

TEST(KeySequence, OpensTheGameOnlyForCtrlLThenCtrlX) {
  // A wrong key with Ctrl held returns to position 1, and a second press of Ctrl itself counts as
  // one. Keys without Ctrl are ignored. In "Ctrl+X first" the X leaves position 1 unchanged and
  // the L then moves to 2.
  const Case cases[] = {
      {"Ctrl+L, Ctrl+X", {{Qt::Key_L, true}, {Qt::Key_X, true}}, 1, 1},
      {"Ctrl held, then L, X", {{Qt::Key_Control, true}, {Qt::Key_L, true}, {Qt::Key_X, true}}, 1, 1},
      {"Ctrl+L, Ctrl+K, Ctrl+X", {{Qt::Key_L, true}, {Qt::Key_K, true}, {Qt::Key_X, true}}, 0, 1},
      {"Ctrl+L, Ctrl pressed again, Ctrl+X", {{Qt::Key_L, true}, {Qt::Key_Control, true}, {Qt::Key_X, true}}, 0, 1},
      {"L, X without Ctrl", {{Qt::Key_L, false}, {Qt::Key_X, false}}, 0, 1},
      {"Ctrl+L, then X without Ctrl keeps the position", {{Qt::Key_L, true}, {Qt::Key_X, false}}, 0, 2},
      {"Ctrl+L, X without Ctrl, Ctrl+X", {{Qt::Key_L, true}, {Qt::Key_X, false}, {Qt::Key_X, true}}, 1, 1},
      {"Ctrl+X first", {{Qt::Key_X, true}, {Qt::Key_L, true}}, 0, 2},
      {"twice", {{Qt::Key_L, true}, {Qt::Key_X, true}, {Qt::Key_L, true}, {Qt::Key_X, true}}, 2, 1},
  };
  for (const Case& c : cases) {
    int opened = 0;
    quill::TKeySequence sequence([&] { ++opened; });
    // KeyDown returns true only for the key that completes the sequence, so its results must agree
    // with the callback's count.
    int completions = 0;
    for (const Key& k : c.keys) {
      if (sequence.KeyDown(k.key, k.ctrl ? Qt::ControlModifier : Qt::NoModifier)) ++completions;
    }
    EXPECT_EQ(opened, c.opened) << c.name;
    EXPECT_EQ(completions, c.opened) << c.name;
    EXPECT_EQ(sequence.Position(), c.position) << c.name;
  }
}

// The exception reaches the caller of KeyDown, yet the position must be 1 again. Otherwise a lone
// Ctrl+X would try to open the game once more.
TEST(KeySequence, PositionIsBackAtOneWhenOpeningTheGameFails) {
  quill::TKeySequence sequence([] { throw std::runtime_error("no game"); });
  sequence.KeyDown(Qt::Key_L, Qt::ControlModifier);
  EXPECT_THROW(sequence.KeyDown(Qt::Key_X, Qt::ControlModifier), std::runtime_error);
  EXPECT_EQ(sequence.Position(), 1);
}

}  // namespace
