// The spawner with scripted draws: owed fixed blocks first, else one random block on a
// crossed, a cleared or any free cell, in the order of draws the rules fix.
#include <map>

#include "BoardTestScene.h"

namespace {
// Scripts hold raw draws, so a chance of 0.2 is written F(0.2f), while a bare integer is a pick
// from a list: 1 takes the second entry.
std::uint32_t F(float f) { return Random::RawFor01(f); }

struct SpawnCase {
    std::string name;
    std::string board;
    // Put into the controller's lists before the run: cells owed a fixed block, cells crossed and
    // cells cleared. The piece or a block may already stand on some of them.
    std::vector<int> owed, travel, explode;
    int level;
    // The first draw must be below this for a random block to appear: 0.5 against 0.5 places
    // nothing, and neither does 1.0 against 1.0.
    float rate;
    std::vector<std::uint32_t> draws;  // scripted, all of which the run must take
    std::string after;
    int constDelta;
};

// GoogleTest finds this by argument type and prints the name instead of the bytes of the struct.
void PrintTo(const SpawnCase& c, std::ostream* os) { *os << c.name; }

const SpawnCase kSpawns[] = {
    {"OwedFixedBlocks", Cells({{12, 'P'}}), {6, 16}, {12, 13}, {3}, 0, 0.5f, {},
     Cells({{12, 'P'}, {6, 'C'}, {16, 'C'}}), 2},
    {"PieceOnTheOwedCell", Cells({{6, 'P'}}), {6}, {}, {}, 0, 1.0f, {F(0.0f), 0, F(0.9f)},
     Cells({{6, 'P'}, {0, 'B'}}), 0},
    {"OwedCellFilledSinceIsSkipped", Cells({{12, 'P'}, {7, 'B'}}), {6, 7}, {}, {}, 0, 1.0f, {},
     Cells({{12, 'P'}, {6, 'C'}, {7, 'B'}}), 1},
    {"EveryOwedCellFilled", Cells({{12, 'P'}, {7, 'B'}}), {7}, {3}, {}, 0, 1.0f, {}, Cells({{12, 'P'}, {7, 'B'}}), 0},
    {"CrossedCell", Cells({{12, 'P'}}), {}, {10, 11}, {3}, 0, 0.5f, {F(0.2f), F(0.4f), 1, F(0.9f)},
     Cells({{12, 'P'}, {11, 'B'}}), 0},
    {"ClearedCellAfterCrossedRefused", Cells({{12, 'P'}}), {}, {10, 11}, {3, 4}, 0, 0.5f,
     {F(0.2f), F(0.5f), F(0.3f), 1, F(0.9f)}, Cells({{12, 'P'}, {4, 'B'}}), 0},
    {"FreeCellWhenBothRefused", Cells({{12, 'P'}}), {}, {10}, {3}, 0, 0.5f,
     {F(0.2f), F(0.5f), F(0.5f), 12, F(0.9f)}, Cells({{12, 'P'}, {13, 'B'}}), 0},
    {"FreeCellWithoutListDraws", Cells({{12, 'P'}}), {}, {}, {}, 0, 0.5f, {F(0.2f), 12, F(0.9f)},
     Cells({{12, 'P'}, {13, 'B'}}), 0},
    {"FreeCellsSkipFilledOnes", Cells({{12, 'P'}, {0, 'B'}, {1, 'B'}, {2, 'C'}}), {}, {}, {}, 0, 0.5f,
     {F(0.2f), 0, F(0.9f)}, Cells({{12, 'P'}, {0, 'B'}, {1, 'B'}, {2, 'C'}, {3, 'B'}}), 0},
    {"PieceCellLeavesTheCrossedList", Cells({{12, 'P'}}), {}, {12}, {}, 0, 1.0f, {F(0.2f), 0, F(0.9f)},
     Cells({{12, 'P'}, {0, 'B'}}), 0},
    {"CrossedCellFilledSinceIsLeftOut", Cells({{12, 'P'}, {10, 'B'}}), {}, {10}, {10}, 0, 1.0f,
     {F(0.2f), 0, F(0.9f)}, Cells({{12, 'P'}, {10, 'B'}, {0, 'B'}}), 0},
    {"RateNotReached", Cells({{12, 'P'}}), {}, {10}, {3}, 0, 0.5f, {F(0.5f)}, Cells({{12, 'P'}}), 0},
    {"RateOneDrawOfOne", Cells({{12, 'P'}}), {}, {10}, {}, 0, 1.0f, {F(1.0f)}, Cells({{12, 'P'}}), 0},
    {"FirstLevelNeverFixed", Cells({{12, 'P'}}), {}, {10}, {}, 0, 1.0f, {F(0.0f), F(0.0f), 0, F(0.0f)},
     Cells({{12, 'P'}, {10, 'B'}}), 0},
    {"SecondLevelFixed", Cells({{12, 'P'}}), {}, {10}, {}, 1, 1.0f, {F(0.0f), F(0.0f), 0, F(0.04f)},
     Cells({{12, 'P'}, {10, 'C'}}), 1},
    {"SecondLevelNormalAtTheRate", Cells({{12, 'P'}}), {}, {10}, {}, 1, 1.0f, {F(0.0f), F(0.0f), 0, F(0.05f)},
     Cells({{12, 'P'}, {10, 'B'}}), 0},
};
}  // namespace

class GameControllerSpawnTest : public BoardTest, public ::testing::WithParamInterface<SpawnCase> {};

TEST_P(GameControllerSpawnTest, SpawnsByTheDraws) {
    const SpawnCase& c = GetParam();
    Build();
    SetBoard(c.board);
    // Build sets the level index back to 0, so the case's level has to come after it.
    LevelManager::SetCurrentLevelIndex(*engine, c.level);
    GameController& g = *controller;
    g.listConstBlock = c.owed;
    g.listTravel = c.travel;
    g.listExplode = c.explode;
    std::map<int, Block*> before = LiveBlocks();
    const int constBefore = g.constBlockCount;
    engine->random().Script(c.draws);
    const std::uint64_t drawsBefore = engine->random().Draws();

    // The routine runs up to its first wait inside this call, so the results can be checked before
    // any frame passes.
    const RoutineHandle run = g.StartRoutine(g.GenerateBlock(c.rate));

    EXPECT_EQ(engine->random().Draws() - drawsBefore, c.draws.size());
    EXPECT_EQ(g.BoardString(), c.after);
    EXPECT_EQ(g.constBlockCount - constBefore, c.constDelta);
    // Comparing pointers shows that blocks already there were neither replaced nor moved, which
    // the board string alone would miss.
    for (auto [cell, block] : before) EXPECT_EQ(g.blocks[static_cast<std::size_t>(cell)], block) << cell;
    // The lists are used up even when nothing was placed; leftovers would steer the next turn's
    // spawn.
    EXPECT_TRUE(g.listConstBlock.empty());
    EXPECT_TRUE(g.listTravel.empty());
    EXPECT_TRUE(g.listExplode.empty());
    // A run that placed something pauses before it ends; one that placed nothing ends at once.
    const bool created = c.after != c.board;
    EXPECT_EQ(run && run.IsRunning(), created);
    StepFrames(*engine, 10);
    EXPECT_FALSE(run.IsRunning());
}

INSTANTIATE_TEST_SUITE_P(Cases, GameControllerSpawnTest, ::testing::ValuesIn(kSpawns),
                         [](const ::testing::TestParamInfo<SpawnCase>& info) { return info.param.name; });

TEST_F(BoardTest, SpawnWaitsForTheLevelUpAnnouncement) {
    Build();
    GameController& g = *controller;
    g.listTravel = {10};
    LevelUp::isRun(*engine) = true;
    const RoutineHandle run = g.StartRoutine(g.GenerateBlock(1.0f));
    StepFrames(*engine, 20);
    EXPECT_TRUE(run.IsRunning());
    // The cell is chosen only after the flag falls, so a waiting run leaves the list as it was.
    EXPECT_EQ(g.listTravel, std::vector<int>{10});
    EXPECT_EQ(g.BoardString(), Cells({{12, 'P'}}));
    LevelUp::isRun(*engine) = false;
    // 0.0 passes the rate, 0.0 accepts the crossed list, index 0 is cell 10 and 0.9 makes a normal
    // block.
    engine->random().Script({F(0.0f), F(0.0f), 0, F(0.9f)});
    StepFrames(*engine, 2);
    EXPECT_EQ(g.BoardString(), Cells({{12, 'P'}, {10, 'B'}}));
    EXPECT_TRUE(g.listTravel.empty());
}
