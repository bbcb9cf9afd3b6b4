// The online leaderboard's client against the real shunt-server on loopback: whole headless
// games that post and get verified, a server that was down, the leaderboard screen's online
// rows, own rank and pending line, renaming, and a game with no server at all.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <nlohmann/json.hpp>

#include "devices/online/OnlineGamesService.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/SettingsStore.h"
#include "platform/Text.h"
#include "screens/LeaderboardScreen.h"
#include "support/LeaderboardServer.h"
#include "support/RunShunt.h"

namespace fs = std::filesystem;

namespace {
// Matches ServiceSettings::kLeaderboardId, so the queries here look at the board the game uses by
// default.
constexpr const char* kBoard = "shunt_best_scores";

// A macro because GTEST_SKIP and FAIL return from the function they stand in; inside a helper they
// would end the helper and the test would go on without a server. A server that was not built
// skips the test, and any other start failure fails it. The do/while makes the whole a single
// statement.
#define START_SERVER(server)                         \
    do {                                             \
        std::string why_;                            \
        if (!(server).Start(&why_)) {                \
            if (why_.find("not built") != std::string::npos) GTEST_SKIP() << why_; \
            FAIL() << "shunt-server: " << why_;      \
        }                                            \
    } while (0)

// One blocking request. No connection or a status other than 200 gives a JSON null, and a body
// that is not JSON gives a discarded value, so is_object() tells a real answer from both.
nlohmann::json Get(const LeaderboardServer& server, const std::string& path) {
    httplib::Client client("127.0.0.1", server.Port());
    client.set_read_timeout(5, 0);
    const httplib::Result r = client.Get(path.c_str());
    if (!r || r->status != 200) return nullptr;
    return nlohmann::json::parse(r->body, nullptr, false);
}

// The player's own line on the board, once the server has it (nullopt after `seconds`).
std::optional<nlohmann::json> WaitForPlayer(const LeaderboardServer& server, const std::string& playerId,
                                            std::int64_t score, double seconds = 20.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        const nlohmann::json board = Get(server, std::string("/v1/leaderboards/") + kBoard + "?limit=10&around=" + playerId);
        // The score is part of the condition because checking happens after the post: the player
        // may be absent at first, or still listed with a lower score from an earlier game. Either
        // way the loop asks again. The contains test comes before the brackets because board is
        // const, and reading a missing key from a const object is undefined.
        if (board.is_object() && board.contains("player") && board["player"].is_object() &&
            board["player"].value("score", -1) == score)
            return board["player"];
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

// Scores of first posts in trace order. Re-posts are left out, so a score sent again later is not
// counted as another game.
std::vector<int> Posted(const fs::path& trace) {
    std::vector<int> scores;
    for (const nlohmann::json& line : ReadTraceLines(trace))
        if (line.value("ev", "") == "post" && !line.value("repost", false)) scores.push_back(line.value("score", -1));
    return scores;
}

int Warnings(const std::string& output) {
    int n = 0;
    // Counts occurrences of the tag rather than lines, resuming one character after each hit.
    for (std::size_t at = output.find("[warning]"); at != std::string::npos; at = output.find("[warning]", at + 1)) ++n;
    return n;
}

// Reads the file afresh on each call, so a test sees what the latest run left behind.
nlohmann::json Settings(const fs::path& data) {
    return nlohmann::json::parse(ReadWholeFile(data / "settings.json"), nullptr, false);
}

}  // namespace

TEST(OnlineLeaderboardRunTest, EveryGameIsPostedWithItsReplayAndRankedOnceVerified) {
    TempDir dir("online-run");
    // Declared after the folder and therefore destroyed before it, so the server's files do not
    // vanish under it.
    LeaderboardServer server(dir.path);
    START_SERVER(server);
    const fs::path data = dir.path / "data";
    const fs::path trace = dir.path / "run.jsonl";
    const ShuntRun run = RunShunt("--headless --autoplay --seed 3 --seconds 120 --data-dir " + data.string() +
                                  " --leaderboard-url " + server.Url() + " --trace " + trace.string());
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(Warnings(run.out), 0) << run.out;
    const std::vector<int> posted = Posted(trace);
    // With a single game, neither one registration for many games nor the choice of the best score
    // would be put to the test.
    ASSERT_GE(posted.size(), 2u) << "two minutes of autoplay end at least two games";

    // Registered once; the token is in the settings file and nowhere else the game writes.
    const nlohmann::json settings = Settings(data);
    const std::string token = settings.value(OnlineGamesService::kTokenKey, "");
    const std::string player = settings.value(OnlineGamesService::kPlayerIdKey, "");
    // An empty token would be found at position 0 of any text, and the searches below would fail
    // for the wrong reason.
    ASSERT_FALSE(token.empty());
    ASSERT_FALSE(player.empty());
    struct stat st {};
    ASSERT_EQ(::stat((data / "settings.json").c_str(), &st), 0);
    // The mask drops the file-type bits. 0600 is read and write for the owner and nothing for
    // group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the token's file is the player's alone";
    EXPECT_EQ(run.out.find(token), std::string::npos);
    EXPECT_EQ(ReadWholeFile(trace).find(token), std::string::npos);
    // Joins the contents of every regular file under the data folder, except those named
    // settings.json, so one search covers them all.
    std::string written;
    for (const auto& entry : fs::recursive_directory_iterator(data))
        if (entry.is_regular_file() && entry.path().filename() != "settings.json") written += ReadWholeFile(entry.path());
    EXPECT_EQ(written.find(token), std::string::npos) << "not in the log, the replays or anything else";
    EXPECT_EQ(ReadWholeFile(dir.path / "server.log").find(token), std::string::npos);

    // Verified by the server playing each replay again: the best game ranks, for one player.
    const int best = *std::max_element(posted.begin(), posted.end());
    // The posts were only taken in when the run ended; polling gives the server time to play the
    // best game again.
    const std::optional<nlohmann::json> own = WaitForPlayer(server, player, best);
    ASSERT_TRUE(own) << "the best score is accepted and ranked";
    EXPECT_EQ(own->value("rank", -1), 1);
    EXPECT_EQ(own->value("name", ""), OnlineGamesService::kDefaultName);
    const nlohmann::json board = Get(server, std::string("/v1/leaderboards/") + kBoard);
    EXPECT_EQ(board.value("total", -1), 1) << "one registration, however many games";
    // The server began with an empty folder and numbers submissions from 1, so after three posts
    // the identifiers are 1, 2 and 3.
    for (std::size_t id = 1; id <= posted.size(); ++id) {
        const nlohmann::json s = Get(server, "/v1/submissions/" + std::to_string(id));
        EXPECT_EQ(s.value("status", ""), "accepted") << s.dump();
    }

    // The run's own replay plays back the same, though its answers came from the network.
    std::vector<fs::path> replays;
    for (const auto& entry : fs::directory_iterator(data / "replays"))
        if (entry.path().extension() == ".rpl") replays.push_back(entry.path());
    // One recording covers the whole session, however many games were played in it.
    ASSERT_EQ(replays.size(), 1u);
    // No address is passed, since the command line refuses one together with --replay. The equal
    // list of posts must therefore come from the recording alone.
    const ShuntRun again = RunShunt("--headless --replay " + replays[0].string() + " --trace " +
                                    (dir.path / "again.jsonl").string());
    EXPECT_EQ(again.exitCode, 0) << again.out;
    EXPECT_EQ(Posted(dir.path / "again.jsonl"), posted);
}

TEST(OnlineLeaderboardRunTest, ScoresOfAGamePlayedWhileTheServerWasDownArePostedAtTheNextSignIn) {
    TempDir dir("online-down");
    LeaderboardServer server(dir.path);
    START_SERVER(server);
    const fs::path data = dir.path / "data";
    // Shared by all three sessions: the same data folder keeps the same registered player. The
    // address is read once, so the restarted server has to answer where the first one did.
    const std::string online = " --data-dir " + data.string() + " --leaderboard-url " + server.Url();
    // A first session registers and posts.
    ShuntRun run = RunShunt("--headless --autoplay --seed 3 --seconds 45" + online);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const std::string player = Settings(data).value(OnlineGamesService::kPlayerIdKey, "");
    ASSERT_FALSE(player.empty());

    // The next session plays while the server is down: the game goes on, one warning.
    server.Stop();
    const fs::path trace = dir.path / "down.jsonl";
    run = RunShunt("--headless --autoplay --seed 3 --seconds 120 --trace " + trace.string() + online);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    // The warning is counted for the session, so several failed posts must not each add their own.
    EXPECT_EQ(Warnings(run.out), 1) << run.out;
    EXPECT_NE(run.out.find("not reachable"), std::string::npos) << run.out;
    const std::vector<int> posted = Posted(trace);
    ASSERT_FALSE(posted.empty());
    const int best = *std::max_element(posted.begin(), posted.end());
    // The file is named after the score: a best of 44 is kept as 44.rpl in the board's folder
    // under the unsent folder.
    EXPECT_TRUE(fs::exists(data / OnlineGamesService::kUnsentFolder / kBoard / (std::to_string(best) + ".rpl")))
        << "the replay of a score that did not get through is kept";

    // Back up: a short visit to the menu signs in and the kept scores go out.
    START_SERVER(server);
    // No --autoplay, so this visit is not meant to add a score of its own; what reaches the board
    // is what the last session kept.
    run = RunShunt("--headless --seconds 3" + online);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(Warnings(run.out), 0) << run.out;
    const std::optional<nlohmann::json> own = WaitForPlayer(server, player, best);
    ASSERT_TRUE(own) << "the game played while the server was down is verified and ranked";
    // A kept file stands for a score still to be sent, so it must be gone once the post has got
    // through.
    EXPECT_FALSE(fs::exists(data / OnlineGamesService::kUnsentFolder / kBoard / (std::to_string(best) + ".rpl")));
}

TEST(OnlineLeaderboardRunTest, WithNoServerTheGamePlaysOnWithOneWarning) {
    TempDir dir("online-none");
    LeaderboardServer server(dir.path);
    START_SERVER(server);
    // Starting and stopping a real server yields a port that was usable a moment ago and now has
    // no listener, so connections are refused quickly instead of waiting for a timeout.
    const std::string url = server.Url();
    server.Stop();  // a port where nothing answers
    const fs::path data = dir.path / "data";
    const fs::path trace = dir.path / "run.jsonl";
    const ShuntRun run = RunShunt("--headless --autoplay --seed 3 --seconds 120 --data-dir " + data.string() +
                                  " --leaderboard-url " + url + " --trace " + trace.string());
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(Warnings(run.out), 1) << run.out;
    int gameOvers = 0;
    // The comparison adds 1 for each gameover event and 0 for any other.
    for (const nlohmann::json& line : ReadTraceLines(trace)) gameOvers += line.value("ev", "") == "gameover";
    EXPECT_GE(gameOvers, 2) << "the games went on";
    // Never signed in: the best score waits for a sign-in, the way the game keeps any.
    const nlohmann::json settings = Settings(data);
    // Here the score waits under the settings key. In the server-down test the player had already
    // registered, and the replay file in the unsent folder is what is checked.
    EXPECT_GT(settings.value("NotPostScore", 0), 0);
    EXPECT_FALSE(settings.contains(OnlineGamesService::kTokenKey));
}

TEST(OnlineLeaderboardRunTest, WithoutItsNetworkModuleTheGamePlaysOnAndSaysWhy) {
    // The program alone, as a broken install would leave it: the module that speaks HTTP is
    // looked for beside it and is not there.
    TempDir dir("online-no-module");
    const fs::path alone = dir.path / "shunt";
    fs::copy_file(SHUNT_BINARY, alone);
    const fs::path data = dir.path / "data";
    // RunCommand starts the copied binary by its own path; RunShunt would not show what happens
    // when the program stands alone.
    const ShuntRun run = RunCommand(alone.string() + " --headless --autoplay --seed 3 --seconds 45 --data-dir " +
                                    data.string() + " --leaderboard-url http://127.0.0.1:9");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(Warnings(run.out), 1) << run.out;
    // Together with the count above, this shows that the single warning is the one naming the
    // module that could not be found.
    EXPECT_NE(run.out.find("libshunt_http.so"), std::string::npos) << run.out;
    EXPECT_GT(Settings(data).value("NotPostScore", 0), 0) << "the best score waits for a later sign-in";
}

TEST(OnlineLeaderboardRunTest, AnAddressInTheSettingsThatCannotBeRightLeavesTheLocalLeaderboard) {
    TempDir dir("online-bad-setting");
    const fs::path data = dir.path / "data";
    fs::create_directories(data);
    // The address comes from the settings file, not from a flag. A bad --leaderboard-url ends the
    // program with code 2, while a bad stored value costs one warning and the game still runs.
    std::ofstream(data / "settings.json") << R"({"leaderboard_url": "ftp://scores.example.org"})";
    const ShuntRun run = RunShunt("--headless --autoplay --seed 3 --seconds 45 --data-dir " + data.string());
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(Warnings(run.out), 1) << run.out;
    EXPECT_NE(run.out.find("leaderboard_url 'ftp://scores.example.org'"), std::string::npos) << run.out;
    EXPECT_TRUE(fs::exists(data / "leaderboard.json")) << "the score went to the local leaderboard";
    EXPECT_EQ(Settings(data).value("leaderboard_url", ""), "ftp://scores.example.org") << "nothing stored is lost";
    EXPECT_FALSE(fs::exists(data / "replays")) << "a local game is recorded only in a window";
}

namespace {
// The game's leaderboard screen on a bare engine: its rows and lines, nothing else.
struct Screen {
    LeaderboardScreen* screen = nullptr;
    Text* status = nullptr;
    Text* player = nullptr;
    // Builds by hand the objects the screen expects to be linked to: a panel, kShown rows of three
    // texts, a status line and a player label. The pointers refer to objects in the engine, so a
    // Screen is usable only while that engine lives.
    explicit Screen(Engine& engine) {
        GameObject& root = engine.CreateObject("Leaderboard");
        screen = &root.AddComponent<LeaderboardScreen>();
        GameObject& panel = engine.CreateObject("Panel", &root);
        screen->panel = Ref<GameObject>(&panel);
        // Each text starts empty, so any words found in it later were put there by the screen.
        auto line = [&](const std::string& name) { return &engine.CreateObject(name, &panel).AddComponent<Text>("", 20.0f); };
        for (std::size_t i = 0; i < LeaderboardScreen::kShown; ++i)
            screen->rows.push_back({Ref<Text>(line("rank")), Ref<Text>(line("name")), Ref<Text>(line("score"))});
        status = line("status");
        player = line("player");
        screen->statusLine = Ref<Text>(status);
        screen->playerLabel = Ref<Text>(player);
    }
};

// Frames with a little wall time each, until `done` (false after a few seconds).
template <class Done>
bool FramesUntil(Engine& engine, Done done, double seconds = 20.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        engine.input().BeginFrame();
        engine.Frame(1.0 / 60.0);
        // Game time advances by 1/60 s per frame whatever the clock says. The pause gives the
        // server real time to answer, so the frames do not race far ahead of it.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A last look, because the final frame may have met the condition just as the time ran out.
    return done();
}

// A real game's replay and the score it ends on.
struct RecordedGame {
    std::string replay;
    int score = -1;
};
// Plays in a data folder of its own, "rec", so nothing it stores reaches the "data" folder the
// tests use. If the run fails or no game ends, score stays -1, which the callers' check for a
// score above 0 catches.
RecordedGame Record(const fs::path& dir) {
    RecordedGame game;
    const fs::path file = dir / "game.rpl";
    const fs::path trace = dir / "game.jsonl";
    const ShuntRun run = RunShunt("--headless --autoplay --seed 3 --seconds 45 --data-dir " + (dir / "rec").string() +
                                  " --record " + file.string() + " --trace " + trace.string());
    if (run.exitCode != 0) return game;
    // Each gameover overwrites the one before, so a run with several games reports the last score.
    for (const nlohmann::json& line : ReadTraceLines(trace))
        if (line.value("ev", "") == "gameover") game.score = line.value("score", -1);
    game.replay = ReadWholeFile(file);
    return game;
}

// Short waits, so that a post to a dead server runs through its retries well inside the 20 seconds
// FramesUntil allows.
OnlineTiming Quick() {
    OnlineTiming t;
    t.backoffSeconds = {0.02, 0.05};
    t.readSeconds = 1.0;
    t.drainSeconds = 2.0;
    return t;
}
}  // namespace

TEST(OnlineLeaderboardRunTest, TheScreenShowsTheOnlineBoardOwnRankPendingScoresAndRenames) {
    TempDir dir("online-screen");
    LeaderboardServer server(dir.path);
    START_SERVER(server);
    const RecordedGame game = Record(dir.path);
    ASSERT_GT(game.score, 0);
    LogCapture log;
    Engine engine(EngineOptions{0, dir.path / "data"});
    OnlineGamesService service(engine.settings(), dir.path / "data",
                               *LeaderboardUrl::Parse(server.Url(), nullptr), false, Quick());
    // Hands over the same recording whatever score is claimed. That makes the true score
    // verifiable and the inflated one further down not.
    service.SetReplaySource([&]() -> std::optional<std::string> { return game.replay; });
    engine.SetGamesService(&service);
    Screen ui(engine);

    service.SignIn({});
    ASSERT_TRUE(FramesUntil(engine, [&] { return service.IsSignedIn(); }));
    service.ShowLeaderboard(kBoard);
    ASSERT_TRUE(FramesUntil(engine, [&] { return ui.screen->IsOpen(); }));

    // Taken for checking: pending until the server has played the game again.
    int answered = -1;
    // Starts at a value other than the expected 1, so a match can come only from the callback.
    std::size_t pendingAtAnswer = 99;
    service.ReportScore(game.score, kBoard, [&](bool ok) {
        answered = ok ? 1 : 0;
        // Read inside the callback, because a later frame might already have settled the score.
        pendingAtAnswer = service.PendingScores();
    });
    ASSERT_TRUE(FramesUntil(engine, [&] { return answered >= 0; }));
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(pendingAtAnswer, 1u);
    // Stored as submission number and score: a first submission of 44 points is kept as "1:44".
    EXPECT_EQ(engine.settings().GetString(OnlineGamesService::kPendingKey, ""), "1:" + std::to_string(game.score))
        << "a game that closes now asks after it in the next run";
    // The first question after it waits a moment, so the next frame still shows it pending.
    engine.Frame(1.0 / 60.0);
    EXPECT_EQ(ui.status->text(), "1 score pending");

    // Accepted: the top row is the player's, with its rank, and the status line says so.
    const std::string ranked = "Your rank: 1 (" + std::to_string(game.score) + ")";
    ASSERT_TRUE(FramesUntil(engine, [&] { return ui.status->text() == ranked; })) << ui.status->text();
    EXPECT_EQ(ui.screen->rows[0].rank->text(), "1");
    EXPECT_EQ(ui.screen->rows[0].name->text(), OnlineGamesService::kDefaultName);
    EXPECT_EQ(ui.screen->rows[0].score->text(), std::to_string(game.score));
    EXPECT_EQ(ui.screen->rows[0].name->color, ui.screen->ownColor);
    // One player has registered, so every row after the first stays blank.
    EXPECT_EQ(ui.screen->rows[1].name->text(), "");
    // The key itself disappears with the last pending score; it is not left behind as an empty
    // string.
    EXPECT_FALSE(engine.settings().HasKey(OnlineGamesService::kPendingKey));

    // A claim the replay does not make: taken, shown pending, then turned down with the reason.
    const int forged = game.score + 1000;
    answered = -1;
    service.ReportScore(forged, kBoard, [&](bool ok) { answered = ok ? 1 : 0; });
    ASSERT_TRUE(FramesUntil(engine, [&] { return answered >= 0; }));
    EXPECT_EQ(answered, 1) << "the server takes it in; its check turns it down";
    // The answer above means only that the post was taken in. The verdict arrives some frames
    // later, so the log is read once the pending count is back to 0.
    ASSERT_TRUE(FramesUntil(engine, [&] { return service.PendingScores() == 0; }));
    int rejected = 0;
    for (const auto& line : log.Lines())
        if (line.level == LogLevel::Warning && line.text.find("not accepted") != std::string::npos &&
            line.text.find(std::to_string(game.score)) != std::string::npos)
            ++rejected;
    EXPECT_EQ(rejected, 1);
    // The refused claim leaves no mark: the line returns to the rank and score accepted before it.
    ASSERT_TRUE(FramesUntil(engine, [&] { return ui.status->text() == ranked; })) << ui.status->text();

    // Renamed: at once in the game, then on the server's board.
    service.SetPlayerName("Grace");
    // Checked with no frame in between, so the new name must be in place before the server can
    // have answered. The row below changes only in later frames.
    EXPECT_EQ(service.PlayerName(), "Grace");
    ASSERT_TRUE(FramesUntil(engine, [&] { return ui.screen->rows[0].name->text() == "Grace"; })) << ui.screen->rows[0].name->text();
    EXPECT_EQ(ui.player->text(), "You: Grace");
    const nlohmann::json board = Get(server, std::string("/v1/leaderboards/") + kBoard);
    ASSERT_TRUE(board.is_object());
    EXPECT_EQ(board["entries"][0].value("name", ""), "Grace");
    // The service is declared after the engine and so is destroyed first; detaching it keeps the
    // engine from holding a pointer to a dead object.
    engine.SetGamesService(nullptr);
}

TEST(OnlineLeaderboardRunTest, AFailedPostIsKeptAndItsRepostRidesOnTheKeptReplay) {
    TempDir dir("online-repost");
    LeaderboardServer server(dir.path);
    START_SERVER(server);
    const RecordedGame game = Record(dir.path);
    ASSERT_GT(game.score, 0);
    const fs::path data = dir.path / "data";
    const LeaderboardUrl url = *LeaderboardUrl::Parse(server.Url(), nullptr);
    // Failed posts are expected here, so their warnings are kept out of the test output.
    Log::SetQuiet(true);
    {
        // Signed in, then the server goes: the post fails after its retries, in a later frame.
        Engine engine(EngineOptions{0, data});
        OnlineGamesService service(engine.settings(), data, url, false, Quick());
        service.SetReplaySource([&]() -> std::optional<std::string> { return game.replay; });
        engine.SetGamesService(&service);
        service.SignIn({});
        ASSERT_TRUE(FramesUntil(engine, [&] { return service.IsSignedIn(); }));
        // Stopped after the sign-in, so the service has its token and really attempts the post,
        // unlike a game that never got to sign in.
        server.Stop();
        int answered = -1;
        service.ReportScore(game.score, kBoard, [&](bool ok) { answered = ok ? 1 : 0; });
        ASSERT_TRUE(FramesUntil(engine, [&] { return answered >= 0; }));
        EXPECT_EQ(answered, 0) << "a failed post: the game keeps the score for its re-post";
        engine.SetGamesService(nullptr);
    }
    // The kept file must equal the recording byte for byte, since the server will play it again.
    EXPECT_EQ(ReadWholeFile(data / OnlineGamesService::kUnsentFolder / kBoard / (std::to_string(game.score) + ".rpl")),
              game.replay);

    START_SERVER(server);
    {
        // The next sign-in sends the kept replay; the game's own re-post of the score comes
        // right after and is answered by that same post, not sent twice.
        Engine engine(EngineOptions{0, data});
        OnlineGamesService service(engine.settings(), data, url, false, Quick());
        // Text that is no replay at all. Had the re-post used this source, the server could not
        // have confirmed the score, so the ranking below proves the kept file was sent.
        service.SetReplaySource([]() -> std::optional<std::string> { return std::string("not this one"); });
        engine.SetGamesService(&service);
        int answered = -1;
        service.SignIn([&](bool ok) {
            if (ok) service.ReportScore(game.score, kBoard, [&](bool posted) { answered = posted ? 1 : 0; });
        });
        ASSERT_TRUE(FramesUntil(engine, [&] { return answered >= 0; }));
        EXPECT_EQ(answered, 1);
        const std::string player = engine.settings().GetString(OnlineGamesService::kPlayerIdKey, "");
        EXPECT_TRUE(WaitForPlayer(server, player, game.score));
        EXPECT_TRUE(Get(server, "/v1/submissions/1").is_object());
        // Get turns any status other than 200 into null, so null here means that no second
        // submission can be fetched.
        EXPECT_TRUE(Get(server, "/v1/submissions/2").is_null()) << "one submission for the score";
        engine.SetGamesService(nullptr);
    }
    Log::SetQuiet(false);
}

namespace {
// A certificate of its own for a server on 127.0.0.1, as PEM files.
bool WriteSelfSigned(const fs::path& certFile, const fs::path& keyFile) {
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* cert = X509_new();
    bool ok = key && cert;
    if (ok) {
        // The version field counts from zero, so 2 means X.509 version 3, the one that allows
        // extensions.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), 0);
        // Valid from now for 24 * 3600 = 86400 seconds, one day.
        X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer and subject are the same name, which makes the certificate self-issued.
        X509_set_issuer_name(cert, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        // The address goes into the subject alternative name, where clients look when they connect
        // to an IP address. CA:TRUE lets the certificate act as its own trusted root.
        for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                         std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
            ok = ok && ext && X509_add_ext(cert, ext, -1) == 1;
            // X509_add_ext stores a copy, so this one is freed either way; freeing null does
            // nothing.
            X509_EXTENSION_free(ext);
        }
        // Signing comes last because the signature covers every field set above. It returns the
        // signature's length, hence the test for more than 0.
        ok = ok && X509_sign(cert, key, EVP_sha256()) > 0;
    }
    if (ok) {
        std::FILE* c = std::fopen(certFile.c_str(), "w");
        std::FILE* k = std::fopen(keyFile.c_str(), "w");
        ok = c && k && PEM_write_X509(c, cert) == 1 &&
             PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
        // Each file is closed on its own, since one may have opened when the other did not.
        if (c) std::fclose(c);
        if (k) std::fclose(k);
    }
    X509_free(cert);
    // The certificate took its own reference in X509_set_pubkey, so the caller's reference to the
    // key still has to be released.
    EVP_PKEY_free(key);
    return ok;
}
}  // namespace

TEST(OnlineLeaderboardRunTest, OverHttpsTheServersCertificateIsCheckedBeforeAnyTokenGoesOut) {
    TempDir dir("online-tls");
    const fs::path cert = dir.path / "cert.pem", key = dir.path / "key.pem";
    ASSERT_TRUE(WriteSelfSigned(cert, key));
    LeaderboardServer server(dir.path, {"--tls-cert", cert.string(), "--tls-key", key.string()});
    START_SERVER(server);
    // The host must be the address named in the certificate, or the trusted case would fail on the
    // name instead.
    const LeaderboardUrl url = *LeaderboardUrl::Parse("https://127.0.0.1:" + std::to_string(server.Port()), nullptr);
    struct Case {
        const char* name;
        std::string trusted;
        bool signsIn;
    };
    const Case cases[] = {
        {"a certificate nobody vouches for", "", false},
        {"the server's own certificate trusted", cert.string(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own data folder, so a token stored by one cannot be mistaken for the
        // other's.
        const fs::path data = dir.path / (c.signsIn ? "trusted" : "untrusted");
        LogCapture log;
        Engine engine(EngineOptions{0, data});
        OnlineTiming timing = Quick();
        timing.trustedCertificates = c.trusted;
        {
            OnlineGamesService service(engine.settings(), data, url, false, timing);
            engine.SetGamesService(&service);
            int answered = -1;
            service.SignIn([&](bool ok) { answered = ok ? 1 : 0; });
            ASSERT_TRUE(FramesUntil(engine, [&] { return answered >= 0; }));
            EXPECT_EQ(answered == 1, c.signsIn);
            // The token arrives with registration, so its absence shows that no registration was
            // completed over the unverified connection.
            EXPECT_EQ(engine.settings().HasKey(OnlineGamesService::kTokenKey), c.signsIn);
            engine.SetGamesService(nullptr);
        }
        // Counted after the service is gone, so anything it logs while shutting down is included.
        int warnings = 0;
        for (const auto& line : log.Lines())
            if (line.level == LogLevel::Warning) {
                ++warnings;
                EXPECT_NE(line.text.find("certificate"), std::string::npos) << line.text;
            }
        EXPECT_EQ(warnings, c.signsIn ? 0 : 1);
    }
    // A certificate that does not check out is not tried again.
    LeaderboardClient client(url, Quick());
    client.Send(OnlineRequest{1, "GET", "/healthz", {}, {}});
    std::vector<OnlineAnswer> answers;
    // At most 2000 rounds of 5 ms, about 10 seconds, and it stops at the first answer.
    for (int i = 0; i < 2000 && answers.empty(); ++i) {
        answers = client.Take();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(answers.size(), 1u);
    // Quick() allows for retries with two back-off waits, so a count of 1 shows that the
    // certificate failure ended the request at once.
    EXPECT_EQ(answers[0].attempts, 1);
}
