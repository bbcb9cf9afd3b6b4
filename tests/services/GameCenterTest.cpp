/*
 * Exercises a GameCenter component against a fake games service and recorded app services: signing
 * in, posting scores, showing the leaderboard and opening the store page. A score that could not
 * be posted waits in the engine's settings under one key, and a later sign-in posts it again. The
 * service answers in later frames, so tests make a request, step the engine and then compare the
 * service's records with the stored value. Environment variables and log quieting belong to the
 * whole process, so they are reset around the tests.
 */
#include "services/GameCenter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/AppServices.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SettingsStore.h"
#include "platform/Text.h"
#include "platform/Trace.h"
#include "services/ServiceSettings.h"
#include "support/FakeGamesService.h"
#include "support/Recorder.h"

namespace {
// Must match the key the component uses. Tests write it to set up a waiting score and read it to
// see what was kept.
constexpr const char* kKey = "NotPostScore";

// Stands in for the platform: it records the links it is given and lets a test choose whether
// opening one fails at once, later or not at all.
class RecordingAppServices : public AppServices {
public:
    std::string identifier = "io.shunt.Shunt";
    std::vector<std::string> opened;
    bool opens = true;    // what OpenURL answers
    int failedLater = 0;  // what the next poll reports
    int NetworkReachability() override { return 2; }
    bool OpenURL(std::string_view url) override {
        opened.emplace_back(url);
        return opens;
    }
    // Reading the count also clears it, so one failure is reported to one poll and not again in
    // each frame that follows.
    int TakeFailedLinks() override { return std::exchange(failedLater, 0); }
    std::string ApplicationIdentifier() const override { return identifier; }
};

class GameCenterTest : public ::testing::Test {
protected:
    GameCenterTest() {
        Log::SetQuiet(true);
        // Values set in the shell would change the expected leaderboard and links.
        unsetenv(ServiceSettings::kLeaderboardIdVariable);
        unsetenv(ServiceSettings::kStoreUrlVariable);
        engine.SetGamesService(&games);
        engine.SetAppServices(&app);
    }
    ~GameCenterTest() override {
        // Cleared again because later tests in the same process would otherwise inherit what this
        // one set.
        unsetenv(ServiceSettings::kLeaderboardIdVariable);
        unsetenv(ServiceSettings::kStoreUrlVariable);
        Log::SetQuiet(false);
    }

    // A component as a scene holds one; it has started once the first frame has run.
    GameCenter& Create() {
        // No frame is stepped here, so a test can still change the service's state before the
        // component starts.
        GameObject& o = engine.CreateObject("GameCenter");
        return o.AddComponent<GameCenter>();
    }
    // Absent reads as nullopt, so "deleted" and "0" are told apart.
    std::optional<int> Stored() {
        if (!engine.settings().HasKey(kKey)) return std::nullopt;
        return engine.settings().GetInt(kKey, 0);
    }
    // Enough frames for a request and the answers it sets off to arrive.
    void Settle() { StepFrames(engine, 4); }

    // Declared before the engine so they outlive it.
    FakeGamesService games;
    RecordingAppServices app;
    Engine engine;
};

TEST_F(GameCenterTest, ActivatesWhenCreatedAndSignsInAtStartOnlyWhenSignedOut) {
    for (bool signedIn : {false, true}) {
        SCOPED_TRACE(signedIn ? "signed in" : "signed out");
        games.signedIn = signedIn;
        // Counters start from zero in each pass, as the fake is shared by both.
        games.activations = games.signIns = 0;
        GameCenter& center = Create();
        EXPECT_EQ(games.activations, 1);  // before it starts
        EXPECT_EQ(games.signIns, 0);
        StepFrames(engine, 1);
        EXPECT_EQ(games.signIns, signedIn ? 0 : 1);
        // Removed so that the next pass has a single component reacting to the service.
        engine.DestroyImmediate(center.gameObject());
    }
}

TEST_F(GameCenterTest, PostAndItsAnswerFollowTheTable) {
    // `before` and `after` are the stored score, with nullopt for no key. A failed first post
    // keeps the higher number: 100 stored and 120 failed gives 120, but 200 stored stays 200. A
    // failed re-post writes nothing, so 50 stays 50 even though 120 failed. Only a successful
    // re-post removes the key; a successful first post leaves an older stored score alone.
    struct Case {
        const char* what;
        bool signedIn;
        bool reportSucceeds;
        bool repost;
        std::optional<int> before;
        int score;
        bool reported;
        std::optional<int> after;
    } cases[] = {
        {"signed out keeps the score", false, true, false, std::nullopt, 120, false, 120},
        {"signed out keeps it whatever repost says", false, true, true, 50, 120, false, 120},
        {"signed out keeps the higher stored one", false, true, false, 200, 120, false, 200},
        {"posted: nothing to do", true, true, false, 100, 120, true, 100},
        {"re-posted: the key goes", true, true, true, 120, 120, true, std::nullopt},
        {"failed post keeps the score", true, false, false, 100, 120, true, 120},
        {"failed post leaves a higher stored one", true, false, false, 200, 120, true, 200},
        {"failed post of 0 stores nothing", true, false, false, std::nullopt, 0, true, std::nullopt},
        {"failed re-post leaves the stored value", true, false, true, 120, 120, true, 120},
        {"failed re-post stores nothing, even a higher score", true, false, true, 50, 120, true, 50},
        {"negative scores are posted as they are", true, true, false, std::nullopt, -5, true, std::nullopt},
    };
    GameCenter& center = Create();
    // Set before the first frame so that the start does not sign in. The count of zero sign-ins
    // below depends on it.
    games.signedIn = true;
    StepFrames(engine, 1);  // started, no sign-in
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        games.signedIn = c.signedIn;
        games.reportSucceeds = c.reportSucceeds;
        games.reported.clear();
        // Written or deleted for each case, so none inherits the result of the one before.
        if (c.before)
            engine.settings().SetInt(kKey, *c.before);
        else
            engine.settings().DeleteKey(kKey);
        center.PostScore(c.score, c.repost);
        // Checked only when signed in: a signed-out post has no answer to wait for and stores its
        // score within the call.
        if (c.signedIn) {
            EXPECT_EQ(Stored(), c.before) << "the answer acts later, not inside the request";
        }
        Settle();
        EXPECT_EQ(games.reported, c.reported ? std::vector<std::int64_t>{c.score} : std::vector<std::int64_t>{});
        EXPECT_EQ(Stored(), c.after);
        EXPECT_EQ(games.signIns, 0) << "a post never starts a sign-in";
    }
}

TEST_F(GameCenterTest, SignedOutPostsKeepTheHighestScore) {
    GameCenter& center = Create();
    games.signInSucceeds = false;
    Settle();
    std::vector<int> kept;
    for (int score : {120, 80, 150}) {
        center.PostScore(score, false);
        // Read straight after the post. 80 does not replace 120, but 150 does.
        kept.push_back(engine.settings().GetInt(kKey, 0));
    }
    EXPECT_EQ(kept, (std::vector<int>{120, 120, 150}));
    EXPECT_TRUE(games.reported.empty());
}

TEST_F(GameCenterTest, ASignInRepostsTheStoredScoreAndTheAnswerDecidesWhetherItStays) {
    for (bool reportSucceeds : {true, false}) {
        SCOPED_TRACE(reportSucceeds ? "re-post succeeds" : "re-post fails");
        // The previous pass ended signed in, and the re-post is set off by a sign-in, so the
        // service is signed out again first.
        games.signedIn = false;
        games.reportSucceeds = reportSucceeds;
        games.reported.clear();
        engine.settings().SetInt(kKey, 150);
        GameCenter& center = Create();
        Settle();
        EXPECT_EQ(games.reported, std::vector<std::int64_t>{150});
        EXPECT_EQ(Stored(), reportSucceeds ? std::nullopt : std::optional<int>(150));
        engine.DestroyImmediate(center.gameObject());
    }
}

TEST_F(GameCenterTest, ASignInWithNothingWaitingPostsNothing) {
    // Only a positive score counts as waiting. An absent key, 0 and -3 are left as they are,
    // neither posted nor removed.
    for (std::optional<int> stored : {std::optional<int>(), std::optional<int>(0), std::optional<int>(-3)}) {
        SCOPED_TRACE(stored ? std::to_string(*stored) : "absent");
        games.signedIn = false;
        if (stored)
            engine.settings().SetInt(kKey, *stored);
        else
            engine.settings().DeleteKey(kKey);
        GameCenter& center = Create();
        Settle();
        // Shows that the sign-in did succeed, so the empty list below is not just the result of a
        // failed one.
        EXPECT_TRUE(games.signedIn);
        EXPECT_TRUE(games.reported.empty());
        EXPECT_EQ(Stored(), stored);
        engine.DestroyImmediate(center.gameObject());
    }
}

TEST_F(GameCenterTest, AFailedSignInLeavesTheStoredScoreForTheNextTry) {
    engine.settings().SetInt(kKey, 90);
    games.signInSucceeds = false;
    GameCenter& center = Create();
    Settle();
    EXPECT_TRUE(games.reported.empty());
    EXPECT_EQ(Stored(), 90);
    // The next ShowLeaderboard tries again.
    games.signInSucceeds = true;
    center.ShowLeaderboard();
    Settle();
    // One sign-in at the start and one from the button. The waiting score goes out after the
    // second, though the player only asked for the leaderboard.
    EXPECT_EQ(games.signIns, 2);
    EXPECT_EQ(games.reported, std::vector<std::int64_t>{90});
    EXPECT_FALSE(Stored());
}

TEST_F(GameCenterTest, ShowLeaderboardSignsInFirstAndShowsOnTheNextPress) {
    GameCenter& center = Create();
    games.signInSucceeds = false;
    Settle();  // the start's sign-in failed
    ASSERT_FALSE(games.signedIn);
    games.signInSucceeds = true;
    center.ShowLeaderboard();
    // The sign-in is requested inside the call, before a frame runs.
    EXPECT_EQ(games.signIns, 2);
    Settle();
    EXPECT_TRUE(games.signedIn);
    EXPECT_TRUE(games.shown.empty()) << "not shown after that sign-in: the player asks again";
    center.ShowLeaderboard();
    EXPECT_EQ(games.shown, std::vector<std::string>{std::string(ServiceSettings::kLeaderboardId)});
    // Already signed in, so the second press shows the board without a further request.
    EXPECT_EQ(games.signIns, 2);
}

TEST_F(GameCenterTest, TheLeaderboardIdentifierComesFromTheEnvironmentWhenUsable) {
    games.signedIn = true;
    GameCenter& center = Create();
    StepFrames(engine, 1);
    LogCapture log;
    // The variable is changed between calls and takes effect each time, so it is read at every
    // press and not once at start.
    setenv(ServiceSettings::kLeaderboardIdVariable, "weekly_best", 1);
    center.ShowLeaderboard();
    // A value with a space is refused and the built-in identifier used in its place. The second
    // press with the same value adds no further warning.
    setenv(ServiceSettings::kLeaderboardIdVariable, "two words", 1);
    center.ShowLeaderboard();
    center.ShowLeaderboard();
    const std::string builtIn(ServiceSettings::kLeaderboardId);
    EXPECT_EQ(games.shown, (std::vector<std::string>{"weekly_best", builtIn, builtIn}));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1) << "one warning for the same bad value";
}

// The link is the store address plus a fixed path and the escaped identifier. A trailing slash on
// the address is dropped, and "a b&c" becomes "a%20b%26c" so that it stays one query value. An
// address with another scheme or with a query of its own is refused with a warning, and the
// default store is used.
TEST_F(GameCenterTest, RateGameOpensTheStorePageOfThisApplication) {
    struct Case {
        const char* storeUrl;  // null: unset
        const char* identifier;
        const char* link;
        int warnings;
    } cases[] = {
        {nullptr, "io.shunt.Shunt", "https://play.google.com/store/apps/details?id=io.shunt.Shunt", 0},
        {nullptr, "com.example.game_2", "https://play.google.com/store/apps/details?id=com.example.game_2", 0},
        {"https://store.example.org/", "io.shunt.Shunt",
         "https://store.example.org/store/apps/details?id=io.shunt.Shunt", 0},
        {"http://localhost:8080", "a b&c", "http://localhost:8080/store/apps/details?id=a%20b%26c", 0},
        {"ftp://store.example.org", "io.shunt.Shunt",
         "https://play.google.com/store/apps/details?id=io.shunt.Shunt", 1},
        {"https://store.example.org/?ref=x", "io.shunt.Shunt",
         "https://play.google.com/store/apps/details?id=io.shunt.Shunt", 1},
    };
    GameCenter& center = Create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        if (c.storeUrl)
            setenv(ServiceSettings::kStoreUrlVariable, c.storeUrl, 1);
        else
            unsetenv(ServiceSettings::kStoreUrlVariable);
        app.identifier = c.identifier;
        app.opened.clear();
        // A new capture in each pass, so that warnings are counted per case.
        LogCapture log;
        center.RateGame();
        EXPECT_EQ(app.opened, std::vector<std::string>{c.link});
        EXPECT_EQ(log.Count(LogLevel::Warning), c.warnings);
    }
}

TEST_F(GameCenterTest, ABadStoreAddressIsEchoedOnOneShortLine) {
    GameCenter& center = Create();
    // A line break followed by text shaped like a log entry, then 5000 letters. Logged as it
    // stands, it would look like a second entry and flood the log; the break must come out as \x0a
    // and the tail be cut.
    const std::string forged = "https://x/?\n[shunt] [error] forged line " + std::string(5000, 'z');
    setenv(ServiceSettings::kStoreUrlVariable, forged.c_str(), 1);
    LogCapture log;
    center.RateGame();
    ASSERT_EQ(log.Lines().size(), 1u);
    const std::string& text = log.Lines()[0].text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    EXPECT_NE(text.find("https://x/?\\x0a[shunt]"), std::string::npos) << text;
    EXPECT_LT(text.size(), 200u) << text;
}

TEST_F(GameCenterTest, ALinkThatDoesNotOpenShowsANoticeForAFewSeconds) {
    GameCenter& center = Create();
    GameObject& line = engine.CreateObject("notice");
    Text& notice = line.AddComponent<Text>("", 30.0f);
    // Starts hidden, so that becoming enabled is the component's doing.
    notice.enabled = false;
    center.notice = Ref<Text>(&notice);
    StepFrames(engine, 1);
    const int frames = static_cast<int>(GameCenter::kNoticeSeconds * 60.0);

    center.RateGame();  // opens: nothing to say
    StepFrames(engine, 2);
    EXPECT_FALSE(notice.enabled);

    for (const bool refusedAtOnce : {true, false}) {
        SCOPED_TRACE(refusedAtOnce ? "refused at once" : "the opener failed later");
        app.opens = !refusedAtOnce;
        center.RateGame();
        if (!refusedAtOnce) {
            StepFrames(engine, 3);
            EXPECT_FALSE(notice.enabled);
            // The link seemed to open, and only a later poll learns that it did not. The notice
            // must then appear in the next frame, just as for a link refused at once.
            app.failedLater = 1;
        }
        StepFrames(engine, 1);
        EXPECT_TRUE(notice.enabled);
        EXPECT_EQ(notice.text(), GameCenter::kLinkNotice);
        // Together with the next step this brackets the duration: still shown five frames before
        // its nominal end, hidden at the latest one frame after it.
        StepFrames(engine, frames - 5);
        EXPECT_TRUE(notice.enabled);
        StepFrames(engine, 6);
        EXPECT_FALSE(notice.enabled);
    }
}

TEST_F(GameCenterTest, AnAnswerAfterTheComponentHasGoneStillKeepsTheScore) {
    games.signedIn = true;
    games.reportSucceeds = false;
    GameCenter& center = Create();
    StepFrames(engine, 1);
    center.PostScore(75, false);
    // The request is still on its way when the component is destroyed. Its answer may therefore
    // rely on what outlives the component, such as the engine's settings, but not on the component
    // itself.
    engine.DestroyImmediate(center.gameObject());
    Settle();
    EXPECT_EQ(Stored(), 75);
}

TEST_F(GameCenterTest, EveryPostToTheServiceIsTraced) {
    // Written into the engine's own data directory and read back below.
    const auto path = engine.DataDir() / "trace.jsonl";
    Trace trace;
    ASSERT_TRUE(trace.Open(path, nullptr));
    engine.SetTrace(&trace);
    engine.settings().SetInt(kKey, 40);
    GameCenter& center = Create();
    Settle();                     // signs in, re-posts 40
    center.PostScore(60, false);  // signed in: posted
    games.signedIn = false;
    center.PostScore(70, false);  // signed out: kept, not posted
    Settle();
    // Closed before the file is read, so that the lines are complete on disk. The engine's pointer
    // is then cleared, because the local trace is destroyed before the fixture's engine.
    trace.Close();
    engine.SetTrace(nullptr);
    std::ifstream in(path);
    std::vector<std::string> posts;
    for (std::string line; std::getline(in, line);)
        if (line.find("\"ev\":\"post\"") != std::string::npos) posts.push_back(line.substr(line.find("\"ev\"")));
    EXPECT_EQ(posts, (std::vector<std::string>{R"("ev":"post","score":40,"repost":true})",
                                               R"("ev":"post","score":60,"repost":false})"}));
}
// Answers held until the test delivers them, in any order.
class HeldGamesService : public FakeGamesService {
public:
    std::vector<Completion> held;
    void ReportScore(std::int64_t score, std::string_view, Completion done) override {
        // The score counts as reported at once, but the callback is stored without being called.
        // The answer is the argument the test passes later, whatever reportSucceeds says.
        reported.push_back(score);
        held.push_back(std::move(done));
    }
};

// The success of a re-post may remove the key only if nothing higher was stored meanwhile. With
// 150 on its way, a failed 300 is stored and must survive; a failed 100 leaves 150 in place, which
// the success then clears.
TEST(GameCenterRepostTest, ASuccessfulRepostKeepsAHigherScoreStoredWhileItWasInFlight) {
    struct Case {
        const char* what;
        int stored;      // waiting when the sign-in comes
        int failedPost;  // a post that fails before the re-post's answer
        std::optional<int> after;
    } cases[] = {
        {"a higher score failed meanwhile: it stays", 150, 300, 300},
        {"a lower score failed meanwhile: the re-posted one goes", 150, 100, std::nullopt},
        {"the same score failed meanwhile: it was posted", 150, 150, std::nullopt},
    };
    Log::SetQuiet(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the engine that points to it, so it is destroyed after it.
        HeldGamesService games;
        Engine engine;
        engine.SetGamesService(&games);
        engine.settings().SetInt(kKey, c.stored);
        GameObject& o = engine.CreateObject("GameCenter");
        GameCenter& center = o.AddComponent<GameCenter>();
        StepFrames(engine, 4);  // signed in, the re-post sent
        // Makes sure that the first held answer belongs to the re-post, as the indexes below
        // assume.
        ASSERT_EQ(games.reported, std::vector<std::int64_t>{c.stored});
        center.PostScore(c.failedPost, false);
        // Stops the test here if an answer is missing, before the list is indexed.
        ASSERT_EQ(games.held.size(), 2u);
        // The order is the point of the test: the failure must update the stored score before the
        // older request's success looks at it.
        games.held[1](false);  // the new post fails first
        games.held[0](true);   // then the re-post's success arrives
        if (c.after)
            EXPECT_EQ(engine.settings().GetInt(kKey, 0), *c.after);
        else
            EXPECT_FALSE(engine.settings().HasKey(kKey));
        engine.DestroyImmediate(o);
    }
    Log::SetQuiet(false);
}

}  // namespace
