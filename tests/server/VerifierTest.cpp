// The verifier plays a posted replay with the game's own engine: what it accepts and why it
// refuses the rest.
#include <gtest/gtest.h>

#include "ServerTestSupport.h"
#include "platform/Replay.h"
#include "server/Verifier.h"

namespace {
// Both helpers use seed 1 and differ in length, and Recorded keeps the games, so repeated calls
// cost no new play.
const RecordedGame& Game() { return Recorded(1, 120); }
const RecordedGame& TwoGames() { return Recorded(1, 200); }

TEST(VerifierTest, TheTrueScoreOfTheLastGameOverIsAccepted) {
    for (const RecordedGame* game : {&Game(), &TwoGames(), &Recorded(4, 150)}) {
        ASSERT_GE(game->gameOvers, 1);
        const VerifyResult result = VerifyReplay(game->replay, game->score, {});
        EXPECT_TRUE(result.verdict.accepted) << result.verdict.reason;
        EXPECT_GT(result.frames, 1000);
    }
    // Two games in one run: only the last game over is the one posted.
    ASSERT_EQ(TwoGames().gameOvers, 2);
    // Claims the score of the shorter run with the same seed. The expected verdict is a
    // comparison, not a plain false, because both runs could end on equal scores.
    const auto first = VerifyReplay(TwoGames().replay, Game().score, {});
    EXPECT_EQ(first.verdict.accepted, Game().score == TwoGames().score);
}

TEST(VerifierTest, EditedAndForgedReplaysAreRejectedWithTheReason) {
    const RecordedGame& game = Game();
    const auto data = ParseReplay(game.replay, nullptr);
    ASSERT_TRUE(data);

    // Input taken out of the recorded frames, with a valid checksum: another game.
    ReplayData noKeys = *data;
    std::size_t removed = 0;
    // The first third keeps its input and the rest loses it: of 9000 frames, those from index 3000
    // on are cleared.
    for (std::size_t i = noKeys.frames.size() / 3; i < noKeys.frames.size(); ++i) {
        removed += noKeys.frames[i].input.keys.size();
        noKeys.frames[i].input.keys.clear();
        noKeys.frames[i].input.touches.clear();
        noKeys.frames[i].input.samples.clear();
    }
    // Without keys to remove, the edit might change nothing and the case below would prove
    // nothing.
    ASSERT_GT(removed, 0u);
    // Cut before the game over.
    ReplayData cut = *data;
    cut.frames.resize(cut.frames.size() / 2);
    cut.complete = false;
    ReplayData slow = *data;
    // Index 10 is the eleventh frame, and the reasons count from 1, hence "frame 11" in the NaN
    // case below.
    slow.frames[10].step = 5.0;
    ReplayData nan = *data;
    // Comparisons with NaN are false, so a check of the form step > limit alone would let it
    // through.
    nan.frames[10].step = std::numeric_limits<double>::quiet_NaN();
    ReplayData nowhere = *data;
    nowhere.header.firstScene = "Scenes/Nowhere";
    ReplayData later = *data;
    later.header.gameVersion = "9.9.9";
    std::string torn = game.replay.substr(0, 8);

    // The edited replays are encoded again, so they have to be refused for what they contain. A
    // claim one point off in either direction is refused too: the score must match exactly.
    struct Case {
        const char* what;
        std::string replay;
        std::int64_t claim;
        const char* reason;
    } cases[] = {
        {"a higher claim", game.replay, game.score + 1, "scored"},
        {"a lower claim", game.replay, game.score - 1, "scored"},
        {"input taken out", EncodeReplay(noKeys), game.score, "went another way"},
        {"cut before the game over", EncodeReplay(cut), game.score, "never reaches a game over"},
        {"a frame of five seconds", EncodeReplay(slow), game.score, "frame time"},
        {"a frame of NaN seconds", EncodeReplay(nan), game.score, "frame 11"},
        {"a scene the game lacks", EncodeReplay(nowhere), game.score, "scene"},
        {"another version", EncodeReplay(later), game.score, "9.9.9"},
        {"the magic only", torn, game.score, "not a replay that reads"},
        {"nothing", "", game.score, "not a replay that reads"},
    };
    for (const Case& c : cases) {
        const VerifyResult result = VerifyReplay(c.replay, c.claim, {});
        EXPECT_FALSE(result.verdict.accepted) << c.what;
        EXPECT_NE(result.verdict.reason.find(c.reason), std::string::npos) << c.what << ": " << result.verdict.reason;
        // Each reason has to fit on one line.
        EXPECT_EQ(result.verdict.reason.find('\n'), std::string::npos) << c.what;
    }
}

TEST(VerifierTest, TheFrameBudgetRejectsALongReplayBeforePlayingIt) {
    VerifyLimits limits;
    // Far below the length of this game, which the first test expects to run past 1000 frames.
    limits.maxFrames = 100;
    const VerifyResult result = VerifyReplay(Game().replay, Game().score, limits);
    EXPECT_FALSE(result.verdict.accepted);
    EXPECT_NE(result.verdict.reason.find("budget of 100"), std::string::npos) << result.verdict.reason;
    // No frame was played, so the budget is checked against the replay before the engine starts on
    // it.
    EXPECT_EQ(result.frames, 0);
    // And the wall-clock guard gives up on one that plays too long.
    VerifyLimits hurried;
    // A nanosecond has passed before any real work is done, so the outcome does not depend on the
    // machine's speed.
    hurried.maxSeconds = 1e-9;
    const VerifyResult late = VerifyReplay(Game().replay, Game().score, hurried);
    EXPECT_FALSE(late.verdict.accepted);
    EXPECT_NE(late.verdict.reason.find("took longer"), std::string::npos) << late.verdict.reason;
}

// Verifiers run on threads of their own, side by side: each reaches its own game's verdict.
TEST(VerifierTest, VerifiersOnSeveralThreadsEachGetTheirOwnVerdict) {
    // The games are recorded here, before the threads start, so the threads only read them.
    const RecordedGame* games[] = {&Game(), &TwoGames(), &Recorded(4, 150)};
    std::vector<std::thread> threads;
    std::vector<int> accepted(6, -1);
    for (int i = 0; i < 6; ++i)
        threads.emplace_back([&, i] {
            const RecordedGame& g = *games[i % 3];
            // Threads 0 to 2 claim the true scores and 3 to 5 one point more: thread 4 takes
            // games[1] with score + 1 and must store 0. Each writes its own int, so no lock is
            // needed.
            accepted[static_cast<std::size_t>(i)] = VerifyReplay(g.replay, g.score + (i >= 3 ? 1 : 0), {}).verdict.accepted;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(accepted, (std::vector<int>{1, 1, 1, 0, 0, 0}));
}
}  // namespace
