// The board of the falling-blocks game, without any widget: 10 columns by 21 rows of colours
// (a cell equal to the background colour is empty), the current piece as a 4 by 4 pattern with
// its position (the row may be negative while the piece enters from above), the next piece type,
// the starting screens and the hazard operations (a dropped block, a rising floor).
//
// What stays true: every board access is inside 0..9 x 0..20; cells of a piece above row 0 are
// never written into the board; before a game starts and after it is lost the moves do nothing.
// Random draws come from one seeded source, so a game is replayed exactly from its seed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

namespace quill {

using TBlockColor = std::uint32_t;  // 0xRRGGBB

// The classic 16-colour palette, as far as the game uses it.
namespace blockcolor {
inline constexpr TBlockColor Black = 0x000000, Maroon = 0x800000, Green = 0x008000, Olive = 0x808000,
                             Navy = 0x000080, Purple = 0x800080, Teal = 0x008080, Gray = 0x808080,
                             Silver = 0xC0C0C0, Red = 0xFF0000, Lime = 0x00FF00, Yellow = 0xFFFF00,
                             Blue = 0x0000FF, Fuchsia = 0xFF00FF, Aqua = 0x00FFFF, White = 0xFFFFFF;
inline constexpr TBlockColor Hazard = 0x7D7D7D;  // the gray of falling blocks (125, 125, 125)
}  // namespace blockcolor

// The setters' messages.
namespace blockmsg {
inline constexpr char PieceKinds[] = "There is only 15 [1..15] kind of pieces...";
inline constexpr char OutOfRange[] = "Value out of range...";
inline constexpr char ReadOnly[] = "This is a Read-Only Property...";
inline constexpr char LineColor[] = "The color line must be different than BackGroundColor...";
}  // namespace blockmsg

class TBlockBoard {
 public:
  static constexpr int kColumns = 10;
  static constexpr int kRows = 21;
  using Pattern = std::array<std::array<TBlockColor, 4>, 4>;  // [column][row]

  // Results of Tick.
  enum TickResult { Moved = 0, Landed = 1, GameOver = 2 };

  explicit TBlockBoard(std::uint32_t seed = std::random_device{}());

  // An answer of the setters: empty when the value was taken, else the message (the old value
  // stays).
  using Refusal = std::optional<std::string>;

  // --- properties
  TBlockColor BackGroundColor() const { return background_; }
  void SetBackGroundColor(TBlockColor color);
  int NumberOfType() const { return numberOfType_; }
  Refusal SetNumberOfType(int value);
  int NextPiece() const { return next_; }
  Refusal SetNextPiece(int value);
  int NumberOfPieces() const { return pieces_; }
  int LastDeletedLine() const { return lastDeleted_; }
  static Refusal SetReadOnlyProperty() { return std::string(blockmsg::ReadOnly); }
  int ScreenNumber() const { return screen_; }
  Refusal SetScreenNumber(int value);  // clears the board and builds that screen

  // --- the board
  TBlockColor Cell(int column, int row) const { return cells_[column][row]; }
  bool IsEmpty(int column, int row) const { return cells_[column][row] == background_; }
  void SetCell(int column, int row, TBlockColor color) { cells_[column][row] = color; }
  void Clear();

  // --- the piece
  bool InPlay() const { return inPlay_; }
  int PieceType() const { return type_; }
  int PieceColumn() const { return col_; }
  int PieceRow() const { return row_; }
  const Pattern& PiecePattern() const { return pattern_; }
  bool PatternOccupied(int c, int r) const { return pattern_[c][r] != background_; }
  // The pattern of a type in its colours (random colours drawn anew).
  Pattern BuildPattern(int type);
  // The pattern of a type, with `randomColor` for the types of random colour.
  Pattern PatternOf(int type, TBlockColor randomColor) const;

  // --- operations
  void NewGame();
  TickResult Tick();
  bool Left();
  bool Right();
  int Drop();
  bool TurnClockwise();         // three counter-clockwise quarters, as the "Rotate" button does
  bool TurnCounterClockwise();  // one quarter
  // One more than the index of the lowest completely empty row, 0 when there is none.
  int FreeRows() const;
  // Places one cell; without a row it goes onto the top of the column's stack (nothing happens
  // on a full column). Full rows from that row down are removed.
  Refusal DropBlock(int column, std::optional<int> row, TBlockColor color);
  // Shifts the board up one row and fills the bottom row with the colour, the hole column empty.
  Refusal RaiseFloor(int holeColumn, TBlockColor color);

  // Whether the pattern fits with its top-left cell at (column, row).
  bool Fits(const Pattern& pattern, int column, int row) const;

  // --- random numbers: 0 to n-1, from the board's seeded source
  int Random(int n);
  TBlockColor RandomColor();

 private:
  // Removes full rows among rows first..last (clipped to the board), top to bottom; answers
  // the number removed.
  int RemoveFullRows(int first, int last);
  void RemoveRow(int row);
  void BuildScreen();
  static Pattern Rotated(const Pattern& p);  // one counter-clockwise quarter

  std::array<std::array<TBlockColor, kRows>, kColumns> cells_{};
  TBlockColor background_ = blockcolor::Black;
  int numberOfType_ = 8;
  int next_ = 1;
  int pieces_ = 0;
  int lastDeleted_ = 0;
  int screen_ = 0;
  bool inPlay_ = false;
  int type_ = 0;
  int col_ = 4;
  int row_ = -2;
  Pattern pattern_{};
  std::mt19937 random_;
};

}  // namespace quill
