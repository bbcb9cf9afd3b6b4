// The end of a turn: the move test, the gate, the continue that blows the piece's row and
// column clear, and the game over that posts the score once.
#include "BoardTestScene.h"

namespace {
struct CanMoveCase {
    std::string name;
    std::string board;
    bool canMove;
};

void PrintTo(const CanMoveCase& c, std::ostream* os) { *os << c.name; }

const CanMoveCase kCanMove[] = {
    {"BoardFull", Cells({{12, 'P'}}, 'B'), false},
    {"OnlyTheEdgeBeyondABlock", Cells({{12, 'P'}, {14, '.'}}, 'B'), true},
    {"FixedBlockBeforeTheGap", Cells({{12, 'P'}, {13, 'C'}, {14, '.'}}, 'B'), false},
    {"CornerWalledByFixedBlocks", Cells({{0, 'P'}, {1, 'C'}, {5, 'C'}}), false},
    {"EmptyEdgeCellDownTheColumn", Cells({{24, 'P'}, {4, '.'}}, 'B'), true},
    {"EverythingFullAroundTheCorner", Cells({{24, 'P'}}, 'B'), false},
    {"EmptyNeighbour", Cells({{12, 'P'}, {11, '.'}}, 'B'), true},
    {"GapBehindAFixedBlockDoesNotCount", Cells({{10, 'P'}, {11, 'B'}, {12, 'C'}, {13, '.'}, {14, '.'}}, 'B'), false},
};
}  // namespace

class CanMoveTest : public BoardTest, public ::testing::WithParamInterface<CanMoveCase> {};

TEST_P(CanMoveTest, FindsAMoveExactlyWhenOneExists) {
    const CanMoveCase& c = GetParam();
    Build();
    SetBoard(c.board);
    EXPECT_EQ(controller->CanMove(), c.canMove);
    EXPECT_EQ(controller->IsGameOver(), !c.canMove);
}

INSTANTIATE_TEST_SUITE_P(Cases, CanMoveTest, ::testing::ValuesIn(kCanMove),
                         [](const ::testing::TestParamInfo<CanMoveCase>& info) { return info.param.name; });

// The move test and the swipe agree: on many boards, CanMove is true exactly when one of the
// four swipes would move the piece.
TEST_F(BoardTest, CanMoveAgreesWithTheSwipes) {
    Build();
    std::uint32_t seed = 12345u;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int movable = 0;
    for (int round = 0; round < 60; ++round) {
        std::string board(25, '.');
        for (char& ch : board) {
            const std::uint32_t r = next() % 10;
            ch = r < 6 ? 'B' : (r < 8 ? 'C' : '.');
        }
        board[next() % 25] = 'P';
        SetBoard(board);
        const bool canMove = controller->CanMove();
        bool anyMoves = false;
        for (SwipeDirection d : {SwipeDirection::TOP_LEFT, SwipeDirection::BOTTOM_RIGHT, SwipeDirection::TOP_RIGHT,
                                 SwipeDirection::BOTTOM_LEFT}) {
            SetBoard(board);
            controller->isReady = true;
            const int moves = controller->moveCount;
            controller->OnSwipe(d);
            anyMoves = anyMoves || controller->moveCount != moves;
            controller->StopAllRoutines();
        }
        EXPECT_EQ(canMove, anyMoves) << board;
        movable += canMove ? 1 : 0;
    }
    // Both outcomes were exercised.
    EXPECT_GT(movable, 0);
    EXPECT_LT(movable, 60);
}

TEST_F(BoardTest, ContinueBlowsThePiecesRowAndColumnClear) {
    Build();
    // Everything full but the piece on 12, cell 11 empty, a fixed block on 13.
    SetBoard(Cells({{12, 'P'}, {11, '.'}, {13, 'C'}}, 'B'));
    GameController& g = *controller;
    g.listExplode = {7};
    const int fixedBefore = g.constBlockCount;
    Block* corner = g.blocks[0].Get();
    audio.Clear();

    g.OnContinue(true);
    EXPECT_FALSE(g.isReady);
    const auto answers = Events("continue");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]["accepted"], true);

    bool readyAtClearing = true;
    ASSERT_TRUE(StepUntil([&] {
        if (!Events("continue_clear").empty()) {
            readyAtClearing = g.isReady;
            return true;
        }
        return false;
    }));
    EXPECT_FALSE(readyAtClearing);
    const auto cleared = Events("continue_clear");
    ASSERT_EQ(cleared.size(), 1u);
    // The row first, then the column, each in increasing order; the empty 11 is skipped.
    EXPECT_EQ(cleared[0]["cells"], (std::vector<int>{10, 13, 14, 2, 7, 17, 22}));
    EXPECT_EQ(g.listExplode, (std::vector<int>{7, 10, 13, 14, 2, 17, 22}));
    EXPECT_EQ(g.BoardString(), Cells({{12, 'P'}, {10, '.'}, {11, '.'}, {13, '.'}, {14, '.'}, {2, '.'}, {7, '.'},
                                      {17, '.'}, {22, '.'}},
                                     'B'));
    // The continue's own clearing is not a line clear: no count change, no pop, no pickups.
    EXPECT_EQ(g.constBlockCount, fixedBefore);
    EXPECT_EQ(CountPlays("pop"), 0);
    EXPECT_EQ(CountPlays("explosion"), 1);
    EXPECT_EQ(g.blocks[0], corner);

    ASSERT_TRUE(StepUntil([&] { return g.isReady; }, 120));
    StepFrames(*engine, 60);
    EXPECT_TRUE(Events("pickup").empty());
    EXPECT_TRUE(Events("spawn").size() == 23u);  // only SetBoard's blocks
    EXPECT_EQ(piece->transform().position(), g.positionOrigins[12]);
}

TEST_F(BoardTest, DeclinedContinuePostsTheScoreOnce) {
    Build();
    SetBoard(Cells({{0, 'P'}, {1, 'C'}, {5, 'C'}}));
    AudioSource* music = controller->gameObject().GetComponent<AudioSource>();
    music->Play();
    controller->OnContinue(false);
    StepFrames(*engine, 44);  // 0.73 s: not yet
    EXPECT_TRUE(Events("gameover").empty());
    StepFrames(*engine, 300);
    EXPECT_EQ(Events("gameover").size(), 1u);
    EXPECT_FALSE(controller->isReady);
    EXPECT_FALSE(music->isPlaying());
    EXPECT_FALSE(music->isPaused());
}

namespace {
struct DecisionCase {
    std::string name;
    int continueCount;
};
void PrintTo(const DecisionCase& c, std::ostream* os) { *os << c.name; }
}  // namespace

class GameOverDecisionTest : public BoardTest, public ::testing::WithParamInterface<DecisionCase> {};

// No move left and no continue to offer (already used, or no rewarded video ready): the turn
// goes straight to the game over, which posts the score once and keeps the gate shut.
TEST_P(GameOverDecisionTest, NoMoveEndsTheGame) {
    Build();
    SetBoard(Cells({{0, 'P'}, {1, 'C'}, {5, 'C'}}));
    controller->continueCount = GetParam().continueCount;
    controller->StartRoutine(controller->CheckResult());
    StepFrames(*engine, 300);
    const auto decisions = Events("decision");
    ASSERT_EQ(decisions.size(), 1u);
    EXPECT_EQ(decisions[0]["result"], "gameover");
    EXPECT_EQ(Events("gameover").size(), 1u);
    EXPECT_EQ(controller->continueCount, GetParam().continueCount);
    EXPECT_FALSE(controller->isReady);
    EXPECT_FALSE(continueMenu->gameObject().activeSelf());
    const auto boards = Events("board");
    ASSERT_EQ(boards.size(), 1u);
    EXPECT_EQ(boards[0]["cells"], controller->BoardString());
}

INSTANTIATE_TEST_SUITE_P(Cases, GameOverDecisionTest,
                         ::testing::Values(DecisionCase{"ContinueAlreadyUsed", 1}, DecisionCase{"NoVideoReady", 0}),
                         [](const ::testing::TestParamInfo<DecisionCase>& info) { return info.param.name; });

// ---- the gate -----------------------------------------------------------------------------

namespace {
std::vector<std::string> SwipeResults(const std::vector<nlohmann::json>& swipes) {
    std::vector<std::string> out;
    for (const auto& s : swipes) out.push_back(s["result"]);
    return out;
}
}  // namespace

TEST_F(BoardTest, SwipesBeforeTheOpeningBlocksAreDropped) {
    Build();
    controller->OnSwipe(SwipeDirection::TOP_RIGHT);  // before StartGame
    controller->StartGame();
    controller->OnSwipe(SwipeDirection::TOP_LEFT);
    StepFrames(*engine, 20);
    controller->OnSwipe(SwipeDirection::BOTTOM_LEFT);
    ASSERT_TRUE(StepUntil([&] { return controller->isReady; }));
    StepFrames(*engine, 60);
    EXPECT_EQ(SwipeResults(Events("swipe")), (std::vector<std::string>{"closed", "closed", "closed"}));
    EXPECT_EQ(controller->moveCount, 0);
    EXPECT_EQ(piece->blockIndex, 12);
    EXPECT_TRUE(Events("move").empty());
}

TEST_F(BoardTest, SwipesDuringAMoveAndItsResolutionAreDropped) {
    Build();
    // Pushing the block on 9 down to 4 fills row 0: the turn resolution waits for the explosion.
    SetBoard(Cells({{0, 'B'}, {1, 'B'}, {2, 'B'}, {3, 'B'}, {9, 'B'}, {14, 'P'}}));
    GameController& g = *controller;
    g.isReady = true;
    g.OnSwipe(SwipeDirection::BOTTOM_RIGHT);
    g.OnSwipe(SwipeDirection::TOP_LEFT);  // same instant
    StepFrames(*engine, 2);
    g.OnSwipe(SwipeDirection::TOP_LEFT);  // while sliding
    ASSERT_TRUE(StepUntil([&] { return !Events("clear").empty(); }));
    g.OnSwipe(SwipeDirection::TOP_LEFT);  // while the row explodes
    StepFrames(*engine, 20);
    g.OnSwipe(SwipeDirection::TOP_LEFT);
    ASSERT_TRUE(StepUntil([&] { return g.isReady; }));
    StepFrames(*engine, 30);
    EXPECT_EQ(SwipeResults(Events("swipe")),
              (std::vector<std::string>{"moved", "closed", "closed", "closed", "closed"}));
    EXPECT_EQ(g.moveCount, 1);
    EXPECT_EQ(piece->blockIndex, 9);
    const auto decisions = Events("decision");
    ASSERT_EQ(decisions.size(), 1u);
    EXPECT_EQ(decisions[0]["result"], "ready");
}

TEST_F(BoardTest, SwipesDuringALevelUpAreDropped) {
    Build();
    SetBoard(Cells({{12, 'P'}}));
    controller->isReady = true;
    LevelUp::isRun(*engine) = true;
    controller->OnSwipe(SwipeDirection::TOP_RIGHT);
    LevelUp::isRun(*engine) = false;
    StepFrames(*engine, 30);
    EXPECT_EQ(SwipeResults(Events("swipe")), std::vector<std::string>{"closed"});
    EXPECT_EQ(piece->blockIndex, 12);
    EXPECT_TRUE(controller->isReady);
    EXPECT_EQ(controller->moveCount, 0);
}

// A whole turn, in order: the move, the clearing, the spawn, the board and the decision.
TEST_F(BoardTest, TurnResolvesClearSpawnThenDecides) {
    Build();
    SetBoard(Cells({{0, 'B'}, {1, 'B'}, {2, 'B'}, {3, 'B'}, {9, 'B'}, {14, 'P'}}));
    GameController& g = *controller;
    g.isReady = true;
    audio.Clear();
    // Spawn: the draw passes the rate, the crossed cell 14 is taken, a normal block.
    engine->random().Script({Random::RawFor01(0.1f), Random::RawFor01(0.1f), 0, Random::RawFor01(0.9f)});
    g.OnSwipe(SwipeDirection::BOTTOM_RIGHT);
    ASSERT_TRUE(StepUntil([&] { return g.isReady; }));
    trace.Flush();
    std::vector<std::string> order;
    std::ifstream in(tracePath);
    std::string line;
    while (std::getline(in, line)) {
        const std::string ev = nlohmann::json::parse(line)["ev"];
        if (ev != "pickup" && ev != "sound" && (order.empty() || order.back() != "spawn" || ev != "spawn")) order.push_back(ev);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"spawn", "swipe", "move", "clear", "spawn", "board", "decision"}));
    EXPECT_EQ(CountPlays("move"), 1);
    EXPECT_EQ(CountPlays("pop"), 1);
    const auto clears = Events("clear");
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0]["cells"], (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(g.BoardString(), Cells({{9, 'P'}, {14, 'B'}}));
    EXPECT_TRUE(g.listTravel.empty());
    EXPECT_TRUE(g.listExplode.empty());
}

// The move sound stays out when the piece touched a pickup on the way (the pickup sounds).
class MoveSoundTest : public BoardTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MoveSoundTest, SilentAfterTouchingAPickup) {
    const bool touched = GetParam();
    Build();
    SetBoard(Cells({{12, 'P'}}));
    controller->isReady = true;
    piece->touchedItem = true;  // left over from an earlier move: cleared when this one starts
    controller->OnSwipe(SwipeDirection::TOP_RIGHT);
    EXPECT_FALSE(piece->touchedItem);
    piece->touchedItem = touched;
    audio.Clear();
    StepFrames(*engine, 8);
    EXPECT_EQ(CountPlays("move"), touched ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Touched, MoveSoundTest, ::testing::Bool());

TEST_F(BoardTest, RestartedTutoKeepsTheBlocksItFinds) {
    Build({.cells = 25, .continueMenu = false, .hand = true});
    Tutorial::isTuto(*engine) = true;
    controller->StartTuto();
    StepFrames(*engine, 20);  // part of row 4 is in place
    controller->StopTuto();
    std::vector<Block*> first;
    for (int i = 19; i <= 23; ++i) first.push_back(controller->blocks[static_cast<std::size_t>(i)].Get());
    controller->StartTuto();
    StepFrames(*engine, 40);
    for (int i = 19; i <= 23; ++i) {
        if (Block* was = first[static_cast<std::size_t>(i - 19)]) {
            EXPECT_EQ(controller->blocks[static_cast<std::size_t>(i)], was) << i;
        }
        EXPECT_TRUE(controller->HasBlock(i)) << i;
    }
    // Every block copy in the scene is on the board: none was orphaned.
    EXPECT_EQ(engine->FindObjectsOfType<Block>().size(), 5u);
}
