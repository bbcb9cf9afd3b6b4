// The built-in player's choice on a board: a move that clears a line before any other, else
// one that moves, else none.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "app/AutoPlayer.h"
#include "board/Board.h"
#include "support/BoardCells.h"

namespace {
Board Parse(const std::string& cells) {
    std::string error;
    std::optional<Board> board = Board::FromString(cells, &error);
    EXPECT_TRUE(board) << error;
    return board.value_or(Board());
}

struct ChoiceCase {
    std::string name;
    std::string board;
    SwipeDirection choice;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

const ChoiceCase kChoices[] = {
    // Three directions move; only pushing the block on 9 down to 4 fills row 0.
    {"TheClearingMove", Cells({{0, 'B'}, {1, 'B'}, {2, 'B'}, {3, 'B'}, {9, 'B'}, {14, 'P'}}),
     SwipeDirection::BOTTOM_RIGHT},
    {"TheOnlyMove", Cells({{12, 'P'}, {14, '.'}}, 'B'), SwipeDirection::TOP_RIGHT},
    {"NoMove", Cells({{0, 'P'}, {1, 'C'}, {5, 'C'}}), SwipeDirection::NONE},
};
}  // namespace

class AutoPlayerChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(AutoPlayerChoiceTest, PrefersAClearingMove) {
    const ChoiceCase& c = GetParam();
    const Board board = Parse(c.board);
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        AutoPlayer player(seed);
        EXPECT_EQ(player.Choose(board), c.choice) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AutoPlayerChoiceTest, ::testing::ValuesIn(kChoices),
                         [](const ::testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

// With nothing to clear, the draw spreads over the directions that move, and only those.
TEST(AutoPlayerChoiceTest, DrawsAmongTheMovingDirections) {
    const Board board = Parse(Cells({{10, 'P'}}));  // BOTTOM_LEFT is the edge
    AutoPlayer player(7);
    std::set<SwipeDirection> seen;
    for (int k = 0; k < 200; ++k) seen.insert(player.Choose(board));
    EXPECT_EQ(seen, (std::set<SwipeDirection>{SwipeDirection::TOP_LEFT, SwipeDirection::BOTTOM_RIGHT,
                                              SwipeDirection::TOP_RIGHT}));
}
