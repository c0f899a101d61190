// The falling-blocks board and game rules without widgets: patterns, turns, walls, full rows,
// starting screens, hazards' operations, the setters' refusals, the level table and a replay.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "app/tools/game/BlockBoard.h"
#include "app/tools/game/BlockGame.h"

namespace {

using quill::TBlockBoard;
using quill::TBlockGame;
namespace bc = quill::blockcolor;

using Cells = std::set<std::pair<int, int>>;

Cells Occupied(const TBlockBoard& b, const TBlockBoard::Pattern& p) {
  Cells cells;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (p[c][r] != b.BackGroundColor()) cells.insert({c, r});
  return cells;
}

int CountCells(const TBlockBoard& b) {
  int n = 0;
  for (int c = 0; c < TBlockBoard::kColumns; ++c)
    for (int r = 0; r < TBlockBoard::kRows; ++r) n += !b.IsEmpty(c, r);
  return n;
}

// A board in play whose current piece is of `type` at its entry position (4, -1) on an empty
// board: the first piece is dropped and landed, then the board is emptied.
void StartWith(TBlockBoard& b, int type) {
  b.NewGame();
  ASSERT_FALSE(b.SetNextPiece(type));
  b.Drop();
  ASSERT_EQ(b.Tick(), TBlockBoard::Landed);
  b.Clear();
  ASSERT_EQ(b.PieceType(), type);
  ASSERT_EQ(b.PieceColumn(), 4);
  ASSERT_EQ(b.PieceRow(), -1);
}

TEST(BlockBoard, PatternsHaveTheirCellsAndColours) {
  TBlockBoard b(1);
  const struct {
    int type;
    Cells cells;
    quill::TBlockColor color;  // 0: one of the random colours
  } table[] = {
      {1, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}, bc::Blue},
      {2, {{1, 0}, {1, 1}, {1, 2}, {2, 2}}, bc::Fuchsia},
      {3, {{2, 0}, {2, 1}, {2, 2}, {1, 2}}, bc::Aqua},
      {4, {{1, 0}, {1, 1}, {1, 2}, {1, 3}}, bc::Red},
      {5, {{0, 1}, {1, 1}, {1, 2}, {2, 2}}, bc::Maroon},
      {6, {{1, 1}, {2, 1}, {0, 2}, {1, 2}}, bc::Olive},
      {7, {{0, 2}, {1, 2}, {2, 2}, {1, 1}}, bc::Lime},
      {8, {{0, 2}, {1, 2}, {2, 2}, {0, 1}, {2, 1}}, 0},
      {9, {{0, 2}, {1, 2}, {2, 2}, {0, 1}, {2, 1}, {0, 3}, {2, 3}}, 0},
      {10, {{0, 2}, {1, 2}, {2, 2}, {0, 1}, {2, 1}, {1, 3}}, 0},
      {11, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {2, 0}, {2, 1}, {2, 2}, {2, 3}}, 0},
      {12, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {3, 0}, {3, 1}, {3, 2}, {3, 3}, {1, 0}, {2, 0}, {1, 3}, {2, 3}}, 0},
      {13, {{0, 2}, {1, 2}, {2, 2}, {1, 1}, {1, 3}}, 0},
      {14, {{1, 2}, {0, 1}, {2, 1}, {0, 3}, {2, 3}}, 0},
      {15, {{0, 0}, {2, 0}, {3, 1}, {0, 2}, {1, 3}, {3, 3}}, 0},
  };
  const std::set<quill::TBlockColor> palette = {bc::Maroon, bc::Green, bc::Olive, bc::Navy, bc::Purple,
                                                bc::Teal,   bc::Gray,  bc::Silver, bc::Red, bc::Lime,
                                                bc::Yellow, bc::Blue,  bc::Fuchsia, bc::Aqua};
  for (const auto& t : table) {
    std::set<quill::TBlockColor> seen;
    for (int i = 0; i < 200; ++i) {
      const TBlockBoard::Pattern p = b.BuildPattern(t.type);
      ASSERT_EQ(Occupied(b, p), t.cells) << "type " << t.type;
      seen.insert(p[t.cells.begin()->first][t.cells.begin()->second]);
    }
    if (t.color) {
      EXPECT_EQ(seen, std::set<quill::TBlockColor>{t.color}) << "type " << t.type;
    } else {
      EXPECT_EQ(seen, palette) << "type " << t.type;  // all 14 colours occur, black and white never
    }
  }
}

TEST(BlockBoard, FourQuarterTurnsComeBackAndClockwiseIsThreeCounterClockwise) {
  TBlockBoard u(4);
  StartWith(u, 4);
  for (int i = 0; i < 5; ++i) u.Tick();  // row 4: room for every turn
  const Cells bar = Occupied(u, u.PiecePattern());
  ASSERT_TRUE(u.TurnCounterClockwise());
  EXPECT_EQ(Occupied(u, u.PiecePattern()), (Cells{{0, 2}, {1, 2}, {2, 2}, {3, 2}}));
  ASSERT_TRUE(u.TurnCounterClockwise());
  EXPECT_EQ(Occupied(u, u.PiecePattern()), (Cells{{2, 0}, {2, 1}, {2, 2}, {2, 3}}));
  ASSERT_TRUE(u.TurnCounterClockwise());
  EXPECT_EQ(Occupied(u, u.PiecePattern()), (Cells{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
  ASSERT_TRUE(u.TurnCounterClockwise());
  EXPECT_EQ(Occupied(u, u.PiecePattern()), bar);

  // The L of type 2: one clockwise turn is the third counter-clockwise one.
  TBlockBoard v(5), w(5);
  StartWith(v, 2);
  StartWith(w, 2);
  for (int i = 0; i < 5; ++i) v.Tick(), w.Tick();
  ASSERT_TRUE(v.TurnClockwise());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(w.TurnCounterClockwise());
  EXPECT_EQ(Occupied(v, v.PiecePattern()), Occupied(w, w.PiecePattern()));
  EXPECT_EQ(Occupied(v, v.PiecePattern()), (Cells{{1, 1}, {2, 1}, {3, 1}, {1, 2}}));
}

TEST(BlockBoard, WallsAndCellsRefuseMovesAndTurns) {
  TBlockBoard b(6);
  StartWith(b, 4);  // bar in pattern column 1: board column 5
  for (int i = 0; i < 5; ++i) b.Tick();
  while (b.Right()) {
  }
  EXPECT_EQ(b.PieceColumn(), 8);  // the bar stands in column 9
  // Turning it flat would push cells past column 9: refused, nothing changes.
  const Cells before = Occupied(b, b.PiecePattern());
  EXPECT_FALSE(b.TurnCounterClockwise());
  EXPECT_FALSE(b.TurnClockwise());
  EXPECT_EQ(Occupied(b, b.PiecePattern()), before);
  EXPECT_EQ(b.PieceColumn(), 8);
  while (b.Left()) {
  }
  EXPECT_EQ(b.PieceColumn(), -1);  // the bar stands in column 0
  EXPECT_FALSE(b.Left());
  // An occupied cell beside the piece refuses the move.
  b.SetCell(1, b.PieceRow() + 2, bc::Red);
  EXPECT_FALSE(b.Right());
  // Drop stops on the floor: the bar's bottom cell in row 20.
  b.SetCell(1, b.PieceRow() + 2, b.BackGroundColor());
  const int from = b.PieceRow();
  EXPECT_EQ(b.Drop(), 17 - from);
  EXPECT_EQ(b.PieceRow(), 17);
  EXPECT_EQ(b.Drop(), 0);
}

TEST(BlockBoard, LandingRemovesFullRowsAndMovesTheRowsAbove) {
  TBlockBoard b(7);
  StartWith(b, 1);  // the square: pattern columns 1-2, rows 1-2 -> board columns 5 and 6
  for (int r = 19; r <= 20; ++r)
    for (int c = 0; c < 10; ++c)
      if (c < 8) b.SetCell(c, r, bc::Navy);
  b.SetCell(0, 18, bc::Yellow);  // stays, and moves down two rows
  b.SetCell(3, 17, bc::Green);
  for (int i = 0; i < 3; ++i) b.Right();
  ASSERT_EQ(b.PieceColumn(), 7);  // square in columns 8 and 9
  b.Drop();
  ASSERT_EQ(b.Tick(), TBlockBoard::Landed);
  EXPECT_EQ(b.LastDeletedLine(), 2);
  EXPECT_EQ(b.Cell(0, 20), bc::Yellow);
  EXPECT_EQ(b.Cell(3, 19), bc::Green);
  EXPECT_EQ(CountCells(b), 2);
  EXPECT_EQ(b.NumberOfPieces(), 2);
  EXPECT_EQ(b.FreeRows(), 19);
}

TEST(BlockBoard, ANewPieceThatCannotMoveEndsTheGameAndTheControlsStop) {
  TBlockBoard b(8);
  // Before a game starts the controls do nothing.
  EXPECT_FALSE(b.Left());
  EXPECT_FALSE(b.Right());
  EXPECT_FALSE(b.TurnClockwise());
  EXPECT_EQ(b.Drop(), 0);
  EXPECT_EQ(b.Tick(), TBlockBoard::GameOver);

  StartWith(b, 4);  // the bar in board column 5, rows -1 to 2
  // A stack up to row 3 under the entry columns: the bar lands partly above the board (its
  // top cell is lost), and the next piece cannot move.
  for (int c = 3; c <= 7; ++c)
    for (int r = 3; r <= 20; ++r) b.SetCell(c, r, bc::Teal);
  ASSERT_FALSE(b.SetNextPiece(4));
  ASSERT_EQ(b.Tick(), TBlockBoard::GameOver);
  EXPECT_FALSE(b.InPlay());
  for (int r = 0; r <= 2; ++r) EXPECT_EQ(b.Cell(5, r), bc::Red) << r;
  EXPECT_EQ(CountCells(b), 5 * 18 + 3);
  EXPECT_FALSE(b.Left());
  EXPECT_EQ(b.Drop(), 0);
  EXPECT_EQ(b.Tick(), TBlockBoard::GameOver);
}

TEST(BlockBoard, StartingScreens) {
  TBlockBoard b(9);
  const struct {
    int screen, cells, freeRows;
  } table[] = {{0, 0, 21}, {1, 16, 13}, {2, 28, 13}, {4, 20, 11}, {5, 30, 15}};
  for (const auto& t : table) {
    ASSERT_FALSE(b.SetScreenNumber(t.screen));
    EXPECT_EQ(CountCells(b), t.cells) << t.screen;
    EXPECT_EQ(b.FreeRows(), t.freeRows) << t.screen;
  }
  ASSERT_FALSE(b.SetScreenNumber(1));
  for (int r = 13; r <= 20; ++r) EXPECT_TRUE(!b.IsEmpty(0, r) && !b.IsEmpty(9, r));
  ASSERT_FALSE(b.SetScreenNumber(4));
  EXPECT_FALSE(b.IsEmpty(0, 11));
  EXPECT_FALSE(b.IsEmpty(9, 11));
  EXPECT_FALSE(b.IsEmpty(9, 20));
  ASSERT_FALSE(b.SetScreenNumber(5));
  EXPECT_FALSE(b.IsEmpty(1, 15));
  EXPECT_TRUE(b.IsEmpty(0, 15));
  for (int i = 0; i < 20; ++i) {
    ASSERT_FALSE(b.SetScreenNumber(3));
    const int n = CountCells(b);
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 21);
    for (int r = 0; r < 16; ++r)
      for (int c = 0; c < 10; ++c) EXPECT_TRUE(b.IsEmpty(c, r));
    for (int r = 16; r <= 20; ++r) EXPECT_TRUE(b.IsEmpty(9, r));
  }
}

TEST(BlockBoard, BlocksAndRisingFloor) {
  TBlockBoard b(10);
  ASSERT_FALSE(b.DropBlock(2, std::nullopt, bc::Gray));
  EXPECT_EQ(b.Cell(2, 20), bc::Gray);
  ASSERT_FALSE(b.DropBlock(2, std::nullopt, bc::Red));
  EXPECT_EQ(b.Cell(2, 19), bc::Red);
  // A full column takes nothing more.
  for (int r = 0; r <= 20; ++r) b.SetCell(7, r, bc::Lime);
  ASSERT_FALSE(b.DropBlock(7, std::nullopt, bc::Gray));
  for (int r = 0; r <= 20; ++r) EXPECT_EQ(b.Cell(7, r), bc::Lime);
  b.Clear();
  // A block that completes a row removes it.
  for (int c = 0; c < 9; ++c) b.SetCell(c, 20, bc::Navy);
  b.SetCell(4, 19, bc::Yellow);
  ASSERT_FALSE(b.DropBlock(9, std::nullopt, bc::Gray));
  EXPECT_EQ(CountCells(b), 1);
  EXPECT_EQ(b.Cell(4, 20), bc::Yellow);
  // The floor rises: the bottom row filled but for the hole, everything one row up.
  ASSERT_FALSE(b.RaiseFloor(3, bc::Olive));
  EXPECT_EQ(b.Cell(4, 19), bc::Yellow);
  for (int c = 0; c < 10; ++c) EXPECT_EQ(b.IsEmpty(c, 20), c == 3) << c;
  // Refusals keep the board.
  EXPECT_EQ(b.RaiseFloor(3, b.BackGroundColor()), std::string(quill::blockmsg::LineColor));
  EXPECT_EQ(b.RaiseFloor(10, bc::Olive), std::string(quill::blockmsg::OutOfRange));
  EXPECT_EQ(b.DropBlock(10, std::nullopt, bc::Olive), std::string(quill::blockmsg::OutOfRange));
  EXPECT_EQ(b.DropBlock(1, 21, bc::Olive), std::string(quill::blockmsg::OutOfRange));
  EXPECT_EQ(CountCells(b), 10);
}

TEST(BlockBoard, SettersRefuseBadValuesAndKeepTheOldOne) {
  TBlockBoard b(11);
  EXPECT_EQ(b.SetNextPiece(16), std::string("There is only 15 [1..15] kind of pieces...16"));
  EXPECT_EQ(b.SetNextPiece(0), std::string("There is only 15 [1..15] kind of pieces...0"));
  EXPECT_EQ(b.NextPiece(), 1);
  EXPECT_EQ(b.SetNumberOfType(7), std::string("Value out of range..."));
  EXPECT_EQ(b.SetNumberOfType(16), std::string("Value out of range..."));
  EXPECT_EQ(b.NumberOfType(), 8);
  EXPECT_FALSE(b.SetNumberOfType(15));
  EXPECT_EQ(b.SetScreenNumber(6), std::string("Value out of range..."));
  EXPECT_EQ(b.ScreenNumber(), 0);
  EXPECT_EQ(TBlockBoard::SetReadOnlyProperty(), std::string("This is a Read-Only Property..."));
  // A new background colour repaints the empty cells.
  b.SetCell(0, 20, bc::Red);
  b.SetBackGroundColor(bc::White);
  EXPECT_TRUE(b.IsEmpty(5, 5));
  EXPECT_EQ(b.Cell(5, 5), bc::White);
  EXPECT_EQ(b.Cell(0, 20), bc::Red);
}

TEST(BlockGame, LevelTableAtEachThreshold) {
  const struct {
    int level, below, at, next, interval;
  } table[] = {{0, 7, 8, 1, 800},   {1, 19, 20, 2, 650},   {2, 32, 33, 3, 500},
               {3, 43, 44, 4, 350}, {4, 54, 55, 5, 200},   {5, 65, 66, 6, 150},
               {6, 79, 80, 7, 150}, {7, 99, 100, 8, 150}, {8, 119, 120, 9, 150}};
  for (const auto& t : table) {
    EXPECT_EQ(TBlockGame::NextLevel(t.level, t.below).level, t.level) << t.level;
    const TBlockGame::Step step = TBlockGame::NextLevel(t.level, t.at);
    EXPECT_EQ(step.level, t.next) << t.level;
    EXPECT_EQ(step.intervalMs, t.interval) << t.level;
  }
  // Only the line of the current level applies: many rows at level 0 still lead to level 1.
  EXPECT_EQ(TBlockGame::NextLevel(0, 200).level, 1);
  EXPECT_EQ(TBlockGame::NextLevel(9, 500).level, 9);
}

// Lands the current piece of a board with rows 19 and 20 full but for columns 8 and 9, the
// square in those columns: two rows at once.
void LandTwoRows(TBlockBoard& b) {
  for (int r = 19; r <= 20; ++r)
    for (int c = 0; c < 8; ++c) b.SetCell(c, r, bc::Navy);
  while (b.Right()) {
  }
  b.Drop();
}

TEST(BlockGame, TwoRowsScoreEightPlusTheFreeRowsAndEightRowsChangeTheLevel) {
  TBlockBoard b(12);
  TBlockGame g(b);
  g.NewGame();
  EXPECT_EQ(g.IntervalMs(), 1000);
  ASSERT_FALSE(b.SetNextPiece(1));
  b.Drop();
  ASSERT_EQ(g.Tick(), TBlockBoard::Landed);
  const int afterFirst = g.Score();
  b.Clear();
  ASSERT_EQ(b.PieceType(), 1);

  std::vector<std::pair<int, int>> changes;
  for (int round = 0; round < 4; ++round) {
    ASSERT_FALSE(b.SetNextPiece(1));
    LandTwoRows(b);
    const int before = g.Score();
    ASSERT_EQ(g.Tick([&](int level, int free) { changes.push_back({level, free}); }), TBlockBoard::Landed);
    EXPECT_EQ(b.LastDeletedLine(), 2);
    EXPECT_EQ(g.Score() - before, 8 + 21);  // rows x 4 x (level 0 + 1), plus 21 free rows
    if (round < 3) {
      EXPECT_EQ(g.Level(), 0);
      b.Clear();
    }
  }
  EXPECT_GT(afterFirst, 0);
  EXPECT_EQ(g.TotalRows(), 8);
  EXPECT_EQ(g.Level(), 1);
  EXPECT_EQ(g.IntervalMs(), 800);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], std::make_pair(1, 21));  // the emptied board before screen 1
  // Screen 1: the side walls, nothing else.
  EXPECT_EQ(CountCells(b), 16);
  EXPECT_EQ(b.FreeRows(), 13);
  EXPECT_EQ(b.ScreenNumber(), 1);
}

// One scripted game: the moves depend only on the tick number. Answers a trace of the game.
std::vector<long long> Replay(std::uint32_t seed) {
  TBlockBoard b(seed);
  TBlockGame g(b);
  g.NewGame();
  std::vector<long long> trace;
  for (int tick = 0; tick < 20000; ++tick) {
    switch (tick % 7) {
      case 0: b.Left(); break;
      case 2: b.TurnClockwise(); break;
      case 3: if (tick % 3 == 0) b.Right(), b.Right(); break;
      case 5: if (tick % 11 == 0) g.Down(); break;
      default: break;
    }
    const TBlockBoard::TickResult r = g.Tick();
    if (r == TBlockBoard::Moved) continue;
    unsigned long long hash = 0;  // wraps
    for (int c = 0; c < 10; ++c)
      for (int row = 0; row < 21; ++row) hash = hash * 31 + b.Cell(c, row);
    trace.push_back(static_cast<long long>(hash & 0x7FFFFFFFFFFFFFFFULL));
    trace.push_back(g.Score());
    trace.push_back(b.PieceType());
    if (r == TBlockBoard::GameOver) break;
  }
  trace.push_back(b.NumberOfPieces());
  return trace;
}

TEST(BlockGame, ASeededGameReplaysExactly) {
  const std::vector<long long> first = Replay(20070101), again = Replay(20070101), other = Replay(42);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
  EXPECT_GT(first.back(), 5);  // pieces landed before the game ended
}

TEST(BlockGame, TheHigherLevelsStartEmptyRunAt150AndBringHazards) {
  TBlockBoard b(13);
  TBlockGame g(b);
  g.NewGame();
  ASSERT_FALSE(b.SetNextPiece(1));
  b.Drop();
  ASSERT_EQ(g.Tick(), TBlockBoard::Landed);
  b.Clear();
  std::vector<int> screensAtChange;
  int grayBelowSix = 0, grayFromSix = 0, raisedFloors = 0;
  while (g.Level() < 9) {
    ASSERT_FALSE(b.SetNextPiece(1));
    LandTwoRows(b);
    const int level = g.Level();
    ASSERT_EQ(g.Tick([&](int, int) {}), TBlockBoard::Landed);
    if (g.Level() != level) screensAtChange.push_back(b.ScreenNumber());
    if (g.Level() >= 6) EXPECT_EQ(g.IntervalMs(), 150);
    int gray = 0, floor = 0;
    for (int c = 0; c < 10; ++c) {
      for (int r = 0; r < 21; ++r) gray += b.Cell(c, r) == bc::Hazard;
      floor += !b.IsEmpty(c, 20) && b.Cell(c, 20) != bc::Hazard;
    }
    (g.Level() >= 6 ? grayFromSix : grayBelowSix) += gray;
    raisedFloors += g.Level() >= 6 && floor == 9;
    b.Clear();
  }
  EXPECT_EQ(screensAtChange, (std::vector<int>{1, 2, 3, 4, 5, 0, 0, 0, 0}));
  EXPECT_EQ(grayBelowSix, 0);
  EXPECT_GT(grayFromSix, 0);
  // Thirty landings at levels 8 and 9 with a 1 in 10 to 30 chance each: the floor rose at least
  // once in all likelihood; the seed is fixed, so this is not left to chance.
  for (int i = 0; i < 60; ++i) {
    ASSERT_FALSE(b.SetNextPiece(1));
    LandTwoRows(b);
    ASSERT_EQ(g.Tick(), TBlockBoard::Landed);
    int floor = 0;
    for (int c = 0; c < 10; ++c) floor += !b.IsEmpty(c, 20) && b.Cell(c, 20) != bc::Hazard;
    raisedFloors += floor == 9;
    b.Clear();
  }
  EXPECT_GT(raisedFloors, 0);
}

}  // namespace
