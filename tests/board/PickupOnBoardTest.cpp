// Pickups on a play board, collected by real moves: the piece sliding over one, or a block
// the piece pushes over one.
#include "BoardTestScene.h"
#include "services/SaveGame.h"

namespace {

class PickupOnBoardTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        Build();
        piece->gameObject().AddComponent<BoxCollider>().size = Vector3(0.8f);
        itemTemplate->score = Ref<Score>(score);
        gemTemplate->score = Ref<Score>(score);
        gemTemplate->gameObject().AddComponent<SphereCollider>();
    }
    void TearDown() override {
        BoardTest::TearDown();
    }

    Ref<GameObject> Place(Component& pickupTemplate, int cell) {
        GameObject& copy = engine->Instantiate(pickupTemplate.gameObject(),
                                               controller->positionOrigins[static_cast<std::size_t>(cell)],
                                               pickupTemplate.transform().rotation());
        copy.SetActive(true);
        return Ref<GameObject>(&copy);
    }

    // Swipes and runs the slide to its end.
    void Swipe(SwipeDirection direction) {
        controller->isReady = true;
        controller->OnSwipe(direction);
        StepFrames(*engine, 20);
    }
};

TEST_F(PickupOnBoardTest, APushedBlockCollectsWithoutMarkingThePiece) {
    SetBoard(std::string(12, '.') + "PB" + std::string(11, '.'));
    Ref<GameObject> item = Place(*itemTemplate, 14);
    StepFrames(*engine, 5);
    ASSERT_TRUE(item);
    ASSERT_EQ(score->Value(), 0);

    Swipe(SwipeDirection::TOP_RIGHT);  // the piece to 13, its block from 13 onto the item at 14

    EXPECT_EQ(piece->blockIndex, 13);
    EXPECT_TRUE(controller->HasBlock(14));
    EXPECT_EQ(score->Value(), 1);
    EXPECT_FALSE(piece->touchedItem);
    const auto collects = Events("collect");
    ASSERT_EQ(collects.size(), 1u);
    EXPECT_EQ(collects[0]["by"], "Block");
    EXPECT_EQ(collects[0]["kind"], "item");
    StepFrames(*engine, 30);
    EXPECT_FALSE(item);
    EXPECT_EQ(score->Value(), 1);  // the block resting on it does not collect again
}

TEST_F(PickupOnBoardTest, ThePieceCollectsEveryPickupItCrosses) {
    SetBoard(std::string(10, '.') + "P" + std::string(14, '.'));
    Ref<GameObject> gem = Place(*gemTemplate, 12);
    Ref<GameObject> item = Place(*itemTemplate, 13);
    StepFrames(*engine, 5);

    Swipe(SwipeDirection::TOP_RIGHT);  // 10 to 14, over both

    EXPECT_EQ(piece->blockIndex, 14);
    EXPECT_EQ(score->Value(), 6);
    EXPECT_TRUE(piece->touchedItem);
    const auto collects = Events("collect");
    ASSERT_EQ(collects.size(), 2u);
    EXPECT_EQ(collects[0]["kind"], "gem");
    EXPECT_EQ(collects[0]["by"], "Character");
    EXPECT_EQ(collects[0]["score"], 5);
    EXPECT_EQ(collects[1]["kind"], "item");
    EXPECT_EQ(collects[1]["score"], 6);
    StepFrames(*engine, 30);
    EXPECT_FALSE(gem);
    EXPECT_FALSE(item);
}

// A pickup something else collected pays the piece nothing: the move over it still sounds.
TEST_F(PickupOnBoardTest, CrossingACollectedPickupKeepsTheMoveSound) {
    SetBoard(std::string(12, '.') + "P" + std::string(12, '.'));
    Ref<GameObject> item = Place(*itemTemplate, 13);
    StepFrames(*engine, 5);
    GameObject& block = engine->CreateObject("passing block");
    block.SetTag("Block");
    block.transform().SetPosition(controller->positionOrigins[13]);
    block.AddComponent<BoxCollider>().size = Vector3(0.8f);
    StepFrames(*engine, 2);
    engine->DestroyImmediate(block);
    ASSERT_EQ(score->Value(), 1);
    ASSERT_TRUE(item);  // shrinking, its collider still on
    audio.Clear();
    Swipe(SwipeDirection::TOP_RIGHT);  // 12 to 14, over the spent item
    EXPECT_EQ(piece->blockIndex, 14);
    EXPECT_EQ(score->Value(), 1);
    EXPECT_FALSE(piece->touchedItem);
    EXPECT_EQ(CountPlays("move"), 1);
}

// The piece collecting a pickup on its way is heard through the pickup alone.
TEST_F(PickupOnBoardTest, CollectingAPickupSilencesTheMoveSound) {
    SetBoard(std::string(12, '.') + "P" + std::string(12, '.'));
    Place(*itemTemplate, 13);
    StepFrames(*engine, 5);
    audio.Clear();
    Swipe(SwipeDirection::TOP_RIGHT);
    EXPECT_EQ(score->Value(), 1);
    EXPECT_TRUE(piece->touchedItem);
    EXPECT_EQ(CountPlays("move"), 0);
}

}  // namespace
