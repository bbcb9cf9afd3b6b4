/*
 * Checks pickups from their idle motion to their collection. PickupTest covers bobbing, turning
 * and removal with no more than a burst attached. CollectTest adds a trigger, a sound, a score
 * counter, recorded audio and a trace file, then slides tagged colliders onto the pickup. One
 * contact there is followed through score, saved gems, sound and trace record to the pickup's
 * removal. Both fixtures tie their expectations to game time advanced by StepFrames.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <fstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "devices/headless/RecordingAudio.h"
#include "pieces/BlueGem.h"
#include "pieces/Gem.h"
#include "pieces/Item.h"
#include "pieces/LevelManager.h"
#include "platform/AudioSource.h"
#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/ParticleSystem.h"
#include "platform/Trace.h"
#include "screens/Score.h"
#include "services/SaveGame.h"
#include "support/Recorder.h"

namespace {

constexpr float kEps = 1e-3f;
// Three different coordinates, so a pickup that mixed up axes or fell back to the origin would be
// noticed.
const Vector3 kCell(1.0f, 0.5f, 2.0f);

class PickupTest : public ::testing::Test {
protected:
    template <class T>
    T& Make(const std::string& name) {
        // No frame runs here: a case can still set fields before the pickup's first step, and the
        // clock still reads zero when Make returns.
        GameObject& o = engine.CreateObject(name);
        o.SetTag("Item");
        o.transform().SetPosition(kCell);
        T& pickup = o.template AddComponent<T>();
        GameObject& burst = engine.CreateObject(name + " burst", &o);
        pickup.particle = &burst.AddComponent<ParticleSystem>();
        return pickup;
    }
    static float Yaw(const GameObject& o) { return o.transform().eulerAngles().y; }

    Engine engine;
};

struct BobCase {
    const char* name;
    float distance;
    float speed;
    // Offsets from the height at which the pickup was placed, not absolute positions.
    float heights[4];  // at game time 0.25, 0.5, 0.75 and 1.0
};

class ItemBobTest : public PickupTest, public ::testing::WithParamInterface<BobCase> {};

TEST_P(ItemBobTest, BobsInStepWithTheGameClock) {
    Item& item = Make<Item>("item");
    item.distance = GetParam().distance;
    item.speed = GetParam().speed;
    for (float h : GetParam().heights) {
        StepFrames(engine, 1, 0.25);
        const Vector3 p = item.transform().position();
        EXPECT_NEAR(p.y, kCell.y + h, kEps) << "at " << engine.time().time();
        EXPECT_NEAR(p.x, kCell.x, kEps);
        EXPECT_NEAR(p.z, kCell.z, kEps);
    }
    EXPECT_FALSE(item.particle->gameObject().activeSelf());
}

// The heights fit a straight-line swing from -distance to +distance and back in 2 / speed seconds.
// At speed 1 and time 0.25 that gives -0.2 + 0.4 x 0.25 = -0.1; at speed 2 the same moment is
// already the middle, 0. With speed 0 the item stays at the low end.
INSTANTIATE_TEST_SUITE_P(Settings, ItemBobTest,
                         ::testing::Values(BobCase{"UpAndDown", 0.2f, 2.0f, {0.0f, 0.2f, 0.0f, -0.2f}},
                                           BobCase{"Slow", 0.2f, 1.0f, {-0.1f, 0.0f, 0.1f, 0.2f}},
                                           BobCase{"NoSpeedRestsLow", 0.2f, 0.0f, {-0.2f, -0.2f, -0.2f, -0.2f}},
                                           BobCase{"NoDistanceStill", 0.0f, 3.0f, {0.0f, 0.0f, 0.0f, 0.0f}}),
                         [](const ::testing::TestParamInfo<BobCase>& info) { return std::string(info.param.name); });

TEST_F(PickupTest, GemTurnsOncePerFiveSecondsWithoutEnd) {
    Gem& gem = Make<Gem>("gem");
    // Five frames make 1.25 s, a quarter of the turn, hence 90 degrees. The twenty frames after
    // them add one full turn of 5 s, so the same angle must come back.
    StepFrames(engine, 5, 0.25);  // the turn starts with the first frame
    EXPECT_NEAR(Yaw(gem.gameObject()), 90.0f, kEps);
    StepFrames(engine, 20, 0.25);
    EXPECT_NEAR(Yaw(gem.gameObject()), 90.0f, kEps);
    EXPECT_FALSE(gem.particle->gameObject().activeSelf());
}

TEST_F(PickupTest, BlueGemTurnsOnlyItsSphere) {
    BlueGem& gem = Make<BlueGem>("bluegem");
    GameObject& sphere = engine.CreateObject("sphere", &gem.gameObject());
    gem.sphere = &sphere;
    // Ten frames make 2.5 s, half a turn, and it must show on the child alone while the gem's own
    // object keeps its yaw.
    StepFrames(engine, 10, 0.25);
    EXPECT_NEAR(Yaw(sphere), 180.0f, kEps);
    EXPECT_NEAR(Yaw(gem.gameObject()), 0.0f, kEps);
    EXPECT_FALSE(gem.particle->gameObject().activeSelf());
}

template <class T>
void ExpectRemoveShrinksAndGoes(Engine& engine, T& pickup) {
    // Lets the pickup take its first step before it is removed.
    StepFrames(engine, 1, 0.05);
    // The pickup and its burst are followed through Refs because the object is destroyed before
    // the function returns; pickup itself must not be used after that.
    Ref<GameObject> ref(&pickup.gameObject());
    Ref<GameObject> burst(&pickup.particle->gameObject());
    pickup.Remove();
    EXPECT_TRUE(burst->activeSelf());
    StepFrames(engine, 5, 0.05);  // 0.25 s
    EXPECT_NEAR(ref->transform().localScale().x, 0.0f, kEps);
    // These frames bring the time since Remove to 0.45 s: already shrunk to nothing, but the
    // object must still exist. The next frame reaches 0.5 s and destroys it.
    StepFrames(engine, 4, 0.05);
    EXPECT_TRUE(ref);
    StepFrames(engine, 1, 0.05);  // 0.5 s
    EXPECT_FALSE(ref);
}

TEST_F(PickupTest, RemoveBurstsShrinksAndDestroysHalfASecondLater) {
    ExpectRemoveShrinksAndGoes(engine, Make<Item>("item"));
    ExpectRemoveShrinksAndGoes(engine, Make<Gem>("gem"));
}

// Pickups with their trigger, sound and score counter, on a board at some level.
class CollectTest : public ::testing::Test {
protected:
    // Audio device, trace and score counter are attached before any pickup exists, so the first
    // contact is already recorded by all of them.
    CollectTest() {
        LevelManager::SetCurrentLevelIndex(engine, 0);
        engine.SetAudioDevice(&audio);
        tracePath = engine.DataDir() / "trace.jsonl";
        EXPECT_TRUE(trace.Open(tracePath.string(), nullptr));
        engine.SetTrace(&trace);
        score = &engine.CreateObject("Score").AddComponent<Score>();
    }
    // trace is declared after engine and is therefore destroyed before it, so the engine has to
    // let go of the pointer first.
    ~CollectTest() override {
        engine.SetTrace(nullptr);
        trace.Close();
    }

    // kind: "item", "gem" or "bluegem"; its sound clip has the same name.
    Component& Make(const std::string& kind) {
        GameObject& o = engine.CreateObject(kind);
        o.SetTag("Item");
        o.transform().SetPosition(kCell);
        o.AddComponent<SphereCollider>().radius = 0.3f;
        // Naming the clip after the kind lets Plays tell which pickup sounded.
        o.AddComponent<AudioSource>().clip = std::make_shared<AudioClip>(kind, 0.3f);
        GameObject& burst = engine.CreateObject(kind + " burst", &o);
        const Ref<ParticleSystem> particle(&burst.AddComponent<ParticleSystem>());
        Component* made = nullptr;
        if (kind == "item") {
            Item& item = o.AddComponent<Item>();
            item.particle = particle;
            item.score = Ref<Score>(score);
            made = &item;
        } else {
            // A BlueGem is a Gem, so both branches bind to one Gem reference and the wiring below
            // serves both.
            Gem& gem = kind == "gem" ? o.AddComponent<Gem>() : o.AddComponent<BlueGem>();
            gem.particle = particle;
            gem.score = Ref<Score>(score);
            made = &gem;
        }
        // One frame passes before the pickup is returned, so it has started before a contact can
        // arrive.
        StepFrames(engine, 1);
        return *made;
    }

    // A collider with that tag slides onto the pickup and stays there (until Untouch).
    GameObject& Touch(const std::string& tag) {
        GameObject& other = engine.CreateObject("toucher " + tag);
        touchers.emplace_back(&other);
        // An empty tag leaves the object with whatever tag it was created with.
        if (!tag.empty()) other.SetTag(tag);
        // Starting five units away makes the later move a fresh contact. At 0.2 units the box,
        // reaching 0.4 to each side, clearly overlaps the pickup's sphere of radius 0.3.
        other.transform().SetPosition(kCell + Vector3(5.0f, 0.0f, 0.0f));
        other.AddComponent<BoxCollider>().size = Vector3(0.8f);
        StepFrames(engine, 1);
        other.transform().SetPosition(kCell + Vector3(0.2f, 0.0f, 0.0f));
        StepFrames(engine, 1);
        return other;
    }

    // Clears the cell at once, without waiting for a frame; otherwise a leftover toucher would
    // already overlap the next pickup, which is built in the same place.
    void Untouch() {
        for (const Ref<GameObject>& t : touchers)
            if (t) engine.DestroyImmediate(*t.Get());
        touchers.clear();
    }

    int Plays(const std::string& clip) const {
        int n = 0;
        for (const std::string& name : audio.ClipNames()) n += name == clip ? 1 : 0;
        return n;
    }

    std::vector<nlohmann::json> Collects() {
        // The file is read while the trace is still open, so buffered lines must be written out
        // first.
        trace.Flush();
        std::vector<nlohmann::json> out;
        std::ifstream in(tracePath);
        for (std::string line; std::getline(in, line);) {
            if (line.empty()) continue;
            nlohmann::json j = nlohmann::json::parse(line);
            if (j.value("ev", "") == "collect") out.push_back(std::move(j));
        }
        return out;
    }

    // Declared before engine so that it is destroyed after it: the engine holds a pointer to this
    // device.
    RecordingAudio audio;
    Engine engine;
    Trace trace;
    std::filesystem::path tracePath;
    Score* score = nullptr;
    std::vector<Ref<GameObject>> touchers;
};

struct RewardCase {
    const char* name;
    const char* kind;
    // The sound depends on the score after the reward. At level 4 an item taken at 98 gives 99 and
    // sounds, while one taken at 99 gives 100 and stays silent. On the last level it sounds even
    // past the row's own 1150.
    int level;   // current level index; its threshold decides the sound
    int before;  // score before the contact
    const char* by;
    int points;
    int gems;
    bool sound;
};

class PickupRewardTest : public CollectTest, public ::testing::WithParamInterface<RewardCase> {};

TEST_P(PickupRewardTest, PaysItsKindsRewardAndSoundsOnlyBelowTheNextLevel) {
    const RewardCase& c = GetParam();
    LevelManager::SetCurrentLevelIndex(engine, c.level);
    // Starting from 4 saved gems shows that the reward is added to the stored count and does not
    // replace it.
    SaveGame::SetGem(engine, 4);
    Component& pickup = Make(c.kind);
    Ref<GameObject> alive(&pickup.gameObject());
    // Score and audio are set after Make has run its frame, so the checks below measure the
    // contact alone.
    score->SetValue(c.before);
    audio.Clear();

    Touch(c.by);

    EXPECT_EQ(score->Value(), c.before + c.points);
    EXPECT_EQ(SaveGame::Gem(engine), 4 + c.gems);
    EXPECT_EQ(Plays(c.kind), c.sound ? 1 : 0);
    const auto collects = Collects();
    // One record per pickup, and its score is the total after the reward, not the points gained.
    ASSERT_EQ(collects.size(), 1u);
    EXPECT_EQ(collects[0]["kind"], c.kind);
    EXPECT_EQ(collects[0]["by"], c.by);
    EXPECT_EQ(collects[0]["score"], c.before + c.points);
    // Remove follows: the burst plays, and the pickup is gone half a second later.
    const Component* particleOwner = nullptr;
    if (auto* item = dynamic_cast<Item*>(&pickup)) particleOwner = item->particle.Get();
    // This cast also matches a blue gem, so the two branches cover all three kinds.
    if (auto* gem = dynamic_cast<Gem*>(&pickup)) particleOwner = gem->particle.Get();
    ASSERT_NE(particleOwner, nullptr);
    EXPECT_TRUE(particleOwner->gameObject().activeSelf());
    // 31 frames are about 0.517 s, just past the half second after which the pickup is destroyed.
    StepFrames(engine, 31);
    EXPECT_FALSE(alive);
}

// Level 4 leaves at 100, level 0 at 10; the last level has no next one to announce.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PickupRewardTest,
    ::testing::Values(RewardCase{"ItemByPiece", "item", 0, 3, "Character", 1, 0, true},
                      RewardCase{"ItemByBlock", "item", 0, 3, "Block", 1, 0, true},
                      RewardCase{"ItemReachesTheLevel", "item", 4, 99, "Character", 1, 0, false},
                      RewardCase{"ItemJustBelow", "item", 4, 98, "Character", 1, 0, true},
                      RewardCase{"GemReachesTheLevel", "gem", 4, 95, "Character", 5, 0, false},
                      RewardCase{"GemJustBelow", "gem", 4, 94, "Block", 5, 0, true},
                      RewardCase{"GemPastTheLevel", "gem", 0, 8, "Character", 5, 0, false},
                      RewardCase{"BlueGemReachesTheLevel", "bluegem", 4, 90, "Block", 10, 10, false},
                      RewardCase{"BlueGemJustBelow", "bluegem", 4, 89, "Character", 10, 10, true},
                      RewardCase{"GemAtTheTop", "gem", 32, 1200, "Character", 5, 0, true}),
    [](const ::testing::TestParamInfo<RewardCase>& info) { return std::string(info.param.name); });

TEST_F(CollectTest, OtherTagsChangeNothing) {
    for (const char* kind : {"item", "gem", "bluegem"}) {
        SCOPED_TRACE(kind);
        Component& pickup = Make(kind);
        Ref<GameObject> alive(&pickup.gameObject());
        audio.Clear();
        Touch("Item");
        Touch("");
        Touch("Untagged");
        // A full second, twice the removal delay, so a removal started by one of these contacts
        // would have finished by now.
        StepFrames(engine, 60);
        EXPECT_TRUE(alive);
        EXPECT_EQ(score->Value(), 0);
        EXPECT_EQ(SaveGame::Gem(engine), 0);
        EXPECT_TRUE(audio.ClipNames().empty());
        EXPECT_NEAR(alive->transform().localScale().x, 1.0f, kEps);
        // The pickup was not collected and would stay in the cell, so it is removed by hand before
        // the next kind is built there.
        engine.DestroyImmediate(*alive);
        Untouch();
    }
    EXPECT_TRUE(Collects().empty());
}

TEST_F(CollectTest, APickupPaysOnceThoughItStaysTouchableWhileItShrinks) {
    LevelManager::SetCurrentLevelIndex(engine, 4);  // far from the next level: every first contact sounds
    for (const char* kind : {"item", "gem", "bluegem"}) {
        SCOPED_TRACE(kind);
        score->SetValue(0);
        // Saved gems outlast a pickup, so both counters are reset for each kind.
        SaveGame::SetGem(engine, 0);
        Component& pickup = Make(kind);
        Ref<GameObject> alive(&pickup.gameObject());
        audio.Clear();
        Touch("Character");
        // What the first contact paid becomes the reference, which lets one loop serve kinds with
        // different rewards.
        const int paid = score->Value();
        const int gems = SaveGame::Gem(engine);
        // Without this, a pickup that paid nothing would pass the later comparisons as 0 equal to
        // 0.
        ASSERT_GT(paid, 0);
        // Within the half second before it goes, more contacts arrive.
        Touch("Block");
        Touch("Character");
        // Each Touch takes two frames, so with these six the three extra contacts end 12 frames,
        // or 0.2 s, after the first. The pickup is then still there, which the assertion below
        // confirms.
        StepFrames(engine, 6);
        Touch("Block");
        ASSERT_TRUE(alive);
        EXPECT_EQ(score->Value(), paid);
        EXPECT_EQ(SaveGame::Gem(engine), gems);
        EXPECT_EQ(Plays(kind), 1);
        StepFrames(engine, 30);
        EXPECT_FALSE(alive);
        Untouch();
    }
    // The trace spans the whole loop: one record for each of the three kinds, and none for the
    // repeated contacts.
    EXPECT_EQ(Collects().size(), 3u);
}

}  // namespace
