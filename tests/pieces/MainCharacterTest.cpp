/*
 * Checks when a piece's move counts as having touched an item, and what a swipe writes to the log.
 * The fixture makes a tagged piece with a collider; Touch brings other colliders into contact with
 * it through real frames, while NotePickupCollected and OnSwipe are called directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "pieces/MainCharacter.h"
#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "support/Recorder.h"

namespace {

class MainCharacterTest : public ::testing::Test {
protected:
    MainCharacterTest() : piece(engine.CreateObject("piece")) {
        piece.SetTag("Character");
        piece.AddComponent<BoxCollider>();
        character = &piece.AddComponent<MainCharacter>();
        // An arbitrary value that both cases read back, to show that neither pickups nor swipes
        // alter it.
        character->blockIndex = 12;
        StepFrames(engine, 1);
    }

    // A collider with that tag slides onto the piece.
    void Touch(const std::string& tag) {
        GameObject& other = engine.CreateObject("other " + tag);
        other.SetTag(tag);
        // The other object spends one frame well away from the piece, so the move that follows
        // makes a new contact. It is destroyed afterwards to leave the piece free for the next
        // call.
        other.transform().SetPosition(Vector3(5, 0, 0));
        other.AddComponent<SphereCollider>().radius = 0.3f;
        StepFrames(engine, 1);
        other.transform().SetPosition(Vector3(0.2f, 0, 0));
        StepFrames(engine, 1);
        engine.Destroy(other);
        StepFrames(engine, 1);
    }

    Engine engine;
    GameObject& piece;
    MainCharacter* character = nullptr;
};

TEST_F(MainCharacterTest, OnlyAPickupThatPaysMarksTheMoveAsTouched) {
    // Contacts alone never mark the move: a pickup does, when it pays the piece.
    Touch("Block");
    Touch("Character");
    Touch("Item");
    EXPECT_FALSE(character->touchedItem);
    GameObject& block = engine.CreateObject("block");
    block.AddComponent<BoxCollider>();
    // The call takes any game object; one without a MainCharacter must be accepted and must not
    // mark this piece.
    MainCharacter::NotePickupCollected(block);
    EXPECT_FALSE(character->touchedItem);
    MainCharacter::NotePickupCollected(piece);
    EXPECT_TRUE(character->touchedItem);
    EXPECT_EQ(character->blockIndex, 12);
}

TEST_F(MainCharacterTest, SwipeWritesOneLogLineWithTheDirectionsName) {
    const SwipeDirection all[] = {SwipeDirection::TOP_LEFT, SwipeDirection::BOTTOM_RIGHT, SwipeDirection::TOP_RIGHT,
                                  SwipeDirection::BOTTOM_LEFT};
    const char* names[] = {"TOP_LEFT", "BOTTOM_RIGHT", "TOP_RIGHT", "BOTTOM_LEFT"};
    for (int i = 0; i < 4; ++i) {
        // Created inside the loop, so each capture counts the line of one swipe.
        LogCapture capture;
        character->OnSwipe(all[i]);
        ASSERT_EQ(capture.Lines().size(), 1u);
        EXPECT_EQ(capture.Lines()[0], (LogLine{LogLevel::Info, std::string("MainCharacter::OnSwipe - ") + names[i]}));
    }
    EXPECT_EQ(character->blockIndex, 12);
    EXPECT_FALSE(character->touchedItem);
}

}  // namespace
