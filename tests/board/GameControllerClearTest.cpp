// Line clearing: full rows, then full columns, crossings cleared once and owed a fixed block,
// fixed blocks exploding like any block, and a line through the piece never counting as full.
#include "BoardTestScene.h"

namespace {
// Both ends are included: Range(5, 9) gives 5, 6, 7, 8, 9. If from is greater than to, the result
// is empty.
std::vector<int> Range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; ++i) v.push_back(i);
    return v;
}

// Keeps the order of the parts and any duplicates, which matters because the results are compared
// as clearing orders.
std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
}

// A board is one string of 25 characters, written as five joined literals with row 0 first, so the
// character at index 7 is row 1, column 2. When cleared is false the three lists are empty.
struct ClearCase {
    std::string name;
    std::string board;
    bool cleared;
    std::vector<int> cells;      // in clearing order
    // In TwoRowsTwoColumns, rows 1 and 3 take cells 5 to 9 and 15 to 19. Column 1 then adds 1, 11
    // and 21 to the cells, while 6 and 16 are already taken and become crossings. Column 3 does
    // the same with 8 and 18.
    std::vector<int> crossings;  // appended to listConstBlock, in order
    // The cleared cells that held a fixed block, which are listed in cells too. Each lowers
    // constBlockCount by one.
    std::vector<int> fixed;
};

// The test framework finds this overload by argument type and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const ClearCase& c, std::ostream* os) { *os << c.name; }

//                              row0    row1    row2    row3    row4
const ClearCase kClears[] = {
    {"RowZero", "BBBBB" "....." "..P.." "....." ".....", true, Range(0, 4), {}, {}},
    {"RowAndColumnZero", "BBBBB" "B...." "B.P.." "B...." "B....", true, {0, 1, 2, 3, 4, 5, 10, 15, 20}, {0}, {}},
    {"TwoRowsTwoColumns", "PB.B." "BBBBB" ".B.B." "BBBBB" ".B.B.", true,
     Join({Range(5, 9), Range(15, 19), {1, 11, 21, 3, 13, 23}}), {6, 16, 8, 18}, {}},
    {"FixedBlockInARow", "BBCBB" "....." "..P.." "....." ".....", true, Range(0, 4), {}, {2}},
    {"ColumnOnly", "....B" "....B" "..P.B" "....B" "....B", true, {4, 9, 14, 19, 24}, {}, {}},
    {"LineThroughThePiece", "....." "....." "BBPBB" "..B.." "..B..", false, {}, {}, {}},
    {"NothingFull", "BBBB." "B...." "B.P.." "B...." ".....", false, {}, {}, {}},
};
}  // namespace

class GameControllerClearTest : public BoardTest, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(GameControllerClearTest, ClearsFullLinesInOrder) {
    const ClearCase& c = GetParam();
    Build();
    SetBoard(c.board);
    GameController& g = *controller;
    g.listConstBlock = {99};  // earlier entries stay in front
    // Seeds the list with a cell that is about to be cleared, to test that it isn't added twice.
    // For RowZero the list starts as {4} and must end as {4, 0, 1, 2, 3}. With nothing to clear,
    // 98 is a marker that must survive.
    g.listExplode = {c.cells.empty() ? 98 : c.cells.back()};
    const std::vector<int> explodeBefore = g.listExplode;
    const int constBefore = g.constBlockCount;
    std::vector<Block*> cleared;
    // The pointers are taken now because CheckMatch empties these cells, while the block objects
    // live on until their explosion ends.
    for (int cell : c.cells) cleared.push_back(g.blocks[static_cast<std::size_t>(cell)].Get());
    audio.Clear();

    EXPECT_EQ(g.CheckMatch(), c.cleared);

    std::vector<int> constExpected = {99};
    constExpected.insert(constExpected.end(), c.crossings.begin(), c.crossings.end());
    EXPECT_EQ(g.listConstBlock, constExpected);
    EXPECT_EQ(g.constBlockCount, constBefore - static_cast<int>(c.fixed.size()));

    if (!c.cleared) {
        EXPECT_EQ(g.BoardString(), c.board);
        EXPECT_EQ(g.listExplode, explodeBefore);
        EXPECT_TRUE(Events("clear").empty());
        EXPECT_EQ(CountPlays("pop"), 0);
        return;
    }
    // listExplode gains the cleared cells in order, without repeating one it already held.
    std::vector<int> explodeExpected = explodeBefore;
    for (int cell : c.cells)
        if (std::find(explodeExpected.begin(), explodeExpected.end(), cell) == explodeExpected.end())
            explodeExpected.push_back(cell);
    EXPECT_EQ(g.listExplode, explodeExpected);
    for (int cell : c.cells) EXPECT_FALSE(g.HasBlock(cell)) << cell;
    // One sound for the whole call, not one for each line: TwoRowsTwoColumns clears four lines and
    // still expects a single pop.
    EXPECT_EQ(CountPlays("pop"), 1);

    const auto clears = Events("clear");
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0]["cells"], c.cells);
    EXPECT_EQ(clears[0]["crossings"], c.crossings);
    EXPECT_EQ(clears[0]["fixed"], c.fixed);

    // The cleared blocks explode and are gone 0.8 s later; each cleared cell then gets a pickup.
    StepFrames(*engine, 30);
    // At 30 frames, or 0.5 s, the blocks are off the board array but still active. The pointers
    // must not be used after the next step, when the objects are gone.
    for (Block* b : cleared) EXPECT_TRUE(b->gameObject().activeSelf());
    // This brings the total to 60 frames, or 1 s, which is past the pickups' 0.85 s wait.
    StepFrames(*engine, 30);
    const auto pickups = Events("pickup");
    ASSERT_EQ(pickups.size(), c.cells.size());
    for (std::size_t k = 0; k < pickups.size(); ++k) EXPECT_EQ(pickups[k]["cell"], c.cells[k]);
    // Blocks on the starting board minus those cleared. TwoRowsTwoColumns has 16 blocks and clears
    // 16 cells, so none may remain; the cell templates must not be counted either.
    EXPECT_EQ(engine->FindObjectsOfType<Block>().size(),
              static_cast<std::size_t>(std::count_if(c.board.begin(), c.board.end(),
                                                     [](char ch) { return ch == 'B' || ch == 'C'; })) -
                  c.cells.size());
}

// The case name becomes part of the test name, so it must be unique and made of plain letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, GameControllerClearTest, ::testing::ValuesIn(kClears),
                         [](const ::testing::TestParamInfo<ClearCase>& info) { return info.param.name; });

// A cleared fixed block gives the better gem chances: the same draw of 0.5 leaves a gem on
// the fixed block's cell and items on the others.
TEST_F(BoardTest, ClearedFixedBlockRaisesTheGemChance) {
    Build();
    SetBoard("BBCBB" "....." "..P.." "....." ".....");
    const std::uint32_t half = Random::RawFor01(0.5f);
    // One draw for each of the five cleared cells. As they are equal, the order in which the cells
    // draw doesn't matter, and just the odds can make the kinds differ.
    engine->random().Script({half, half, half, half, half});
    ASSERT_TRUE(controller->CheckMatch());
    StepFrames(*engine, 60);
    const auto pickups = Events("pickup");
    ASSERT_EQ(pickups.size(), 5u);
    for (const auto& p : pickups) EXPECT_EQ(p["kind"], p["cell"] == 2 ? "gem" : "item") << p.dump();
}

TEST_F(BoardTest, TutorialClearingLeavesNoPickupAndNoSound) {
    Build();
    Tutorial::isTuto(*engine) = true;
    SetBoard("BBBBB" "....." "..P.." "....." ".....");
    audio.Clear();
    ASSERT_TRUE(controller->CheckMatch());
    // 90 frames are 1.5 s, well past the 0.85 s wait, so a pickup that was merely late would have
    // shown up by now.
    StepFrames(*engine, 90);
    EXPECT_TRUE(Events("pickup").empty());
    EXPECT_TRUE(engine->FindObjectsOfType<Item>().empty());
    EXPECT_TRUE(engine->FindObjectsOfType<Gem>().empty());
    EXPECT_EQ(CountPlays("pop"), 0);
    // The cleared cells are still recorded in the tutorial; what is left out is the sound and the
    // pickup.
    EXPECT_EQ(controller->listExplode, Range(0, 4));
}

namespace {
// With blue off, a draw below 0.025 gives a blue gem, below 0.1 a gem, and anything else an item.
// With blue on, the limits are 0.33 and 0.77. A draw equal to a limit belongs to the next kind.
struct ItemCase {
    bool blue;
    float draw;
    const char* kind;
};
}  // namespace

class GenerateItemTest : public BoardTest, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(GenerateItemTest, DrawPicksThePickup) {
    const ItemCase c = GetParam();
    Build();
    // A separate generator checks the scripted value, so the engine's own script still holds its
    // one draw for the routine.
    Random probe;
    probe.Script({Random::RawFor01(c.draw)});
    ASSERT_EQ(probe.Range(0.0f, 1.0f), c.draw);  // the threshold draws land exactly
    engine->random().Script({Random::RawFor01(c.draw)});
    controller->StartRoutine(controller->GenerateItem(8, c.blue));
    EXPECT_TRUE(Events("pickup").empty());  // not before 0.85 s
    // 0.85 s is exactly 51 frames at 60 a second; one more avoids depending on how the frame times
    // round.
    StepFrames(*engine, 52);
    const auto pickups = Events("pickup");
    ASSERT_EQ(pickups.size(), 1u);
    EXPECT_EQ(pickups[0]["cell"], 8);
    EXPECT_EQ(pickups[0]["kind"], c.kind);

    std::vector<Component*> made;
    for (Item* i : engine->FindObjectsOfType<Item>()) made.push_back(i);
    for (Gem* g : engine->FindObjectsOfType<Gem>()) made.push_back(g);
    // Items and gems are searched for separately, so a total of one also shows that the pickup
    // isn't found under both types.
    ASSERT_EQ(made.size(), 1u);
    GameObject& copy = made[0]->gameObject();
    EXPECT_EQ(copy.transform().parent(), nullptr);
    EXPECT_TRUE(copy.activeSelf());
    const Vector3 at = copy.transform().position();
    EXPECT_FLOAT_EQ(at.x, controller->positionOrigins[8].x);
    EXPECT_FLOAT_EQ(at.z, controller->positionOrigins[8].z);
    // Made a string so that the comparisons below look at the text, not at pointer addresses.
    const std::string kind = c.kind;
    if (kind == "item") {
        EXPECT_NE(dynamic_cast<Item*>(made[0]), nullptr);
    }
    if (kind == "gem") {
        // A blue gem is also a Gem, so the second cast is needed to rule it out.
        EXPECT_TRUE(dynamic_cast<Gem*>(made[0]) && !dynamic_cast<BlueGem*>(made[0]));
    }
    if (kind == "bluegem") {
        EXPECT_NE(dynamic_cast<BlueGem*>(made[0]), nullptr);
        // A blue gem stands turned like the gem template, not like its own.
        const glm::quat q = copy.transform().rotation();
        const glm::quat want = gemTemplate->transform().rotation();
        // A quaternion and its negative are the same rotation, hence the absolute value. Had the
        // copy kept its own 75 degrees, the 45 degree difference would give about 0.924, far
        // outside the tolerance.
        EXPECT_NEAR(std::fabs(glm::dot(q, want)), 1.0f, 1e-5f);
    }
}

INSTANTIATE_TEST_SUITE_P(Thresholds, GenerateItemTest,
                         ::testing::Values(ItemCase{false, 0.0f, "bluegem"}, ItemCase{false, 0.0249f, "bluegem"},
                                           ItemCase{false, 0.025f, "gem"}, ItemCase{false, 0.0999f, "gem"},
                                           ItemCase{false, 0.1f, "item"}, ItemCase{false, 1.0f, "item"},
                                           ItemCase{true, 0.329f, "bluegem"}, ItemCase{true, 0.33f, "gem"},
                                           ItemCase{true, 0.769f, "gem"}, ItemCase{true, 0.77f, "item"},
                                           ItemCase{true, 1.0f, "item"}));
