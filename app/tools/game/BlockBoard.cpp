/*
 * Keeps the cells of a falling-blocks board and moves one piece over them. NewGame draws the piece
 * and builds the starting screen; Tick then moves the piece down or, when Fits refuses the next
 * row, writes it into cells_, removes full rows and brings in the next piece. Moves and turns try
 * the new position with Fits and change nothing when it is refused. A cell is empty when it equals
 * background_, in the board and in the pattern alike. Pieces, colours and screens share random_,
 * so adding or reordering a draw shifts those after it.
 */
#include "app/tools/game/BlockBoard.h"

#include <initializer_list>
#include <utility>

namespace quill {

namespace {

struct PieceShape {
  std::initializer_list<std::pair<int, int>> cells;  // (column, row) inside the 4 by 4 pattern
  // Black also has the value 0, so it cannot be given here as a fixed colour.
  TBlockColor color;                                  // 0 draws one of the random colours
};

// Types count from 1, so type 4 reads shapes[3]. The index is not checked here: callers must keep
// type within 1 to 15.
const PieceShape& Shape(int type) {
  using namespace blockcolor;
  static const PieceShape shapes[15] = {
      {{{1, 1}, {2, 1}, {1, 2}, {2, 2}}, Blue},
      {{{1, 0}, {1, 1}, {1, 2}, {2, 2}}, Fuchsia},
      {{{2, 0}, {2, 1}, {2, 2}, {1, 2}}, Aqua},
      {{{1, 0}, {1, 1}, {1, 2}, {1, 3}}, Red},
      {{{0, 1}, {1, 1}, {1, 2}, {2, 2}}, Maroon},
      {{{1, 1}, {2, 1}, {0, 2}, {1, 2}}, Olive},
      {{{0, 2}, {1, 2}, {2, 2}, {1, 1}}, Lime},
      {{{0, 2}, {1, 2}, {2, 2}, {0, 1}, {2, 1}}, 0},
      {{{0, 2}, {1, 2}, {2, 2}, {0, 1}, {2, 1}, {0, 3}, {2, 3}}, 0},
      {{{0, 2}, {1, 2}, {2, 2}, {0, 1}, {2, 1}, {1, 3}}, 0},
      {{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {2, 0}, {2, 1}, {2, 2}, {2, 3}}, 0},
      {{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {3, 0}, {3, 1}, {3, 2}, {3, 3}, {1, 0}, {2, 0}, {1, 3}, {2, 3}}, 0},
      {{{0, 2}, {1, 2}, {2, 2}, {1, 1}, {1, 3}}, 0},
      {{{1, 2}, {0, 1}, {2, 1}, {0, 3}, {2, 3}}, 0},
      {{{0, 0}, {2, 0}, {3, 1}, {0, 2}, {1, 3}, {3, 3}}, 0},
  };
  return shapes[type - 1];
}

// Black, the default background, is not in the list: a piece cell of that colour would count as
// empty. The order matters too, since a seed selects colours by index.
constexpr TBlockColor kRandomColors[14] = {
    blockcolor::Maroon, blockcolor::Green, blockcolor::Olive, blockcolor::Navy, blockcolor::Purple,
    blockcolor::Teal,   blockcolor::Gray,  blockcolor::Silver, blockcolor::Red, blockcolor::Lime,
    blockcolor::Yellow, blockcolor::Blue,  blockcolor::Fuchsia, blockcolor::Aqua};

}  // namespace

TBlockBoard::TBlockBoard(std::uint32_t seed) : random_(seed) {
  Clear();
  for (auto& column : pattern_) column.fill(background_);
}

int TBlockBoard::Random(int n) { return n <= 1 ? 0 : int(random_() % std::uint32_t(n)); }

TBlockColor TBlockBoard::RandomColor() { return kRandomColors[Random(14)]; }

void TBlockBoard::SetBackGroundColor(TBlockColor color) {
  // Both grids are repainted while background_ still holds the old colour. Set first, it would
  // leave the old empty cells looking occupied.
  for (auto& column : cells_)
    for (TBlockColor& cell : column)
      if (cell == background_) cell = color;
  for (auto& column : pattern_)
    for (TBlockColor& cell : column)
      if (cell == background_) cell = color;
  background_ = color;
}

TBlockBoard::Refusal TBlockBoard::SetNumberOfType(int value) {
  if (value < 8 || value > 15) return std::string(blockmsg::OutOfRange);
  numberOfType_ = value;
  return {};
}

TBlockBoard::Refusal TBlockBoard::SetNextPiece(int value) {
  if (value < 1 || value > 15) return std::string(blockmsg::PieceKinds) + std::to_string(value);
  next_ = value;
  return {};
}

TBlockBoard::Refusal TBlockBoard::SetScreenNumber(int value) {
  if (value < 0 || value > 5) return std::string(blockmsg::OutOfRange);
  screen_ = value;
  // The screen is rebuilt even when the number is unchanged, so the call also wipes the board; the
  // current piece and its position stay.
  BuildScreen();
  return {};
}

void TBlockBoard::Clear() {
  for (auto& column : cells_) column.fill(background_);
}

TBlockBoard::Pattern TBlockBoard::BuildPattern(int type) {
  if (type < 1 || type > 15) return PatternOf(0, 0);
  // Only a type of random colour takes a draw, so types of fixed colour leave the random sequence
  // untouched.
  return PatternOf(type, Shape(type).color ? 0 : RandomColor());
}

TBlockBoard::Pattern TBlockBoard::PatternOf(int type, TBlockColor randomColor) const {
  Pattern p;
  for (auto& column : p) column.fill(background_);
  if (type < 1 || type > 15) return p;
  const PieceShape& shape = Shape(type);
  const TBlockColor color = shape.color ? shape.color : randomColor;
  for (const auto& [c, r] : shape.cells) p[c][r] = color;
  return p;
}

// Columns are checked for cells above the board too, but rows above 0 count as free. Only occupied
// pattern cells matter, so column may be negative: type 4 has all its cells in pattern column 1
// and fits at column -1, standing in board column 0.
bool TBlockBoard::Fits(const Pattern& pattern, int column, int row) const {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      if (pattern[c][r] == background_) continue;
      const int bc = column + c, br = row + r;
      if (bc < 0 || bc >= kColumns || br >= kRows) return false;
      if (br >= 0 && cells_[bc][br] != background_) return false;
    }
  }
  return true;
}

void TBlockBoard::NewGame() {
  col_ = 4;
  row_ = -2;
  // With numberOfType_ at 8, Random(7) gives 0 to 6, hence types 1 to 7.
  type_ = 1 + Random(numberOfType_ - 1);
  next_ = 1 + Random(numberOfType_ - 1);
  pieces_ = 0;
  lastDeleted_ = 0;
  pattern_ = BuildPattern(type_);
  // Uses the screen number already set. The screens fill nothing above row 11, so the first piece,
  // covering rows -2 to 1, has room without a Fits test.
  BuildScreen();
  inPlay_ = true;
}

TBlockBoard::TickResult TBlockBoard::Tick() {
  if (!inPlay_) return GameOver;
  if (Fits(pattern_, col_, row_ + 1)) {
    ++row_;
    return Moved;
  }
  // Land: cells of the piece above the board are lost.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (pattern_[c][r] != background_ && row_ + r >= 0 && row_ + r < kRows) cells_[col_ + c][row_ + r] = pattern_[c][r];
  // The pattern spans four rows, so only these can have become full. row_ may still be negative
  // here; RemoveFullRows clips the range.
  lastDeleted_ = RemoveFullRows(row_, row_ + 3);

  type_ = next_;
  col_ = 4;
  row_ = -1;
  pattern_ = BuildPattern(type_);
  next_ = 1 + Random(numberOfType_ - 1);
  ++pieces_;
  // The new piece waits at row -1 and must be able to enter row 0. If it cannot, the game is lost,
  // but the landed piece, lastDeleted_ and pieces_ are already updated.
  if (Fits(pattern_, col_, row_ + 1)) return Landed;
  inPlay_ = false;
  return GameOver;
}

bool TBlockBoard::Left() {
  if (!inPlay_ || !Fits(pattern_, col_ - 1, row_)) return false;
  --col_;
  return true;
}

bool TBlockBoard::Right() {
  if (!inPlay_ || !Fits(pattern_, col_ + 1, row_)) return false;
  ++col_;
  return true;
}

// Moves the piece as far down as it goes without landing it; the next Tick does that. The loop
// ends at the latest at the floor, where Fits refuses any pattern with an occupied cell.
int TBlockBoard::Drop() {
  if (!inPlay_) return 0;
  int rows = 0;
  while (Fits(pattern_, col_, row_ + 1)) {
    ++row_;
    ++rows;
  }
  return rows;
}

TBlockBoard::Pattern TBlockBoard::Rotated(const Pattern& p) {
  Pattern q;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) q[c][r] = p[3 - r][c];
  return q;
}

bool TBlockBoard::TurnCounterClockwise() {
  if (!inPlay_) return false;
  const Pattern turned = Rotated(pattern_);
  // A turn that does not fit is refused outright; the piece is not shifted sideways to make room.
  if (!Fits(turned, col_, row_)) return false;
  pattern_ = turned;
  return true;
}

bool TBlockBoard::TurnClockwise() {
  if (!inPlay_) return false;
  // Only the final position is tested, so the two quarters in between may overlap occupied cells.
  const Pattern turned = Rotated(Rotated(Rotated(pattern_)));
  if (!Fits(turned, col_, row_)) return false;
  pattern_ = turned;
  return true;
}

int TBlockBoard::FreeRows() const {
  int result = 0;
  for (int r = 0; r < kRows; ++r) {
    bool empty = true;
    for (int c = 0; c < kColumns && empty; ++c) empty = cells_[c][r] == background_;
    // The scan goes on past occupied rows, so an empty row lower down wins. An empty board gives
    // 21.
    if (empty) result = r + 1;
  }
  return result;
}

void TBlockBoard::RemoveRow(int row) {
  for (int c = 0; c < kColumns; ++c) {
    // Runs from the bottom up so that each cell is read before it is overwritten.
    for (int r = row; r > 0; --r) cells_[c][r] = cells_[c][r - 1];
    cells_[c][0] = background_;
  }
}

int TBlockBoard::RemoveFullRows(int first, int last) {
  if (first < 0) first = 0;
  if (last > kRows - 1) last = kRows - 1;
  int removed = 0;
  for (int r = first; r <= last; ++r) {
    bool full = true;
    for (int c = 0; c < kColumns && full; ++c) full = cells_[c][r] != background_;
    if (full) {
      // Rows above move down one, so row r now holds one that was already tested or lies above the
      // range. Rows below stay put, which lets the loop go on with r + 1.
      RemoveRow(r);
      ++removed;
    }
  }
  return removed;
}

TBlockBoard::Refusal TBlockBoard::DropBlock(int column, std::optional<int> row, TBlockColor color) {
  if (column < 0 || column >= kColumns || (row && (*row < 0 || *row >= kRows))) return std::string(blockmsg::OutOfRange);
  int target;
  if (row) {
    target = *row;
  } else {
    // In an empty column top stays 21 and the block lands in row 20; with row 15 occupied first,
    // it lands in row 14.
    int top = kRows;  // the topmost occupied row of the column
    for (int r = 0; r < kRows; ++r)
      if (cells_[column][r] != background_) {
        top = r;
        break;
      }
    if (top == 0) return {};  // the column is full: there is no place for the block
    target = top - 1;
  }
  cells_[column][target] = color;
  // The number removed is not kept: lastDeleted_ tells of landings only.
  RemoveFullRows(target, kRows - 1);
  return {};
}

TBlockBoard::Refusal TBlockBoard::RaiseFloor(int holeColumn, TBlockColor color) {
  if (color == background_) return std::string(blockmsg::LineColor);
  if (holeColumn < 0 || holeColumn >= kColumns) return std::string(blockmsg::OutOfRange);
  for (int c = 0; c < kColumns; ++c) {
    // Runs from the top down, the reverse of RemoveRow, because each cell takes the one below it.
    // What stood in row 0 is lost.
    for (int r = 0; r < kRows - 1; ++r) cells_[c][r] = cells_[c][r + 1];
    cells_[c][kRows - 1] = c == holeColumn ? background_ : color;
  }
  return {};
}

void TBlockBoard::BuildScreen() {
  Clear();
  auto put = [this](int c, int r) { cells_[c][r] = RandomColor(); };
  switch (screen_) {
    case 1:
    case 2:
      for (int r = 13; r <= 20; ++r) {
        put(0, r);
        put(9, r);
      }
      if (screen_ == 2)
        for (int r = 15; r <= 20; ++r) {
          put(3, r);
          put(6, r);
        }
      break;
    case 3:
      for (int i = 0; i < 21; ++i) {
        // Drawn in its own statement because the order in which call arguments are evaluated is
        // unspecified, and a seed must give the same screen each time. Repeated positions
        // overwrite each other, so fewer than 21 cells may result.
        const int c = Random(9);
        put(c, 16 + Random(5));
      }
      break;
    case 4:
      for (int r = 11; r <= 20; ++r) {
        // The two diagonals cross: row 11 fills columns 0 and 9, row 15 columns 4 and 5, row 20
        // columns 9 and 0.
        put(r - 11, r);
        put(20 - r, r);
      }
      break;
    case 5:
      for (int r = 15; r <= 20; ++r)
        for (int c = 0; c < kColumns; ++c)
          if ((c + r) % 2 == 0) put(c, r);
      break;
    default:
      break;
  }
}

}  // namespace quill
