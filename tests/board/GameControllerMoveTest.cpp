// One swipe, one move: how far the piece slides, which blocks it pushes and how their tweens
// are timed, what the board array holds at once, and the cells recorded as crossed.
#include <map>

#include "BoardTestScene.h"

namespace {
// Times are in seconds, at 0.05 s for each cell travelled. The delay is what remains of the
// piece's own move, so delay plus duration equals count times 0.05: a block going one cell while
// the piece goes two waits 0.05 s.
struct PushCase {
    int from;
    int to;
    float duration;
    float delay;
};

// Blocked cases leave the numbers at zero and after empty, because the test then compares the
// board with before and returns early.
struct MoveCase {
    std::string name;
    std::string before;
    SwipeDirection direction;
    bool moves;
    // The change in cell number for one cell of travel: 1 for TOP_RIGHT, -1 for BOTTOM_LEFT, 5 for
    // TOP_LEFT and -5 for BOTTOM_RIGHT.
    int step;
    // How many cells the piece slides, which equals the number of empty cells from the piece up to
    // the limit. Blocks in between don't stop it; they are packed into the far end.
    int count;
    // The cell that ends the run: the last one before the edge, or the cell of the first fixed
    // block on the way.
    int limit;
    int target;
    // Listed nearest to the piece first. A block already resting against a fixed block appears
    // with from equal to to, while one resting on the edge cell isn't listed.
    std::vector<PushCase> pushes;
    // Begins with the starting cell and leaves out the target.
    std::vector<int> travel;
    std::string after;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

using SD = SwipeDirection;
// In TwoBlocksDownAColumn the piece is on 24 with blocks on 19 and 9, and the run ends at 4. Cells
// 14 and 4 are empty, so count is 2 and the target is 24 - 2 * 5 = 14. The blocks pack against the
// edge: 9 goes to 4 and 19 goes to 9.
const MoveCase kMoves[] = {
    {"LastColumnTopRight", Cells({{14, 'P'}}), SD::TOP_RIGHT, false, 0, 0, 0, 0, {}, {}, ""},
    {"FixedNeighbour", Cells({{12, 'P'}, {13, 'C'}}), SD::TOP_RIGHT, false, 0, 0, 0, 0, {}, {}, ""},
    {"BlocksWithoutGap", Cells({{12, 'P'}, {13, 'B'}, {14, 'B'}}), SD::TOP_RIGHT, false, 0, 0, 0, 0, {}, {}, ""},
    {"LastRowTopLeft", Cells({{22, 'P'}}), SD::TOP_LEFT, false, 0, 0, 0, 0, {}, {}, ""},
    {"FirstRowBottomRight", Cells({{2, 'P'}}), SD::BOTTOM_RIGHT, false, 0, 0, 0, 0, {}, {}, ""},
    {"FirstColumnBottomLeft", Cells({{10, 'P'}}), SD::BOTTOM_LEFT, false, 0, 0, 0, 0, {}, {}, ""},
    {"FixedNeighbourBottomLeft", Cells({{12, 'P'}, {11, 'C'}, {10, 'B'}}), SD::BOTTOM_LEFT, false, 0, 0, 0, 0, {}, {}, ""},
    {"NoDirection", Cells({{12, 'P'}}), SD::NONE, false, 0, 0, 0, 0, {}, {}, ""},
    {"PushOneToTheEdge", Cells({{12, 'P'}, {13, 'B'}}), SD::TOP_RIGHT, true, 1, 1, 14, 13,
     {{13, 14, 0.05f, 0.0f}}, {12}, Cells({{13, 'P'}, {14, 'B'}})},
    {"GapBeforeTheBlock", Cells({{10, 'P'}, {12, 'B'}, {14, 'B'}}), SD::TOP_RIGHT, true, 1, 2, 14, 12,
     {{12, 13, 0.05f, 0.05f}}, {10, 11}, Cells({{12, 'P'}, {13, 'B'}, {14, 'B'}})},
    {"EmptyColumnTopLeft", Cells({{12, 'P'}}), SD::TOP_LEFT, true, 5, 2, 22, 22, {}, {12, 17}, Cells({{22, 'P'}})},
    {"FixedBlockCutsTheRun", Cells({{10, 'P'}, {11, 'B'}, {13, 'C'}}), SD::TOP_RIGHT, true, 1, 1, 13, 11,
     {{11, 12, 0.05f, 0.0f}}, {10}, Cells({{11, 'P'}, {12, 'B'}, {13, 'C'}})},
    {"BlockAgainstFixedStays", Cells({{10, 'P'}, {12, 'B'}, {13, 'C'}}), SD::TOP_RIGHT, true, 1, 1, 13, 11,
     {{12, 12, 0.0f, 0.05f}}, {10}, Cells({{11, 'P'}, {12, 'B'}, {13, 'C'}})},
    {"PushDownARow", Cells({{12, 'P'}, {7, 'B'}}), SD::BOTTOM_RIGHT, true, -5, 1, 2, 7,
     {{7, 2, 0.05f, 0.0f}}, {12}, Cells({{7, 'P'}, {2, 'B'}})},
    {"EdgeBlockWithoutGapIsLeft", Cells({{12, 'P'}, {10, 'B'}}), SD::BOTTOM_LEFT, true, -1, 1, 10, 11, {}, {12},
     Cells({{11, 'P'}, {10, 'B'}})},
    {"TwoBlocksPacked", Cells({{0, 'P'}, {2, 'B'}, {3, 'B'}}), SD::TOP_RIGHT, true, 1, 2, 4, 2,
     {{2, 3, 0.05f, 0.05f}, {3, 4, 0.05f, 0.05f}}, {0, 1}, Cells({{2, 'P'}, {3, 'B'}, {4, 'B'}})},
    {"TwoBlocksDownAColumn", Cells({{24, 'P'}, {19, 'B'}, {9, 'B'}}), SD::BOTTOM_RIGHT, true, -5, 2, 4, 14,
     {{19, 9, 0.1f, 0.0f}, {9, 4, 0.05f, 0.05f}}, {24, 19}, Cells({{14, 'P'}, {9, 'B'}, {4, 'B'}})},
    {"FixedBlockMidColumn", Cells({{3, 'P'}, {8, 'B'}, {18, 'C'}, {23, 'B'}}), SD::TOP_LEFT, true, 5, 1, 18, 8,
     {{8, 13, 0.05f, 0.0f}}, {3}, Cells({{8, 'P'}, {13, 'B'}, {18, 'C'}, {23, 'B'}})},
};
}  // namespace

// Each case runs on a new fixture, so moveCount starts at 0 and a single swipe is expected in the
// trace.
class GameControllerMoveTest : public BoardTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(GameControllerMoveTest, SwipeMovesAsTheBoardAllows) {
    const MoveCase& c = GetParam();
    Build();
    SetBoard(c.before);
    GameController& g = *controller;
    // Set by hand so the swipe starts from a ready controller; a move must clear it and a blocked
    // swipe must leave it set.
    g.isReady = true;
    const int b = piece->blockIndex;
    std::map<int, Block*> before = LiveBlocks();

    PoolVector<GameController::Push> plan;
    // Planned before the swipe, because OnSwipe rewrites the board array at once and the same call
    // would then see the blocks on their new cells.
    if (c.moves) plan = g.PlanPushes(b, c.step, c.count, c.limit);

    g.OnSwipe(c.direction);

    const auto swipes = Events("swipe");
    ASSERT_EQ(swipes.size(), 1u);
    EXPECT_EQ(swipes[0]["dir"], std::string(SwipeDirectionName(c.direction)));
    EXPECT_EQ(swipes[0]["result"], c.moves ? "moved" : "blocked");

    if (!c.moves) {
        EXPECT_EQ(g.BoardString(), c.before);
        EXPECT_TRUE(g.isReady);
        EXPECT_EQ(g.moveCount, 0);
        EXPECT_TRUE(g.listTravel.empty());
        EXPECT_TRUE(Events("move").empty());
        // Comparing pointers shows that the same blocks are still there, which equal board strings
        // alone would not prove.
        for (auto [cell, block] : before) EXPECT_EQ(g.blocks[static_cast<std::size_t>(cell)], block);
        return;
    }

    // The plan MoveCharater tweens by: who goes where, how long, after which delay.
    ASSERT_EQ(plan.size(), c.pushes.size());
    for (std::size_t k = 0; k < plan.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(plan[k].from, c.pushes[k].from);
        EXPECT_EQ(plan[k].to, c.pushes[k].to);
        EXPECT_FLOAT_EQ(plan[k].duration, c.pushes[k].duration);
        EXPECT_FLOAT_EQ(plan[k].delay, c.pushes[k].delay);
        EXPECT_EQ(plan[k].block, before[c.pushes[k].from]);
    }

    const auto moves = Events("move");
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0]["from"], b);
    EXPECT_EQ(moves[0]["to"], c.target);
    EXPECT_EQ(moves[0]["count"], c.count);
    EXPECT_EQ(moves[0]["limit"], c.limit);
    // Starts as an empty array because a default JSON value is null, which would not equal the
    // empty list traced when nothing is pushed.
    nlohmann::json pushed = nlohmann::json::array();
    for (const PushCase& p : c.pushes) pushed.push_back({p.from, p.to});
    EXPECT_EQ(moves[0]["pushed"], pushed);

    // The board array holds the final state at once, while the tweens play.
    EXPECT_EQ(g.BoardString(), c.after);
    EXPECT_EQ(piece->blockIndex, c.target);
    EXPECT_EQ(g.listTravel, c.travel);
    EXPECT_FALSE(g.isReady);
    EXPECT_EQ(g.moveCount, 1);
    for (const PushCase& p : c.pushes) EXPECT_EQ(g.blocks[static_cast<std::size_t>(p.to)], before[p.from]);

    // Two frames in (1/30 s), a block whose push waits for the piece has not moved yet.
    StepFrames(*engine, 2);
    for (const PushCase& p : c.pushes) {
        // The limit lies between the 0.033 s that have passed and 0.05 s, the shortest delay in
        // the table other than zero, so it picks out the blocks that must still be waiting.
        if (p.delay > 0.04f) {
            EXPECT_EQ(before[p.from]->transform().position(), g.positionOrigins[static_cast<std::size_t>(p.from)]);
        }
    }

    // Every tween of the move ends together, with everything on its new cell.
    StepFrames(*engine, c.count * 3 + 2);
    EXPECT_EQ(piece->transform().position(), g.positionOrigins[static_cast<std::size_t>(c.target)]);
    for (const PushCase& p : c.pushes)
        EXPECT_EQ(before[p.from]->transform().position(), g.positionOrigins[static_cast<std::size_t>(p.to)]);
}

INSTANTIATE_TEST_SUITE_P(Cases, GameControllerMoveTest, ::testing::ValuesIn(kMoves),
                         [](const ::testing::TestParamInfo<MoveCase>& info) { return info.param.name; });
