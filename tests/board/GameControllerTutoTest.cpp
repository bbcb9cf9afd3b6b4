// The menu's demonstration: four scripted moves on a 5 x 5 board, played through the normal
// rules with the tutorial flag set, repeated until stopped.
#include "BoardTestScene.h"

namespace {
struct Moved {
    int from;
    int to;
    nlohmann::json pushed;
    friend bool operator==(const Moved&, const Moved&) = default;
};

std::vector<Moved> MovesOf(const std::vector<nlohmann::json>& events) {
    std::vector<Moved> out;
    for (const auto& e : events) out.push_back({e["from"], e["to"], e["pushed"]});
    return out;
}

void PrintTo(const Moved& m, std::ostream* os) { *os << m.from << "->" << m.to << " " << m.pushed.dump(); }
}  // namespace

TEST_F(BoardTest, TutoPlaysFourMovesAndLeavesAnEmptyBoard) {
    Build({.cells = 25, .continueMenu = false, .hand = true});
    Tutorial::isTuto(*engine) = true;
    audio.Clear();
    controller->StartTuto();
    EXPECT_TRUE(controller->isReady);
    StepFrames(*engine, 60);  // the first five blocks, then the first gesture
    EXPECT_TRUE(hand->gameObject().activeSelf());
    EXPECT_TRUE(hand->enabled());
    EXPECT_EQ(controller->BoardString(), std::string(12, '.') + "P" + std::string(6, '.') + "BBBBB" + ".");

    StepFrames(*engine, 11 * 60);  // to 12 s: one pass and the next pass's blocks
    const std::vector<Moved> firstPass = {{12, 14, nlohmann::json::array()},
                                          {14, 19, nlohmann::json::parse("[[19,24]]")},
                                          {19, 15, nlohmann::json::array()},
                                          {15, 5, nlohmann::json::parse("[[5,0]]")}};
    EXPECT_EQ(MovesOf(Events("move")), firstPass);
    const auto clears = Events("clear");
    ASSERT_EQ(clears.size(), 2u);
    EXPECT_EQ(clears[0]["cells"], (std::vector<int>{20, 21, 22, 23, 24}));
    EXPECT_EQ(clears[1]["cells"], (std::vector<int>{0, 1, 2, 3, 4}));

    StepFrames(*engine, 90);  // the second pass's first swipe
    std::vector<Moved> expected = firstPass;
    expected.push_back({5, 9, nlohmann::json::array()});
    EXPECT_EQ(MovesOf(Events("move")), expected);

    // Quiet and barren: no pickups, no spawns beyond the script's own, no play sounds.
    EXPECT_TRUE(Events("pickup").empty());
    EXPECT_EQ(Events("spawn").size(), 15u);
    EXPECT_EQ(CountPlays("pop"), 0);
    EXPECT_EQ(CountPlays("move"), 0);
    EXPECT_EQ(controller->moveCount, 5);
}

TEST_F(BoardTest, StopTutoEndsTheScriptAtOnce) {
    Build({.cells = 25, .continueMenu = false, .hand = true});
    Tutorial::isTuto(*engine) = true;
    controller->StartTuto();
    StepFrames(*engine, 150);  // 2.5 s: after the first swipe, in a wait
    ASSERT_EQ(Events("move").size(), 1u);
    const std::string board = controller->BoardString();
    controller->StopTuto();
    EXPECT_FALSE(hand->gameObject().activeSelf());
    StepFrames(*engine, 900);
    EXPECT_EQ(Events("move").size(), 1u);
    EXPECT_EQ(controller->BoardString(), board);
    EXPECT_EQ(Events("spawn").size(), 5u);
}
