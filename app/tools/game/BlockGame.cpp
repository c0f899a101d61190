/*
 * Turns what happens on the board into score, level and timer interval. Tick lets the board move
 * first and acts further only on a landing: it scores, may raise the level and its screen, then
 * runs the hazards. The board is held by reference and shared with the caller, who has to apply
 * IntervalMs to a timer.
 */
#include "app/tools/game/BlockGame.h"

namespace quill {

void TBlockGame::NewGame() {
  // Must come before the board's NewGame, which rebuilds whatever screen is set; otherwise a game
  // begun after level 3 would start on that level's screen.
  board_.SetScreenNumber(0);
  score_ = 0;
  level_ = 0;
  totalRows_ = 0;
  board_.NewGame();
  interval_ = 1000;
}

int TBlockGame::Down() {
  const int rows = board_.Drop();
  score_ += rows;
  return rows;
}

// Rises one level per call at most, on the total since the game began. At level 2, 32 rows change
// nothing and 33 give level 3 with 500 ms.
TBlockGame::Step TBlockGame::NextLevel(int level, int rows) {
  switch (level) {
    case 0: if (rows >= 8) return {1, 800}; break;
    case 1: if (rows >= 20) return {2, 650}; break;
    case 2: if (rows > 32) return {3, 500}; break;
    case 3: if (rows > 43) return {4, 350}; break;
    case 4: if (rows > 54) return {5, 200}; break;
    case 5: if (rows > 65) return {6, 150}; break;
    case 6: if (rows >= 80) return {7, 150}; break;
    case 7: if (rows >= 100) return {8, 150}; break;
    case 8: if (rows >= 120) return {9, 150}; break;
    default: break;
  }
  return {level, 0};
}

TBlockBoard::TickResult TBlockGame::Tick(const LevelChange& onLevelChange) {
  const TBlockBoard::TickResult result = board_.Tick();
  // A landing that ends the game returns here too, so it scores nothing.
  if (result != TBlockBoard::Landed) return result;

  score_ += board_.FreeRows();
  const int deleted = board_.LastDeletedLine();
  // Uses the level before any change: two rows at level 2 give 2 * 4 * 3 = 24 points.
  score_ += deleted * 4 * (level_ + 1);
  totalRows_ += deleted;

  const Step step = NextLevel(level_, totalRows_);
  if (step.level != level_) {
    level_ = step.level;
    interval_ = step.intervalMs;
    // Runs before the new screen replaces the board, so the free rows are those the player
    // achieved.
    if (onLevelChange) onLevelChange(level_, board_.FreeRows());
    board_.SetScreenNumber(level_ <= 5 ? level_ : 0);
  }
  if (level_ >= 6) Hazards();
  return result;
}

void TBlockGame::Hazards() {
  const int a = totalRows_ < 80 ? 30 : totalRows_ < 105 ? 20 : totalRows_ < 120 ? 15 : 10;
  // With a = 30 the draws 0 to 15 of 0 to 29 pass, 16 in 30; with a = 10 it is 6 in 10.
  if (board_.Random(a) <= a / 2) board_.DropBlock(board_.Random(9), std::nullopt, blockcolor::Hazard);
  if (level_ >= 8 && board_.Random(a) == 0) {
    const int hole = board_.Random(9);
    // Each channel lies between 55 and 254, so the line is never black, which RaiseFloor would
    // refuse on a black background.
    const int red = 55 + board_.Random(200), green = 55 + board_.Random(200), blue = 55 + board_.Random(200);
    board_.RaiseFloor(hole, TBlockColor(red << 16 | green << 8 | blue));
  }
  if (level_ == 9 && board_.Random(a) <= a / 2) {
    const int column = board_.Random(9);
    board_.DropBlock(column, 1 + board_.Random(19), blockcolor::Hazard);
  }
}

}  // namespace quill
