// The level-up watch on a play board: when it fires, what the announcement shows, how long
// it holds the gate and the spawner, and the blocks following it.
#include <algorithm>
#include <utility>

#include "BoardTestScene.h"
#include "platform/MeshRenderer.h"
#include "platform/Text.h"
#include "services/PlayerSettings.h"

namespace {

// Deliberately not 1, so that a zoom multiplying the resting scale (10 * 2 = 20) differs from one
// that sets the scale to 10.
const Vector3 kRest(2.0f, 2.0f, 2.0f);

class LevelUpTest : public BoardTest {
protected:
    // Adds the announcement to a finished board. The listener is bound before the first frame, so
    // no level-up can be missed, and that frame lets the new components start before a test
    // changes the score.
    void BuildWithAnnouncement() {
        Build();
        GameObject& o = engine->CreateObject("LevelUp");
        o.transform().SetLocalScale(kRest);
        text = &o.AddComponent<Text>("LEVEL UP!");
        o.AddComponent<AudioSource>().clip = std::make_shared<AudioClip>("levelup", 0.8f);
        announcement = &o.AddComponent<LevelUp>();
        announcement->score = Ref<Score>(score);
        // The scale is read inside the callback because it shrinks from the next frames on. The
        // subscription is kept in a member so that it lasts as long as the fixture whose fields
        // the callback writes.
        listening = LevelUp::onLevelUp(*engine).Bind([this](int level) {
            raised.emplace_back(engine->time().frameCount(), level);
            scaleAtRaise = announcement->transform().localScale();
        });
        StepFrames(*engine, 1);
    }

    std::vector<int> RaisedLevels() const {
        std::vector<int> out;
        for (const auto& r : raised) out.push_back(r.second);
        return out;
    }

    // Blocks on the board, fixed ones included.
    int BlockCount() const {
        const std::string cells = controller->BoardString();
        return static_cast<int>(std::count_if(cells.begin(), cells.end(), [](char c) { return c == 'B' || c == 'C'; }));
    }

    LevelUp* announcement = nullptr;
    Text* text = nullptr;
    std::vector<std::pair<std::int64_t, int>> raised;  // frame, level
    // Overwritten by each level-up, so after several it belongs to the last one.
    Vector3 scaleAtRaise{0.0f};
    Subscription listening;
};

TEST_F(LevelUpTest, ReachingTheThresholdAnnouncesOnceAndAdvancesTheLevel) {
    BuildWithAnnouncement();
    ASSERT_EQ(LevelManager::CurrentLevelIndex(*engine), 0);
    EXPECT_FALSE(text->enabled);
    // One short of the first level's threshold of 10: ten frames of watching must raise nothing.
    score->SetValue(9);
    StepFrames(*engine, 10);
    EXPECT_TRUE(raised.empty());
    EXPECT_FALSE(LevelUp::isRun(*engine));
    audio.Clear();

    score->SetValue(10);
    StepFrames(*engine, 1);
    EXPECT_TRUE(LevelUp::isRun(*engine));
    EXPECT_TRUE(text->enabled);
    EXPECT_EQ(RaisedLevels(), std::vector<int>{1});
    // The zoom starts at its largest, 10 * 2 = 20, and comes back down to the resting scale of 2.
    EXPECT_NEAR(scaleAtRaise.x, 10.0f * kRest.x, 1e-4f);
    EXPECT_EQ(LevelManager::CurrentLevelIndex(*engine), 1);
    EXPECT_FLOAT_EQ(LevelManager::CurrentLevel(*engine).rate, 0.5f);
    EXPECT_FLOAT_EQ(LevelManager::CurrentLevel(*engine).blockRate, 0.05f);
    EXPECT_EQ(CountPlays("levelup"), 1);
    const auto events = Events("levelup");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["level"], 1);

    // Half a second later the announcement is back at rest and over.
    const double started = engine->time().timePrecise();
    ASSERT_TRUE(StepUntil([this] { return !LevelUp::isRun(*engine); }, 120));
    // The end is seen only at frame boundaries, so one and a half frames at 60 per second, 25 ms,
    // are allowed either way.
    EXPECT_NEAR(engine->time().timePrecise() - started, 0.5, 1.5 / 60.0);
    EXPECT_FALSE(text->enabled);
    EXPECT_NEAR(announcement->transform().localScale().x, kRest.x, 1e-4f);

    // The score still stands at 10, but the watch now compares it with the next level's threshold,
    // so two more seconds bring no repeat.
    StepFrames(*engine, 120);
    EXPECT_EQ(raised.size(), 1u);
    EXPECT_EQ(CountPlays("levelup"), 1);
}

// A score jump: starting at level index, the score from must raise nothing, and the score to must
// raise exactly the listed levels in order. An empty list means that no level-up is left.
struct JumpCase {
    const char* name;
    int index;
    int from;
    int to;
    std::vector<int> levels;
};

class LevelUpJumpTest : public LevelUpTest, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(LevelUpJumpTest, OneLevelUpPerThresholdInConsecutiveFrames) {
    const JumpCase& c = GetParam();
    BuildWithAnnouncement();
    // Set after the build, which puts the level back to 0. Scores below are chosen to match this
    // index.
    LevelManager::SetCurrentLevelIndex(*engine, c.index);
    score->SetValue(c.from);
    StepFrames(*engine, 2);
    ASSERT_TRUE(raised.empty());

    score->SetValue(c.to);
    StepFrames(*engine, 90);
    EXPECT_EQ(RaisedLevels(), c.levels);
    // The watch advances one level per frame rather than skipping to the final one. From index 2,
    // a score of 75 raises 3 in one frame and 4 in the next, so listeners hear of both.
    for (std::size_t i = 1; i < raised.size(); ++i) EXPECT_EQ(raised[i].first, raised[i - 1].first + 1);
    EXPECT_EQ(LevelManager::CurrentLevelIndex(*engine), c.levels.empty() ? c.index : c.levels.back());
    EXPECT_FALSE(LevelUp::isRun(*engine));
    EXPECT_FALSE(text->enabled);
    // The sound plays for each level, even when the next announcement cuts in one frame later.
    EXPECT_EQ(CountPlays("levelup"), static_cast<int>(c.levels.size()));
    EXPECT_EQ(Events("levelup").size(), c.levels.size());
}

INSTANTIATE_TEST_SUITE_P(Scores, LevelUpJumpTest,
                         ::testing::Values(JumpCase{"PastOneThreshold", 1, 20, 30, {2}},
                                           JumpCase{"PastTwoThresholds", 2, 45, 75, {3, 4}},
                                           JumpCase{"OntoTheLastLevel", 31, 1000, 5000, {32}},
                                           JumpCase{"NothingPastTheTop", 32, 1100, 5000, {}}),
                         [](const ::testing::TestParamInfo<JumpCase>& info) { return std::string(info.param.name); });

// Reduced motion: a smaller zoom, over the same half second, so moves wait just as long.
TEST_F(LevelUpTest, ReducedMotionZoomsLessOverTheSameTime) {
    BuildWithAnnouncement();
    // Set before the score changes, because the zoom's starting size is checked in the very frame
    // of the level-up.
    PlayerSettings::Of(*engine).SetReducedMotion(true);
    score->SetValue(10);
    StepFrames(*engine, 1);
    EXPECT_NEAR(scaleAtRaise.x, LevelUp::kReducedGrowth * kRest.x, 1e-4f);
    const double started = engine->time().timePrecise();
    ASSERT_TRUE(StepUntil([this] { return !LevelUp::isRun(*engine); }, 120));
    EXPECT_NEAR(engine->time().timePrecise() - started, 0.5, 1.5 / 60.0);
}

TEST_F(LevelUpTest, TheSecondOfTwoLevelUpsRestartsTheAnnouncement) {
    BuildWithAnnouncement();
    LevelManager::SetCurrentLevelIndex(*engine, 2);
    score->SetValue(75);
    // The first frame raises level 3, the second level 4 while the first announcement is still
    // running.
    StepFrames(*engine, 2);
    ASSERT_EQ(RaisedLevels(), (std::vector<int>{3, 4}));
    // Taken at the second raise: the full 20 shows that the zoom began afresh instead of going on
    // from its partly shrunk size.
    EXPECT_NEAR(scaleAtRaise.x, 10.0f * kRest.x, 1e-4f);
    const double second = engine->time().timePrecise();
    ASSERT_TRUE(StepUntil([this] { return !LevelUp::isRun(*engine); }, 120));
    // Timed from the second raise, so the first announcement's end must not clear the flag early.
    EXPECT_NEAR(engine->time().timePrecise() - second, 0.5, 1.5 / 60.0);
}

TEST_F(LevelUpTest, MovesAndSpawnsWaitForTheAnnouncement) {
    BuildWithAnnouncement();
    SetBoard(std::string(12, '.') + "P" + std::string(12, '.'));
    GameController& g = *controller;
    // With the gate open, the running announcement is the only thing left that can refuse the
    // swipe.
    g.isReady = true;
    score->SetValue(10);
    StepFrames(*engine, 1);
    ASSERT_TRUE(LevelUp::isRun(*engine));

    g.OnSwipe(SwipeDirection::TOP_RIGHT);
    EXPECT_EQ(piece->blockIndex, 12);
    ASSERT_FALSE(Events("swipe").empty());
    EXPECT_EQ(Events("swipe").back()["result"], "closed");

    g.listTravel = {10};
    // No draws are scripted, so the cell and kind are left open and only the number of blocks is
    // checked.
    const RoutineHandle spawn = g.StartRoutine(g.GenerateBlock(1.0f));
    // The checks come before each step, so every frame in which the flag is still up is covered,
    // the first included.
    while (LevelUp::isRun(*engine)) {
        EXPECT_TRUE(spawn.IsRunning());
        EXPECT_EQ(BlockCount(), 0);
        StepFrames(*engine, 1);
    }
    // No frame is stepped after the loop: the spawner must notice the fallen flag within that same
    // frame.
    EXPECT_EQ(BlockCount(), 1);  // in the frame the announcement ends

    g.OnSwipe(SwipeDirection::BOTTOM_LEFT);
    EXPECT_EQ(Events("swipe").back()["result"], "moved");
}

TEST_F(LevelUpTest, BlocksSwapToTheNewLevelsMaterialSixTenthsIn) {
    BuildWithAnnouncement();
    auto first = std::make_shared<Material>("first", Color::White());
    auto second = std::make_shared<Material>("second", Color::White());
    // The templates get their renderer and materials before the board is set, since blocks are
    // copied from them and would otherwise lack both. The list is ordered by level: going from 0
    // to 1 swaps first for second.
    for (Block* t : templates) {
        t->gameObject().AddComponent<MeshRenderer>(MeshRenderer::Mesh::Cube, first);
        t->mats.assign({first, second});
    }
    // Blocks on the opposite corners 0 and 24 with the piece on 12, so the swap is seen on more
    // than one block.
    SetBoard("B" + std::string(11, '.') + "P" + std::string(11, '.') + "B");
    StepFrames(*engine, 10);
    const std::vector<Block*> live = {controller->blocks[0].Get(), controller->blocks[24].Get()};
    for (Block* b : live) {
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(b->gameObject().GetComponent<MeshRenderer>()->sharedMaterial, first);
    }

    score->SetValue(10);
    StepFrames(*engine, 1);
    ASSERT_EQ(raised.size(), 1u);
    // The raise happened in this frame, so the delay counts from here.
    const double at = engine->time().timePrecise();
    const auto wears = [&](const std::shared_ptr<Material>& m) {
        return std::all_of(live.begin(), live.end(),
                           [&](Block* b) { return b->gameObject().GetComponent<MeshRenderer>()->sharedMaterial == m; });
    };
    // The small margin keeps rounding in the summed frame times from counting the frame at 0.6 s
    // as earlier. At 60 frames per second that is the 36th frame after the raise, and the new
    // material must be on by then.
    while (engine->time().timePrecise() - at < 0.6 - 1e-6) {
        EXPECT_TRUE(wears(first)) << "at " << engine->time().timePrecise() - at;
        StepFrames(*engine, 1);
    }
    EXPECT_TRUE(wears(second));
}

}  // namespace
