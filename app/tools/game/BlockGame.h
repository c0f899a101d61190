// The rules of the game window over a board, without any widget: score, level 0 to 9, total
// rows removed and the timer interval; what happens after each landing (scoring, the level
// changes and the hazards of the higher levels).
#pragma once

#include <functional>

#include "app/tools/game/BlockBoard.h"

namespace quill {

class TBlockGame {
 public:
  explicit TBlockGame(TBlockBoard& board) : board_(board) {}

  int Score() const { return score_; }
  int Level() const { return level_; }
  int TotalRows() const { return totalRows_; }
  int IntervalMs() const { return interval_; }

  // "New Game": screen 0, score, level and rows 0, a new game on the board, 1000 ms.
  void NewGame();
  // "Down": drops the piece and adds the rows dropped to the score; answers them.
  int Down();

  // Called when the level changes, after the new interval is set and before the new level's
  // screen is built: the window stops its timer and shows the free-row count.
  using LevelChange = std::function<void(int newLevel, int freeRows)>;

  // One timer tick: the gravity step, then on a landing the scoring, the level change and the
  // hazards. Answers the board's result.
  TBlockBoard::TickResult Tick(const LevelChange& onLevelChange = {});

  // The level reached from `level` with `totalRows` removed and the interval that goes with it;
  // the level stays when no change applies (interval 0 then).
  struct Step {
    int level;
    int intervalMs;
  };
  static Step NextLevel(int level, int totalRows);

 private:
  void Hazards();

  TBlockBoard& board_;
  int score_ = 0;
  int level_ = 0;
  int totalRows_ = 0;
  int interval_ = 1000;
};

}  // namespace quill
