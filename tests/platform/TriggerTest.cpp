/*
 * Drives colliders in a real engine to check which contact callbacks arrive over several frames
 * and which pairs of shapes overlap. The first test has both objects write to one shared log, so
 * the order between them is checked as well. The second asks the overlap test directly and never
 * steps a frame.
 */
#include <gtest/gtest.h>

#include "platform/Collider.h"
#include "platform/Engine.h"
#include "support/Recorder.h"

TEST(TriggerTest, EnterOncePerContactOnBothSidesAndAgainAfterSeparating) {
    std::vector<std::string> log;  // outlives the engine, whose teardown still logs
    Engine engine;
    GameObject& piece = engine.CreateObject("piece");
    piece.AddComponent<BoxCollider>();
    auto& rp = piece.AddComponent<Recorder>();
    rp.log = &log;
    rp.label = "piece";
    rp.logUpdates = false;
    GameObject& gem = engine.CreateObject("gem");
    gem.transform().SetPosition(Vector3(3, 0, 0));
    gem.AddComponent<SphereCollider>().radius = 0.3f;
    auto& rg = gem.AddComponent<Recorder>();
    rg.log = &log;
    rg.label = "gem";
    rg.logUpdates = false;
    StepFrames(engine, 1);
    // The first frame runs with the two objects apart; clearing drops whatever it logged.
    log.clear();

    piece.transform().SetPosition(Vector3(2.5f, 0, 0));
    StepFrames(engine, 3);
    EXPECT_EQ(log, (std::vector<std::string>{"piece:enter gem", "gem:enter piece"}));
    piece.transform().SetPosition(Vector3(0, 0, 0));
    StepFrames(engine, 1);
    piece.transform().SetPosition(Vector3(3, 0, 0));
    StepFrames(engine, 1);
    // Leaving and coming back adds one enter on each side, 2 + 2 = 4; an entry for the separation
    // itself would push the count higher.
    EXPECT_EQ(log.size(), 4u);
}

TEST(TriggerTest, ShapesAndScale) {
    Engine engine;
    GameObject& a = engine.CreateObject("a");
    auto& box = a.AddComponent<BoxCollider>();
    GameObject& b = engine.CreateObject("b");
    auto& sphere = b.AddComponent<SphereCollider>();
    struct Case {
        Vector3 bPos;
        float aScale;
        bool overlap;
    };
    // The numbers fit a box half-width of 0.5 and a radius of 0.5: from (0.9, 0.9) the box corner
    // is about 0.57 away.
    const Case cases[] = {
        {{0.9f, 0, 0}, 1.0f, true},    // sphere reaches into the box
        {{1.1f, 0, 0}, 1.0f, false},   // just clear of it
        {{1.0f, 0, 0}, 1.0f, false},   // touching does not count
        {{1.1f, 0, 0}, 1.5f, true},    // the box grows with its scale
        {{0.6f, 0.6f, 0}, 1.0f, true}, // corner region within the radius
        {{0.9f, 0.9f, 0}, 1.0f, false},
    };
    for (const Case& c : cases) {
        b.transform().SetPosition(c.bPos);
        a.transform().SetLocalScale(Vector3(c.aScale));
        EXPECT_EQ(Overlap::Test(box, sphere), c.overlap) << c.bPos.x << "," << c.bPos.y << " scale " << c.aScale;
    }
}
