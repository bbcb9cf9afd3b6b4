// The rules on the bare board: how far a slide goes and what it pushes, which lines are full,
// whether the piece can move, what a continue clears, and the board's JSON form.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "board/Board.h"
#include "support/BoardCells.h"

namespace {
using SD = SwipeDirection;
using Push = Board::Push;

// The board's lists live in the pool; the expectations are plain vectors.
template <class T>
std::vector<T> AsStd(const PoolVector<T>& v) {
    // Copies the elements in order, so the checks below compare order as well as content.
    return {v.begin(), v.end()};
}

// AgreesWithTheSlideOnManyBoards indexes its per-direction arrays by this order, so a change here
// must be made there too. On a board of n rows the steps are +n, -n, +1 and -1.
constexpr SwipeDirection kDirections[] = {SD::TOP_LEFT, SD::BOTTOM_RIGHT, SD::TOP_RIGHT, SD::BOTTOM_LEFT};

// A bad text is recorded as a failure and the default board is returned, so the caller runs on. An
// ASSERT cannot be used here because the function returns a value.
Board Parse(const std::string& cells) {
    std::string error;
    std::optional<Board> board = Board::FromString(cells, &error);
    EXPECT_TRUE(board) << error;
    return board.value_or(Board());
}

// ---- the slide ----------------------------------------------------------------------------

struct SlideCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    std::string name;
    std::string before;
    SwipeDirection direction;
    // Index change per cell travelled. It is 0 when the piece already stands at the edge or the
    // direction is none of the four, but keeps its stride when a block is what stops the piece.
    int step;
    int count;  // 0: the piece cannot go that way
    // Index of the cell that ends the run: the first fixed block on the way, or else the edge
    // cell. A piece already at the edge has its own cell here.
    int limit;
    // Equals the piece's cell plus step times count, so it is the starting cell when count is 0.
    int to;
    // Pairs of old and new cell, nearest to the piece first. A pair may have equal ends, as in
    // {12, 12}, for a block already resting against a fixed one.
    std::vector<Push> pushed;
    // Left empty when count is 0; the test then expects the board to be unchanged.
    std::string after;  // the board once the slide is played
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failure would dump the struct's bytes.
void PrintTo(const SlideCase& c, std::ostream* os) { *os << c.name; }

// Cells are numbered from 0 along row 0, and TOP_LEFT goes to higher rows. The count is the number
// of empty cells before the limit, the edge cell included: in TwoBlocksPacked the piece at 0 has
// cells 1 and 4 empty, so it moves 2 to cell 2, and the blocks at 2 and 3 pack into 3 and 4. A
// block already on the edge cell is not listed as pushed, while one resting against a fixed block
// is.
const SlideCase kSlides[] = {
    // Nowhere to go: the edge, a fixed neighbour, a run full of blocks, no direction.
    {"RightEdge", Cells({{14, 'P'}}), SD::TOP_RIGHT, 0, 0, 14, 14, {}, ""},
    {"LeftEdge", Cells({{10, 'P'}}), SD::BOTTOM_LEFT, 0, 0, 10, 10, {}, ""},
    {"TopRowTopLeft", Cells({{22, 'P'}}), SD::TOP_LEFT, 0, 0, 22, 22, {}, ""},
    {"BottomRowBottomRight", Cells({{2, 'P'}}), SD::BOTTOM_RIGHT, 0, 0, 2, 2, {}, ""},
    {"NoDirection", Cells({{12, 'P'}}), SD::NONE, 0, 0, 12, 12, {}, ""},
    {"DirectionOutsideTheEnumeration", Cells({{12, 'P'}}), static_cast<SD>(7), 0, 0, 12, 12, {}, ""},
    {"FixedNeighbour", Cells({{12, 'P'}, {13, 'C'}, {14, '.'}}), SD::TOP_RIGHT, 1, 0, 13, 12, {}, ""},
    {"BlocksUpToTheEdge", Cells({{12, 'P'}, {13, 'B'}, {14, 'B'}}), SD::TOP_RIGHT, 1, 0, 14, 12, {}, ""},
    {"BlocksUpToAFixedBlock", Cells({{2, 'P'}, {7, 'B'}, {12, 'B'}, {17, 'C'}}), SD::TOP_LEFT, 5, 0, 17, 2, {}, ""},
    // Open runs.
    {"EmptyColumn", Cells({{12, 'P'}}), SD::TOP_LEFT, 5, 2, 22, 22, {}, Cells({{22, 'P'}})},
    {"EmptyRowToTheLeftEdge", Cells({{14, 'P'}}), SD::BOTTOM_LEFT, -1, 4, 10, 10, {}, Cells({{10, 'P'}})},
    // Pushes against the edge.
    {"PushOneToTheEdge", Cells({{12, 'P'}, {13, 'B'}}), SD::TOP_RIGHT, 1, 1, 14, 13, {{13, 14}},
     Cells({{13, 'P'}, {14, 'B'}})},
    {"GapBeforeTheBlockEdgeBlockStays", Cells({{10, 'P'}, {12, 'B'}, {14, 'B'}}), SD::TOP_RIGHT, 1, 2, 14, 12,
     {{12, 13}}, Cells({{12, 'P'}, {13, 'B'}, {14, 'B'}})},
    {"EdgeBlockWithoutGapIsNotPushed", Cells({{12, 'P'}, {10, 'B'}}), SD::BOTTOM_LEFT, -1, 1, 10, 11, {},
     Cells({{11, 'P'}, {10, 'B'}})},
    {"TwoBlocksPacked", Cells({{0, 'P'}, {2, 'B'}, {3, 'B'}}), SD::TOP_RIGHT, 1, 2, 4, 2, {{2, 3}, {3, 4}},
     Cells({{2, 'P'}, {3, 'B'}, {4, 'B'}})},
    {"TwoBlocksDownAColumn", Cells({{24, 'P'}, {19, 'B'}, {9, 'B'}}), SD::BOTTOM_RIGHT, -5, 2, 4, 14,
     {{19, 9}, {9, 4}}, Cells({{14, 'P'}, {9, 'B'}, {4, 'B'}})},
    {"PushDownARow", Cells({{12, 'P'}, {7, 'B'}}), SD::BOTTOM_RIGHT, -5, 1, 2, 7, {{7, 2}},
     Cells({{7, 'P'}, {2, 'B'}})},
    {"ThreeBlocksToTheTopEdge", Cells({{2, 'P'}, {7, 'B'}, {12, 'B'}, {17, 'B'}}), SD::TOP_LEFT, 5, 1, 22, 7,
     {{7, 12}, {12, 17}, {17, 22}}, Cells({{7, 'P'}, {12, 'B'}, {17, 'B'}, {22, 'B'}})},
    // Pushes against a fixed block: the fixed block ends the run and never moves.
    {"FixedBlockCutsTheRun", Cells({{10, 'P'}, {11, 'B'}, {13, 'C'}}), SD::TOP_RIGHT, 1, 1, 13, 11, {{11, 12}},
     Cells({{11, 'P'}, {12, 'B'}, {13, 'C'}})},
    {"BlockAgainstFixedStaysButIsListed", Cells({{10, 'P'}, {12, 'B'}, {13, 'C'}}), SD::TOP_RIGHT, 1, 1, 13, 11,
     {{12, 12}}, Cells({{11, 'P'}, {12, 'B'}, {13, 'C'}})},
    {"FixedBlockMidColumnShieldsTheEdge", Cells({{3, 'P'}, {8, 'B'}, {18, 'C'}, {23, 'B'}}), SD::TOP_LEFT, 5, 1, 18, 8,
     {{8, 13}}, Cells({{8, 'P'}, {13, 'B'}, {18, 'C'}, {23, 'B'}})},
    {"GapBehindTheFixedBlockDoesNotCount", Cells({{14, 'P'}, {13, 'B'}, {11, 'C'}}), SD::BOTTOM_LEFT, -1, 1, 11, 13,
     {{13, 12}}, Cells({{13, 'P'}, {12, 'B'}, {11, 'C'}})},
    // Another size: strides follow nRow.
    {"FourByFourColumn", "B..." ".P.." "...." ".B..", SD::TOP_LEFT, 4, 1, 13, 9, {},
     "B..." "...." ".P.." ".B.."},
    {"FourByFourRowPush", "...." "P.B." "...." "....", SD::TOP_RIGHT, 1, 2, 7, 6, {{6, 7}},
     "...." "..PB" "...." "...."},
};
}  // namespace

// The parameterised tests register as Cases/BoardSlideTest, so the plain TESTs of the same name
// below form a suite of their own.
class BoardSlideTest : public ::testing::TestWithParam<SlideCase> {};

TEST_P(BoardSlideTest, SlidesAndPushesAsTheRunAllows) {
    const SlideCase& c = GetParam();
    const Board before = Parse(c.before);
    // Planning leaves the board as it is, which lets the same board serve for the Pushes check and
    // as the start for Apply.
    const Board::Slide slide = before.PlanSlide(c.direction);
    EXPECT_EQ(slide.direction, c.direction);
    EXPECT_EQ(slide.from, before.Piece());
    EXPECT_EQ(slide.step, c.step);
    EXPECT_EQ(slide.count, c.count);
    EXPECT_EQ(slide.Moves(), c.count > 0);
    EXPECT_EQ(slide.limit, c.limit);
    EXPECT_EQ(slide.to, c.to);
    EXPECT_EQ(AsStd(slide.pushed), c.pushed);
    if (slide.Moves()) {
        // The pushes are those the move's own count and limit give.
        EXPECT_EQ(AsStd(before.Pushes(slide.from, slide.step, slide.count, slide.limit)), c.pushed);
    }

    // Apply is called for the blocked cases too: a slide with count 0 must change nothing.
    Board after = before;
    after.Apply(slide);
    EXPECT_EQ(after.ToString(), c.count > 0 ? c.after : c.before);
}

// The generator names each test after its case instead of its index, so inserting a row does not
// rename the others.
INSTANTIATE_TEST_SUITE_P(Cases, BoardSlideTest, ::testing::ValuesIn(kSlides),
                         [](const ::testing::TestParamInfo<SlideCase>& info) { return info.param.name; });

TEST(BoardSlideTest, ABoardWithoutAPieceNeverMoves) {
    Board board(5);
    // -1 means no piece. The new board had its piece at 12, and the all-dots text below shows that
    // this cell is left empty.
    board.SetPiece(-1);
    for (SwipeDirection d : kDirections) EXPECT_FALSE(board.PlanSlide(d).Moves());
    EXPECT_FALSE(board.CanMove());
    EXPECT_TRUE(board.RowAndColumn().empty());
    EXPECT_EQ(board.ToString(), std::string(25, '.'));
}

// The starting cell is half the number of cells, rounded down: 25 / 2 = 12, and 16 / 2 = 8, which
// on the even board is row 2, column 0.
TEST(BoardSlideTest, ANewBoardIsEmptyWithThePieceInTheMiddle) {
    EXPECT_EQ(Board(5).ToString(), Cells({{12, 'P'}}));
    EXPECT_EQ(Board(4).ToString(), std::string(8, '.') + "P" + std::string(7, '.'));
}

// ---- the clear ----------------------------------------------------------------------------

namespace {
// The piece does not count as a block, so a line through it is never full, while fixed blocks fill
// a line like any other.
struct ClearCase {
    std::string name;
    std::string board;
    // Full rows come first, then full columns, and a cell already listed by its row is not
    // repeated by its column. In RowAndColumnCrossOnce, row 0 gives 0 to 4 and column 0 adds only
    // 5, 10, 15 and 20.
    std::vector<int> cells;  // in clearing order
    // The subset of cells that hold fixed blocks, in the same order.
    std::vector<int> fixed;
    // Where a full row meets a full column, grouped by column: rows 1 and 3 with columns 1 and 3
    // give 6, 16, then 8, 18.
    std::vector<int> crossings;
};

void PrintTo(const ClearCase& c, std::ostream* os) { *os << c.name; }

//                              row0    row1    row2    row3    row4
const ClearCase kClears[] = {
    {"NothingFull", "BBBB." "B...." "B.P.." "B...." ".....", {}, {}, {}},
    {"LineThroughThePieceIsNotFull", "....." "....." "BBPBB" "..B.." "..B..", {}, {}, {}},
    {"RowZero", "BBBBB" "....." "..P.." "....." ".....", {0, 1, 2, 3, 4}, {}, {}},
    {"ColumnOnly", "....B" "....B" "..P.B" "....B" "....B", {4, 9, 14, 19, 24}, {}, {}},
    {"FixedBlocksCountAndAreListed", "C...." "C...." "C.P.." "C...." "BCBBC", {20, 21, 22, 23, 24, 0, 5, 10, 15},
     {21, 24, 0, 5, 10, 15}, {20}},
    {"RowAndColumnCrossOnce", "BBBBB" "B...." "B.P.." "B...." "B....", {0, 1, 2, 3, 4, 5, 10, 15, 20}, {}, {0}},
    {"TwoRowsTwoColumns", "PB.B." "BBBBB" ".B.B." "BBBBB" ".B.B.",
     {5, 6, 7, 8, 9, 15, 16, 17, 18, 19, 1, 11, 21, 3, 13, 23}, {}, {6, 16, 8, 18}},
    {"RowsTopToBottomColumnsLeftToRight", "BBBBB" "BBBBB" "B.P.B" "B...B" "B...B",
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 20, 14, 19, 24}, {}, {0, 5, 4, 9}},
};
}  // namespace

class BoardClearTest : public ::testing::TestWithParam<ClearCase> {};

TEST_P(BoardClearTest, FindsFullRowsThenColumns) {
    const ClearCase& c = GetParam();
    Board board = Parse(c.board);
    const Board::Clearing clearing = board.FullLines();
    EXPECT_EQ(clearing.Empty(), c.cells.empty());
    // HasFullLine answers without the lists and must agree with FullLines, both here and after the
    // clear.
    EXPECT_EQ(board.HasFullLine(), !c.cells.empty());
    EXPECT_EQ(AsStd(clearing.cells), c.cells);
    EXPECT_EQ(AsStd(clearing.fixed), c.fixed);
    EXPECT_EQ(AsStd(clearing.crossings), c.crossings);

    // Cleared, those cells are empty, nothing else changed, and no line is left full.
    const std::string before = board.ToString();
    // The list includes fixed blocks, so clearing removes them even though a slide cannot move
    // them.
    board.Clear(clearing.cells);
    std::string expected = before;
    // A cell's index is also its position in the board text. The expected text is built from the
    // table and not from what FullLines returned, so an error there cannot cancel out.
    for (int cell : c.cells) expected[static_cast<std::size_t>(cell)] = '.';
    EXPECT_EQ(board.ToString(), expected);
    EXPECT_TRUE(board.FullLines().Empty());
    EXPECT_FALSE(board.HasFullLine());
}

INSTANTIATE_TEST_SUITE_P(Cases, BoardClearTest, ::testing::ValuesIn(kClears),
                         [](const ::testing::TestParamInfo<ClearCase>& info) { return info.param.name; });

// The continue blows the piece's row, then its column, clear: each in increasing order, without
// the piece, only cells that hold a block, fixed ones included.
TEST(BoardClearTest, ContinueClearsThePiecesRowThenColumn) {
    // The second argument of Cells fills every cell not listed. The piece is in row 2 and column
    // 2: the row gives 10, 13 and 14, as 11 is empty and 12 is the piece, then the column gives 2,
    // 7, 17 and 22.
    EXPECT_EQ(AsStd(Parse(Cells({{12, 'P'}, {11, '.'}, {13, 'C'}}, 'B')).RowAndColumn()),
              (std::vector<int>{10, 13, 14, 2, 7, 17, 22}));
    // The block at 6 is only diagonal to the corner piece and stays out.
    EXPECT_EQ(AsStd(Parse(Cells({{0, 'P'}, {1, 'B'}, {4, 'C'}, {20, 'B'}, {6, 'B'}})).RowAndColumn()),
              (std::vector<int>{1, 4, 20}));
    // Cells 0 and 24 share neither row nor column with 12, so blocks elsewhere leave nothing to
    // clear.
    EXPECT_TRUE(Parse(Cells({{12, 'P'}, {0, 'B'}, {24, 'C'}})).RowAndColumn().empty());
}

// ---- the move test ------------------------------------------------------------------------

namespace {
// A move exists when some run from the piece has an empty cell before any fixed block, since
// ordinary blocks in between can be pushed into it.
struct CanMoveCase {
    std::string name;
    std::string board;
    bool canMove;
};

void PrintTo(const CanMoveCase& c, std::ostream* os) { *os << c.name; }

// Most boards are filled with blocks except for the cells listed, so one gap decides the answer.
// With 24 as the piece and 4 empty, the blocks at 19, 14 and 9 each shift one row down. A gap
// beyond a fixed block, or off the piece's row and column, does not help.
const CanMoveCase kCanMove[] = {
    {"EmptyBoard", Cells({{12, 'P'}}), true},
    {"BoardFull", Cells({{12, 'P'}}, 'B'), false},
    {"OnlyTheEdgeBeyondABlock", Cells({{12, 'P'}, {14, '.'}}, 'B'), true},
    {"FixedBlockBeforeTheGap", Cells({{12, 'P'}, {13, 'C'}, {14, '.'}}, 'B'), false},
    {"CornerWalledByFixedBlocks", Cells({{0, 'P'}, {1, 'C'}, {5, 'C'}}), false},
    {"EmptyEdgeCellDownTheColumn", Cells({{24, 'P'}, {4, '.'}}, 'B'), true},
    {"EverythingFullAroundTheCorner", Cells({{24, 'P'}}, 'B'), false},
    {"EmptyNeighbour", Cells({{12, 'P'}, {11, '.'}}, 'B'), true},
    {"GapBehindAFixedBlockDoesNotCount", Cells({{10, 'P'}, {11, 'B'}, {12, 'C'}, {13, '.'}, {14, '.'}}, 'B'), false},
    {"GapInAnotherRowDoesNotCount", Cells({{12, 'P'}, {6, '.'}, {18, '.'}, {0, '.'}}, 'B'), false},
};
}  // namespace

class BoardCanMoveTest : public ::testing::TestWithParam<CanMoveCase> {};

TEST_P(BoardCanMoveTest, FindsAMoveExactlyWhenOneExists) {
    const CanMoveCase& c = GetParam();
    const Board board = Parse(c.board);
    EXPECT_EQ(board.CanMove(), c.canMove);
    // The game is over exactly when no move is left; IsGameOver has no further condition.
    EXPECT_EQ(board.IsGameOver(), !c.canMove);
}

INSTANTIATE_TEST_SUITE_P(Cases, BoardCanMoveTest, ::testing::ValuesIn(kCanMove),
                         [](const ::testing::TestParamInfo<CanMoveCase>& info) { return info.param.name; });

// The move test walks the runs its own way; on many boards it must agree with the slide: some
// direction moves exactly when CanMove says so, and a direction moves exactly when its
// per-direction test passes.
TEST(BoardCanMoveTest, AgreesWithTheSlideOnManyBoards) {
    // The fixed seed gives the same boards on every run, so a failure can be repeated. The
    // unsigned product wraps modulo 2^32 by definition, and the shift drops the low bits, which
    // repeat soonest in this kind of generator.
    std::uint32_t seed = 2024u;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int movable = 0;
    const int rounds = 400;
    for (int round = 0; round < rounds; ++round) {
        std::string cells(25, '.');
        for (char& ch : cells) {
            const std::uint32_t r = next() % 10;
            // About six cells in ten are blocks, two fixed and two empty: crowded enough that
            // blocked boards turn up as well as movable ones.
            ch = r < 6 ? 'B' : (r < 8 ? 'C' : '.');
        }
        // Written last, over whatever was there, so the text holds exactly one piece and Parse
        // accepts it.
        cells[next() % 25] = 'P';
        const Board board = Parse(cells);
        const int b = board.Piece();
        const int n = board.nRow();
        const int column = b % n;
        // The per-direction arguments, in the order of kDirections.
        const int index[] = {b + n, b - n, b + 1, b - 1};
        // The last cell of each run on the board. For b = 12 and n = 5 the column is 2, giving 22,
        // 2, 14 and 10. At an edge the first cell lies beyond its limit: b = 14 going right starts
        // at 15 with limit 14. CanMove must refuse that, or it would read on into the next row.
        const int limit[] = {column + n * (n - 1), column, b - column + n - 1, b - column};
        bool any = false;
        for (int k = 0; k < 4; ++k) {
            const SwipeDirection d = kDirections[k];
            const bool moves = board.PlanSlide(d).Moves();
            // This overload tests a single run from its first cell, stride and last cell; the one
            // without arguments, checked after the loop, covers all four.
            EXPECT_EQ(board.CanMove(index[k], board.Step(d), limit[k]), moves) << cells << " " << SwipeDirectionName(d);
            any = any || moves;
        }
        EXPECT_EQ(board.CanMove(), any) << cells;
        movable += any ? 1 : 0;
    }
    // Both answers must turn up among the boards, otherwise the agreement could hold for a test
    // that always says the same.
    EXPECT_GT(movable, 0);
    EXPECT_LT(movable, rounds);
}

// ---- JSON ---------------------------------------------------------------------------------

TEST(BoardJsonTest, WritesTheSizeAndTheBoardLine) {
    const Board board = Parse(Cells({{12, 'P'}, {0, 'B'}, {24, 'C'}}));
    // The comparison is between parsed values, so key order and spacing do not matter.
    EXPECT_EQ(board.ToJson(), nlohmann::json::parse(R"({"nRow": 5, "cells": "B...........P...........C"})"));
}

TEST(BoardJsonTest, RoundTripsThroughText) {
    // On a board of 16 cells, 0 and 15 are the first and last, so both ends of the text are
    // covered. SetPiece moves the piece from its starting cell 8 to 3.
    Board edited(4);
    edited.Set(0, Board::Cell::Fixed);
    edited.Set(15, Board::Cell::Block);
    edited.SetPiece(3);
    Board pieceless(5);
    pieceless.SetPiece(-1);
    pieceless.Set(7, Board::Cell::Block);
    const Board boards[] = {Board(5), Parse(Cells({{12, 'P'}, {11, '.'}, {13, 'C'}}, 'B')),
                            Parse("PB.B." "BBBBB" ".B.B." "BBBBB" ".B.BC"), edited, pieceless};
    for (const Board& board : boards) {
        SCOPED_TRACE(board.ToString());
        std::string error;
        // Dumping and parsing again sends the board through real text, not just through the JSON
        // object in memory.
        const std::optional<Board> back = Board::FromJson(nlohmann::json::parse(board.ToJson().dump()), &error);
        // Stops the test here when loading fails, since back is dereferenced below.
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(*back, board);
        // Size and piece are compared on their own as well, so the round trip does not rest on the
        // equality operator alone.
        EXPECT_EQ(back->nRow(), board.nRow());
        EXPECT_EQ(back->Piece(), board.Piece());
    }
}

namespace {
struct BadCase {
    std::string name;
    std::string document;
    std::string mentions;  // a word the one-line error must carry
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// Each document is valid JSON with one thing wrong for the board. 4294967296 is 2^32, which would
// turn into 0 if it were cut to 32 bits before the range check. A size of 3 needs 9 cells and the
// text has 8. Cell positions in messages count from 0, so the X in "P.X." is at 2.
const BadCase kBad[] = {
    {"NotAnObject", R"([5, "....."])", "object"},
    {"NoSize", R"({"cells": "P..."})", "nRow"},
    {"SizeNotANumber", R"({"nRow": "5", "cells": "P..."})", "nRow"},
    {"SizeZero", R"({"nRow": 0, "cells": ""})", "nRow"},
    {"SizeNegative", R"({"nRow": -2, "cells": "P..."})", "nRow"},
    {"SizeHuge", R"({"nRow": 4294967296, "cells": "P..."})", "nRow"},
    {"NoCells", R"({"nRow": 2})", "cells"},
    {"CellsNotAString", R"({"nRow": 2, "cells": [0, 0, 0, 0]})", "cells"},
    {"TooFewCells", R"({"nRow": 3, "cells": "P......."})", "9 cells"},
    {"UnknownCell", R"({"nRow": 2, "cells": "P.X."})", "'X' at 2"},
    {"TwoPieces", R"({"nRow": 2, "cells": "P..P"})", "second piece"},
};
}  // namespace

class BoardBadJsonTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BoardBadJsonTest, IsRejectedWithOneLine) {
    const BadCase& c = GetParam();
    std::string error;
    // FromJson must report the trouble through its return value and the error text; an exception
    // would fail the test.
    EXPECT_FALSE(Board::FromJson(nlohmann::json::parse(c.document), &error));
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    // The prefix must stand at the very start, so the line says where it comes from when it is
    // shown by itself.
    EXPECT_EQ(error.rfind("board: ", 0), 0u) << error;
}

INSTANTIATE_TEST_SUITE_P(Cases, BoardBadJsonTest, ::testing::ValuesIn(kBad),
                         [](const ::testing::TestParamInfo<BadCase>& info) { return info.param.name; });

TEST(BoardBadJsonTest, TextThatIsNotASquareIsRejected) {
    std::string error;
    // Eight characters lie between 2 x 2 and 3 x 3. Plain text carries no size, so the row length
    // has to come from the square root of its length.
    EXPECT_FALSE(Board::FromString("P.......", &error));
    EXPECT_NE(error.find("not a square"), std::string::npos) << error;
    EXPECT_FALSE(Board::FromString("", &error));
}
