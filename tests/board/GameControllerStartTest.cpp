// The start step builds the board from the scene's cell templates; InitGame places the
// opening blocks one after another and only then opens the gate.
#include <cmath>

#include "BoardTestScene.h"

namespace {
struct StartCase {
    int cells;
    int nRow;
    int startCell;
};
}  // namespace

class GameControllerStartTest : public BoardTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(GameControllerStartTest, BuildsTheBoardFromTheTemplates) {
    const StartCase c = GetParam();
    LevelManager::SetCurrentLevelIndex(*engine, 5);  // a previous game left the level behind
    Build({.cells = c.cells, .continueMenu = true, .hand = true});
    GameController& g = *controller;

    EXPECT_EQ(g.nRow, c.nRow);
    EXPECT_EQ(piece->blockIndex, c.startCell);
    EXPECT_EQ(LevelManager::CurrentLevelIndex(*engine), 0);
    EXPECT_EQ(LevelManager::CurrentLevel(*engine).score, 10);
    EXPECT_EQ(engine->time().targetFrameRate(), 60);
    ASSERT_EQ(g.blocks.size(), static_cast<std::size_t>(c.cells));
    ASSERT_EQ(g.positionOrigins.size(), static_cast<std::size_t>(c.cells));
    for (int i = 0; i < c.cells; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g.blocks[static_cast<std::size_t>(i)], nullptr);
        EXPECT_FALSE(templates[static_cast<std::size_t>(i)]->gameObject().activeSelf());
        // Cell i lies at column i mod nRow (x) and row i / nRow (z).
        const Vector3 p = g.positionOrigins[static_cast<std::size_t>(i)];
        EXPECT_EQ(p, Vector3(static_cast<float>(i % c.nRow), 0.0f, static_cast<float>(i / c.nRow)));
    }
    EXPECT_FALSE(constTemplate->gameObject().activeSelf());
    EXPECT_FALSE(continueMenu->gameObject().activeSelf());
    EXPECT_FALSE(hand->gameObject().activeSelf());
    EXPECT_EQ(continueMenu->oncomplete.Count(), 1u);
    EXPECT_FALSE(g.isReady);
    EXPECT_EQ(g.moveCount, 0);
    EXPECT_EQ(g.BoardString(), std::string(static_cast<std::size_t>(c.startCell), '.') + "P" +
                                   std::string(static_cast<std::size_t>(c.cells - c.startCell - 1), '.'));
    // The sound effects and the controller's own clip are loaded ahead of use.
    const std::vector<std::string>& preloaded = audio.Preloaded();
    EXPECT_NE(std::find(preloaded.begin(), preloaded.end(), "pop"), preloaded.end());
    EXPECT_NE(std::find(preloaded.begin(), preloaded.end(), "music"), preloaded.end());
}

// 16 cells: the start cell is N / 2 = 8 (row 2, column 0), not the geometric middle.
INSTANTIATE_TEST_SUITE_P(Sizes, GameControllerStartTest,
                         ::testing::Values(StartCase{25, 5, 12}, StartCase{16, 4, 8}));

TEST_F(BoardTest, StartAndTeardownWithoutContinueMenuOrHand) {
    LogCapture log;
    Build({.cells = 25, .continueMenu = false, .hand = false});
    EXPECT_EQ(controller->nRow, 5);
    engine->DestroyImmediate(controller->gameObject());
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

// The offer's answer reaches the controller only while it lives: once it is gone, an answer
// (from an offer still on screen) calls nothing.
TEST_F(BoardTest, TeardownUnhooksTheContinueMenu) {
    Build();
    ASSERT_EQ(continueMenu->oncomplete.Count(), 1u);
    engine->DestroyImmediate(controller->gameObject());
    controller = nullptr;
    continueMenu->oncomplete.Raise(false);
    continueMenu->oncomplete.Raise(true);
    StepFrames(*engine, 2);
    EXPECT_TRUE(Events("continue").empty());
}

TEST_F(BoardTest, InitGamePlacesNineBlocksOneByOneThenOpensTheGate) {
    Build();
    controller->StartGame();
    std::vector<int> seen;  // blocks on the board, frame by frame, until the gate opens
    ASSERT_TRUE(StepUntil([&] {
        int n = 0;
        for (int i = 0; i < 25; ++i) n += controller->HasBlock(i) ? 1 : 0;
        if (seen.empty() || seen.back() != n) seen.push_back(n);
        return controller->isReady;
    }));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_FALSE(controller->HasBlock(12));
    EXPECT_EQ(controller->constBlockCount, 0);
    const std::string cells = controller->BoardString();
    EXPECT_EQ(std::count(cells.begin(), cells.end(), 'B'), 9);
    EXPECT_EQ(std::count(cells.begin(), cells.end(), 'C'), 0);
    const auto spawns = Events("spawn");
    ASSERT_EQ(spawns.size(), 9u);
    for (const auto& s : spawns) EXPECT_EQ(s["kind"], "block");
    // One block every 0.125 s by the clock: at 60 frames per second, 8 and 7 frames apart in
    // turn, the ninth exactly one second after the first.
    std::vector<int> gaps;
    for (std::size_t i = 1; i < spawns.size(); ++i) gaps.push_back(spawns[i]["f"].get<int>() - spawns[i - 1]["f"].get<int>());
    EXPECT_EQ(gaps, (std::vector<int>{8, 7, 8, 7, 8, 7, 8, 7}));
    const auto boards = Events("board");
    ASSERT_EQ(boards.size(), 1u);
    // The gate opens at the end of the last block's pause (0.125 s and the end of its frame).
    EXPECT_EQ(boards[0]["f"].get<int>() - spawns.back()["f"].get<int>(), 8);
    EXPECT_EQ(boards[0]["cells"], cells);
    EXPECT_EQ(boards[0]["level"], 0);
    EXPECT_EQ(boards[0]["score"], 0);
}

// Blocks appear on the cell's own template's place, under the template's parent.
TEST_F(BoardTest, GenerateBlockCopiesTheTemplateOntoItsCell) {
    Build();
    Block* b = controller->GenerateBlock(7, templates[7]);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(controller->blocks[7], b);
    EXPECT_NE(b, templates[7]);
    EXPECT_TRUE(b->gameObject().activeSelf());
    EXPECT_EQ(b->transform().position(), controller->positionOrigins[7]);
    EXPECT_EQ(b->transform().parent(), templates[7]->transform().parent());
    Block* fixed = controller->GenerateBlock(3, constTemplate);
    EXPECT_NE(dynamic_cast<ConstBlock*>(fixed), nullptr);
    EXPECT_EQ(fixed->transform().position(), controller->positionOrigins[3]);
    EXPECT_EQ(controller->BoardString().substr(0, 8), "...C...B");
}
