// The online games service without a server: its address and names, a server that is not
// there, and the answers' timing going into a replay and coming back out of it. The tests
// against a real server are in tests/app/OnlineLeaderboardRunTest.cpp.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/ReplayPlayer.h"
#include "app/ReplayRecorder.h"
#include "devices/online/LeaderboardClient.h"
#include "devices/online/LeaderboardUrl.h"
#include "devices/online/OnlineGamesService.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Replay.h"
#include "platform/SettingsStore.h"
#include "support/RunShunt.h"

namespace fs = std::filesystem;

namespace {
// A port on loopback that is listening but never accepts: anything sent to it shows up as a
// waiting connection.
struct Listener {
    // The listening socket, owned by this struct: opened in the constructor and closed in the
    // destructor, so the port stays taken exactly as long as the object lives.
    int fd = -1;
    int port = 0;
    // The address is zeroed, so bind gets port 0 and the kernel picks a free port. That keeps
    // parallel test runs from colliding, and it is why the number has to be read back afterwards.
    Listener() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 8);
        // getsockname reads this as the size of the buffer and overwrites it with the size used,
        // so it must be set before the call.
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Listener() { ::close(fd); }
    // The kernel completes a connection to a listening socket without accept, and poll reports the
    // waiting connection as readable. With nobody there, this takes the full 50 ms and then
    // returns false.
    bool Contacted() const {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 50) > 0;
    }
};

// A loopback port with nothing listening: connections are refused at once.
int ClosedPort() {
    Listener l;
    return l.port;  // closed again when l goes
}

// The optional is dereferenced unchecked, so the port must be one that Parse accepts: 0 and 65536
// are refused, as the address table below shows.
LeaderboardUrl Loopback(int port) { return *LeaderboardUrl::Parse("http://127.0.0.1:" + std::to_string(port), nullptr); }

// Short limits, to keep the tests fast. The single pause of 10 ms means two attempts per request:
// one at once and one after the pause.
OnlineTiming Quick() {
    OnlineTiming t;
    t.backoffSeconds = {0.01};
    t.connectSeconds = 1.0;
    t.readSeconds = 1.0;
    t.drainSeconds = 1.0;
    return t;
}

// Runs frames (a little wall time each, for the worker) until `done` or a few seconds passed.
template <class Done>
int FramesUntil(Engine& engine, Done done, int maxFrames = 2000) {
    // The condition is checked before each frame, so the result is the number of frames run until
    // it held: 0 if it held from the start, -1 if the limit ran out first. Callers that need an
    // answer in a later frame therefore ask for at least 1, which rules out both. With 2 ms of
    // sleep per frame, 2000 frames take at least 4 seconds.
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return i;
        engine.input().BeginFrame();
        engine.Frame(1.0 / 60.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return -1;
}
}  // namespace

TEST(LeaderboardUrlTest, AddressesAreCheckedOnce) {
    struct Case {
        const char* text;
        bool ok;
        bool https;
        const char* host;
        int port;
        const char* prefix;
    };
    // The accepted rows fix the details: a missing port becomes 80 or 443 by scheme, a trailing
    // slash is dropped from the prefix, and an IPv6 host keeps its brackets.
    const Case cases[] = {
        {"http://127.0.0.1:8080", true, false, "127.0.0.1", 8080, ""},
        {"http://scores.example.org", true, false, "scores.example.org", 80, ""},
        {"https://scores.example.org/shunt/", true, true, "scores.example.org", 443, "/shunt"},
        {"http://[::1]:9000/a/b", true, false, "[::1]", 9000, "/a/b"},
        {"ftp://example.org", false, false, "", 0, ""},
        {"127.0.0.1:8080", false, false, "", 0, ""},
        {"http://", false, false, "", 0, ""},
        {"http://host:", false, false, "", 0, ""},
        {"http://host:0", false, false, "", 0, ""},
        {"http://host:65536", false, false, "", 0, ""},
        {"http://host:80x", false, false, "", 0, ""},
        {"http://user@host", false, false, "", 0, ""},
        {"http://ho st", false, false, "", 0, ""},
        {"http://host/a?b=1", false, false, "", 0, ""},
        {"http://[::1", false, false, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string why;
        const std::optional<LeaderboardUrl> url = LeaderboardUrl::Parse(c.text, &why);
        // An assert rather than an expect, because the checks further down dereference the result.
        ASSERT_EQ(url.has_value(), c.ok) << why;
        if (!c.ok) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(url->https, c.https);
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->port, c.port);
        EXPECT_EQ(url->prefix, c.prefix);
    }
}

TEST(OnlineGamesServiceTest, NamesAreCleanedTheWayTheServerTakesThem) {
    // Inner tabs become spaces and other control characters vanish. The limit counts characters:
    // one two-byte letter and 23 plain ones fit, although they take 25 bytes. The literal after
    // \xFF is split in two because the b of "byte" is a hex digit and would be read as part of the
    // escape.
    const std::pair<std::string, std::string> cases[] = {
        {"  Ada  ", "Ada"},
        {"Ada\tLovelace\n", "Ada Lovelace"},
        {"\x01\x02", ""},
        {"Zo\xC3\xAB", "Zo\xC3\xAB"},                               // ë stays whole
        {"bad\xFF" "byte", "badbyte"},                             // not UTF-8: left out
        {std::string(30, 'x'), std::string(24, 'x')},              // 24 characters
        {std::string(30, '\xC3') , ""},                            // lead bytes alone are not characters
        {"\xC3\xAB" + std::string(25, 'y'), "\xC3\xAB" + std::string(23, 'y')},  // counted in characters, not bytes
        {"a" + std::string(23, ' ') + "b", "a"},                   // cut at 24, then trimmed
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(OnlineGamesService::CleanName(in), out);
    }
}

TEST(OnlineGamesServiceTest, WithoutAServerTheSignInFailsLaterWithOneWarning) {
    TempDir dir("online");
    // Set up before the engine and the service, so that the count at the end covers everything
    // logged during their lifetimes.
    LogCapture log;
    Engine engine(EngineOptions{0, dir.path});
    {
        OnlineGamesService service(engine.settings(), dir.path, Loopback(ClosedPort()), false, Quick());
        engine.SetGamesService(&service);
        std::vector<int> answers;
        service.SignIn([&](bool ok) { answers.push_back(ok ? 1 : 0); });
        EXPECT_TRUE(answers.empty()) << "never inside the request";
        // At least one frame has to pass: 0 would mean the answer was there already, -1 that it
        // did not come.
        ASSERT_GE(FramesUntil(engine, [&] { return !answers.empty(); }), 1);
        EXPECT_EQ(answers, std::vector<int>{0});
        EXPECT_FALSE(service.IsSignedIn());
        // The game asks again (the leaderboard button): still one warning in all.
        service.SignIn([&](bool ok) { answers.push_back(ok ? 1 : 0); });
        ASSERT_GE(FramesUntil(engine, [&] { return answers.size() == 2; }), 1);
        EXPECT_EQ(answers, (std::vector<int>{0, 0}));
        // Starts as true, so the check below passes only if the callback really ran and reported
        // false.
        bool reported = true;
        service.ReportScore(120, "shunt_best_scores", [&](bool ok) { reported = ok; });
        // The condition cannot hold, so this simply runs three frames and the -1 is ignored.
        FramesUntil(engine, [] { return false; }, 3);
        EXPECT_FALSE(reported) << "signed out: not posted, so the game keeps it";
        EXPECT_FALSE(engine.settings().HasKey(OnlineGamesService::kTokenKey));
        // The engine outlives the service, so its pointer is cleared before the service is
        // destroyed at the end of this block.
        engine.SetGamesService(nullptr);
    }
    // Counted after the service is gone, so a warning given while it shuts down would show up too.
    int warnings = 0;
    for (const auto& line : log.Lines())
        if (line.level == LogLevel::Warning) {
            ++warnings;
            EXPECT_NE(line.text.find("not reachable"), std::string::npos) << line.text;
        }
    EXPECT_EQ(warnings, 1);
}

TEST(OnlineGamesServiceTest, RenameIsKeptAtOnceAndNeverWaitsForTheServer) {
    TempDir dir("online");
    Log::SetQuiet(true);
    Engine engine(EngineOptions{0, dir.path});
    OnlineGamesService service(engine.settings(), dir.path, Loopback(ClosedPort()), false, Quick());
    EXPECT_EQ(service.PlayerName(), OnlineGamesService::kDefaultName);
    // Only a change of this number is checked, not by how much it moves.
    const std::uint64_t before = service.LeaderboardRevision();
    service.SetPlayerName("  Grace\n");
    EXPECT_EQ(service.PlayerName(), "Grace");
    // No frame has run since the rename, so the name must have reached the settings within the
    // call itself.
    EXPECT_EQ(engine.settings().GetString(OnlineGamesService::kNameKey, ""), "Grace");
    EXPECT_NE(service.LeaderboardRevision(), before) << "an open leaderboard redraws the name";
    service.SetPlayerName(" \t ");
    EXPECT_EQ(service.PlayerName(), "Grace") << "an empty name keeps the old one";
    // Quiet is a global switch, so it is turned back for the tests that follow.
    Log::SetQuiet(false);
}

// The frames at which the game got its answers, and what they were.
struct Heard {
    // Frame number first, then the result. Comparing two of these lists compares the timing as
    // well as the outcome.
    std::vector<std::pair<std::int64_t, bool>> answers;
    bool signedInAtEnd = false;
};

TEST(OnlineGamesServiceTest, AnswersComeBackAtTheirFramesFromAReplayAndNothingIsSent) {
    TempDir dir("online");
    Log::SetQuiet(true);
    const std::string file = (dir.path / "run.rpl").string();
    const int refusedPort = ClosedPort();
    // Both runs go through this one loop, so the sign-ins are asked for at the same frames, before
    // frames 0 and 40 of the loop. Only the hooks around the engine's frame differ: the recorder's
    // in one run, the player's in the other.
    auto play = [&](Engine& engine, GamesService& service, auto beforeFrame, auto afterFrame, int frames) {
        Heard heard;
        engine.SetGamesService(&service);
        auto note = [&](bool ok) { heard.answers.emplace_back(engine.time().frameCount(), ok); };
        for (int f = 0; f < frames; ++f) {
            // A sign-in at once and a second one later, as the menu's button would ask.
            if (f == 0 || f == 40) service.SignIn(note);
            beforeFrame(engine);
            engine.Frame(1.0 / 60.0);
            afterFrame();
            // Gives the worker thread real time to finish its attempts; the engine's own step
            // stays at 1/60 s whatever the wall clock does.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        heard.signedInAtEnd = service.IsSignedIn();
        engine.SetGamesService(nullptr);
        return heard;
    };

    Heard live;
    {
        ReplayRecorder recorder;
        ReplayHeader header;
        header.gameVersion = "test";
        std::string why;
        ASSERT_TRUE(recorder.Open(file, header, &why)) << why;
        // Each run gets a directory of its own, so nothing stored by the live run can influence
        // the replayed one.
        Engine engine(EngineOptions{0, dir.path / "live"});
        engine.SetOutsideTap(&recorder);
        OnlineGamesService service(engine.settings(), dir.path / "live", Loopback(refusedPort), false, Quick());
        live = play(
            engine, service, [&](Engine& e) { recorder.BeforeEngineFrame(e, 1.0 / 60.0); },
            [&] { recorder.AfterEngineFrame(); }, 200);
        // The recording is finished before the file is read back below.
        recorder.Finish();
    }
    ASSERT_EQ(live.answers.size(), 2u) << "both sign-ins answered within 200 frames";
    EXPECT_FALSE(live.answers[0].second);
    EXPECT_GT(live.answers[0].first, 1) << "an answer from the network comes in a later frame";

    std::string why;
    std::optional<ReplayData> data = ParseReplay(ReadWholeFile(file), &why);
    ASSERT_TRUE(data) << why;
    int readyEvents = 0;
    for (const ReplayFrame& frame : data->frames)
        for (const ReplayEvent& e : frame.events) readyEvents += e.kind == ReplayEvent::Kind::GamesReady;
    EXPECT_EQ(readyEvents, 2) << "when each answer came in is in the replay";

    Listener listener;  // played back, the service must not reach for it
    // The data is moved into the player, so the events had to be counted before this point.
    ReplayPlayer player(std::move(*data));
    Heard replayed;
    {
        Engine engine(EngineOptions{0, dir.path / "replayed"});
        engine.SetOutsideTap(&player);
        // The true marks a replayed run, where the live one passed false. The address is that of a
        // real listener, so an attempt to connect would be noticed.
        OnlineGamesService service(engine.settings(), dir.path / "replayed", Loopback(listener.port), true, Quick());
        replayed = play(
            engine, service, [&](Engine& e) { player.BeforeEngineFrame(e); }, [&] { player.AfterEngineFrame(); },
            200);
    }
    EXPECT_FALSE(player.DivergedAt()) << player.DivergedWhy();
    // An answer with the right result but one frame late would fail here.
    EXPECT_EQ(replayed.answers, live.answers);
    EXPECT_EQ(replayed.signedInAtEnd, live.signedInAtEnd);
    EXPECT_FALSE(listener.Contacted());
    Log::SetQuiet(false);
}

TEST(OnlineGamesServiceTest, ScoresStillBeingCheckedAreRememberedAcrossRuns) {
    TempDir dir("online");
    Log::SetQuiet(true);
    Engine engine(EngineOptions{0, dir.path});
    // Two of ours, and what a hand-edited file might hold besides.
    engine.settings().SetString(OnlineGamesService::kPendingKey, "7:57,junk,:5,8:139,9:-1,10:");
    {
        OnlineGamesService replayed(engine.settings(), dir.path, Loopback(ClosedPort()), true, Quick());
        EXPECT_EQ(replayed.PendingScores(), 2u);
    }
    // Read after the service has been destroyed, so its shutdown is covered as well.
    EXPECT_EQ(engine.settings().GetString(OnlineGamesService::kPendingKey, ""), "7:57,junk,:5,8:139,9:-1,10:")
        << "reading it changes nothing stored";
    Log::SetQuiet(false);
}

TEST(LeaderboardClientTest, ARequestNobodyAnswersIsTriedAgainAfterGrowingPausesWithoutBlockingTheCaller) {
    OnlineTiming timing;
    timing.backoffSeconds = {0.05, 0.1};
    LeaderboardClient client(Loopback(ClosedPort()), timing);
    const auto sent = std::chrono::steady_clock::now();
    client.Send(OnlineRequest{1, "GET", "/healthz", {}, {}});
    client.Send(OnlineRequest{2, "POST", "/v1/players", R"({"name":"Ada"})", {}});
    EXPECT_TRUE(client.Take().empty()) << "nothing is answered inside the request";
    std::vector<OnlineAnswer> answers;
    // Finished answers have to be collected by polling Take. The 10 second cap keeps a stuck
    // worker from hanging the test.
    while (answers.size() < 2 && std::chrono::steady_clock::now() - sent < std::chrono::seconds(10)) {
        for (OnlineAnswer& a : client.Take()) answers.push_back(std::move(a));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Requests run one at a time, so the least is 2 * (0.05 + 0.1) = 0.3 s; side by side, they
    // could be done after 0.15 s.
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    ASSERT_EQ(answers.size(), 2u);
    for (std::size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(answers[i].id, i + 1) << "in the order sent";
        // Status 0 stands for no HTTP response at all; the reason is in the error text.
        EXPECT_EQ(answers[i].status, 0);
        EXPECT_EQ(answers[i].attempts, 3) << "once, then after each pause";
        EXPECT_FALSE(answers[i].error.empty());
    }
    // Both pauses, for both requests, one after the other (a bound, not a timing assertion).
    EXPECT_GE(waited, 2 * (0.05 + 0.1));
}

TEST(LeaderboardClientTest, StoppingCutsThePausesShortAndGivesTheQueueOneTryEach) {
    OnlineTiming timing;
    timing.backoffSeconds = {30.0};  // a pause nobody waits for
    timing.drainSeconds = 0.5;
    LeaderboardClient client(Loopback(ClosedPort()), timing);
    for (std::uint64_t id = 1; id <= 3; ++id) client.Send(OnlineRequest{id, "GET", "/healthz", {}, {}});
    // A refused connection fails at once, so 100 ms is ample for the first attempt to be over
    // while requests 2 and 3 still wait behind it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the first is in its pause
    const auto stop = std::chrono::steady_clock::now();
    client.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::seconds(10)) << "not the 30 s pause";
    // What was queued got one try each while the drain lasted.
    const std::vector<OnlineAnswer> answers = client.Take();
    // Stopping drops nothing: each of the three requests still gets an answer that can be taken
    // afterwards.
    ASSERT_EQ(answers.size(), 3u);
    // Two is the first request's limit: one try before its pause and one more when the pause is
    // cut short.
    for (const OnlineAnswer& a : answers) EXPECT_LE(a.attempts, 2);
    client.Send(OnlineRequest{4, "GET", "/healthz", {}, {}});
    EXPECT_TRUE(client.Take().empty()) << "a stopped client takes nothing more";
}
