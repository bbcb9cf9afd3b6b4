// One suite, both back ends: every test runs on SQLite and on PostgreSQL (a private cluster
// this test process starts), through the real HTTP server on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "ServerTestSupport.h"
#include "platform/Replay.h"
#include "server/Tokens.h"

using nlohmann::json;

namespace {
// The parameter names the back end and decides what FreshDatabase sets up. Each test has its own
// folder and url, and servers or storages opened on the same url_ share one set of stored data,
// which is how the tests imitate a restart or a second process.
class LeaderboardServerTest : public ::testing::TestWithParam<std::string> {
protected:
    // An empty url means this back end cannot be had, and skip then tells why. Skipping in SetUp
    // keeps the test body from running, so the tests use url_ without checking it.
    void SetUp() override {
        std::string skip;
        url_ = FreshDatabase(GetParam(), folder_.path, &skip);
        if (url_.empty()) GTEST_SKIP() << skip;
    }
    // Each call makes a new server on the same url_, so a later one finds what an earlier one
    // stored. With workers at 0 no job is verified by the server, and the test can take jobs and
    // give verdicts itself without a race.
    std::unique_ptr<TestServer> Start(ServerConfig config = TestServer::Config(), VerifyLimits limits = {},
                                      int workers = 2) {
        return std::make_unique<TestServer>(url_, config, limits, workers);
    }
    static httplib::Headers Bearer(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

    // The folder belongs to the fixture, so it outlives the servers and storages a test body holds
    // as locals.
    TempFolder folder_;
    std::string url_;
};

// A game with a game over near its end: the built-in player's first game of seed 1.
const RecordedGame& TrueGame() { return Recorded(1, 120); }

TEST_P(LeaderboardServerTest, TrueScoreIsPendingThenAcceptedAndRanked) {
    auto server = Start();
    const RecordedGame& game = TrueGame();
    // The game must hold a finished game, or the checks below would be about a recording of
    // another kind than the one meant.
    ASSERT_GE(game.gameOvers, 1);
    // The spaces go in here and are checked at the end of the path, where the board and the page
    // show the plain name.
    const auto [ada, token] = server->Register("  Ada  ");
    auto client = server->Client();
    auto res = client.Post("/v1/leaderboards/shunt_best_scores/scores", Bearer(token),
                           json{{"score", game.score}, {"replay", Tokens::EncodeBase64(game.replay)}}.dump(),
                           "application/json");
    ASSERT_TRUE(res);
    // 202 and not 201: the post only stores the claim. A worker decides later, so the answer
    // carries an id and a Location to ask about the verdict.
    ASSERT_EQ(res->status, 202) << res->body;
    const json posted = JsonOf(res);
    EXPECT_EQ(posted["status"], "pending");
    const std::int64_t id = posted["submission_id"];
    EXPECT_EQ(res->get_header_value("Location"), "/v1/submissions/" + std::to_string(id));

    // The board must be read after this wait, because a pending score is not ranked yet.
    const json verdict = server->AwaitVerdict(id);
    EXPECT_EQ(verdict["status"], "accepted") << verdict.dump();
    EXPECT_EQ(verdict["score"], game.score);
    EXPECT_EQ(verdict["player_id"], ada);
    // An accepted verdict leaves the key out altogether, rather than giving an empty reason.
    EXPECT_FALSE(verdict.contains("reason"));

    const json board = JsonOf(client.Get(("/v1/leaderboards/shunt_best_scores?around=" + std::to_string(ada)).c_str()));
    // A fatal check, since indexing entries[0] of an empty constant array is undefined behaviour.
    ASSERT_EQ(board["entries"].size(), 1u) << board.dump();
    EXPECT_EQ(board["total"], 1);
    EXPECT_EQ(board["entries"][0]["rank"], 1);
    EXPECT_EQ(board["entries"][0]["name"], "Ada");  // trimmed
    EXPECT_EQ(board["entries"][0]["score"], game.score);
    EXPECT_EQ(board["player"]["rank"], 1);
    // The player counts among his own neighbours, so a board of one gives one row here.
    EXPECT_EQ(board["around"].size(), 1u);
    // Ten characters of date, the T, eight of time and the Z make 20, so the time has whole
    // seconds and no offset.
    EXPECT_EQ(board["entries"][0]["date"].get<std::string>().size(), 20u);  // 2026-12-24T21:03:11Z

    // The page shows the same table.
    auto page = client.Get("/leaderboards/shunt_best_scores");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->get_header_value("Content-Type").find("text/html"), std::string::npos);
    EXPECT_NE(page->body.find("<td class=\"name\">Ada</td>"), std::string::npos);
    EXPECT_NE(page->body.find(std::to_string(game.score)), std::string::npos);
    EXPECT_NE(page->body.find("name=\"viewport\""), std::string::npos);
    // Another board is untouched.
    EXPECT_EQ(JsonOf(client.Get("/v1/leaderboards/weekly"))["total"], 0);
}

// The top is answered from memory between changes: a score this server accepts shows at the
// next read, one ranked elsewhere (another process) once the kept answer is old.
TEST_P(LeaderboardServerTest, TheTopKeptInMemoryGivesWayToANewScore) {
    ServerConfig config = TestServer::Config();
    // Far longer than the test should take, so a total that changes below did not change because
    // the kept answer grew old.
    config.boardCacheSeconds = 30;
    auto server = Start(config);
    // The lambda holds the server pointer by reference and makes a client for each call, so after
    // the restart below it talks to the new server.
    auto total = [&](const std::string& path) { return JsonOf(server->Client().Get(path.c_str()))["total"].get<int>(); };
    // This read is needed: it leaves an answer of 0 in memory, so the 1 after the verdict proves
    // that the kept answer was dropped.
    EXPECT_EQ(total("/v1/leaderboards/shunt_best_scores"), 0);
    const auto [ada, token] = server->Register("Ada");
    // The verdict comes from this server's own workers, which is the case where the kept top has
    // to give way at once.
    EXPECT_EQ(server->AwaitVerdict(server->Post(token, TrueGame().score, TrueGame().replay))["status"], "accepted");
    EXPECT_EQ(total("/v1/leaderboards/shunt_best_scores"), 1);
    auto page = server->Client().Get("/leaderboards/shunt_best_scores");
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("Ada"), std::string::npos);

    // Ranked behind a server's back (by another process, here by hand): the kept answer
    // stands (for up to 30 s here) ...
    server.reset();
    // No workers this time, so Bo's job stays for the queue opened below instead of being taken by
    // the server.
    server = Start(config, {}, 0);
    // The new server starts with nothing kept. This read makes it keep a total of 1, the answer
    // that is then expected to go stale.
    EXPECT_EQ(total("/v1/leaderboards/shunt_best_scores"), 1);
    Storage& storage = server->storage();
    const std::int64_t bo = storage.CreatePlayer("Bo", Tokens::Hash("bo"), 1);
    // The replay "r" is never played, because the verdict is given by hand.
    storage.AddSubmission(bo, "shunt_best_scores", 5, "r", 1);
    auto queue = storage.OpenJobQueue();
    auto job = queue->Take();
    ASSERT_TRUE(job);
    // Finishing through the storage's queue goes round the server, so nothing tells it to drop its
    // answer. The database now ranks two players while the kept top still says one.
    ASSERT_TRUE(queue->Finish(*job, Verdict{true, ""}, 1));
    EXPECT_EQ(total("/v1/leaderboards/shunt_best_scores"), 1);
    // ... while a player's own rank is always read fresh, and so is another limit's top.
    EXPECT_EQ(total("/v1/leaderboards/shunt_best_scores?around=" + std::to_string(bo)), 2);
    EXPECT_EQ(total("/v1/leaderboards/shunt_best_scores?limit=5"), 2);
    // With nothing kept, every read is fresh.
    ServerConfig fresh = TestServer::Config();
    fresh.boardCacheSeconds = 0;
    // It runs beside the first server on the same database. The first may still hold its total of
    // 1, and this one reads 2.
    auto other = std::make_unique<TestServer>(url_, fresh, VerifyLimits{}, 0);
    EXPECT_EQ(JsonOf(other->Client().Get("/v1/leaderboards/shunt_best_scores"))["total"], 2);
}

// Each case is wrong in its own way, and the reason given must name that fault. All four go
// through the real workers, so the counters at the end are exact.
TEST_P(LeaderboardServerTest, ForgedScoresAreRejectedWithTheirReasonAndNeverRanked) {
    auto server = Start();
    const RecordedGame& game = TrueGame();
    // The parsed form is changed and encoded again, so the other version's replay still reads well
    // and can only fail on its version.
    auto data = ParseReplay(game.replay, nullptr);
    ASSERT_TRUE(data);
    ReplayData otherVersion = *data;
    otherVersion.header.gameVersion = "0.0.1";
    std::string flipped = game.replay;
    // XOR with a value that is not zero changes the byte whatever it was, so the damaged replay
    // differs from the true one in exactly one bit.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x20);
    struct Case {
        const char* what;
        std::int64_t claim;
        std::string replay;
        const char* reason;  // part of the reason given
    } cases[] = {
        {"more than the game scored", game.score + 1, game.replay, "scored"},
        {"a damaged replay", game.score, flipped, "not a replay that reads"},
        {"another version's replay", game.score, EncodeReplay(otherVersion), "version"},
        {"not a replay at all", game.score, "hello, world", "not a replay that reads"},
    };
    const auto [player, token] = server->Register("Mallory");
    for (const Case& c : cases) {
        const std::int64_t id = server->Post(token, c.claim, c.replay);
        // Even "hello, world" gets an id: the post does not judge the replay's content, the worker
        // does.
        ASSERT_GT(id, 0) << c.what;
        const json verdict = server->AwaitVerdict(id);
        EXPECT_EQ(verdict["status"], "rejected") << c.what;
        // The default of an empty string makes a missing reason fail this check with the case's
        // name, where plain indexing would be undefined on a constant object.
        EXPECT_NE(verdict.value("reason", "").find(c.reason), std::string::npos) << c.what << ": " << verdict.dump();
    }
    const json board = JsonOf(server->Client().Get("/v1/leaderboards/shunt_best_scores"));
    EXPECT_EQ(board["total"], 0) << board.dump();
    // One count for each of the four cases, and none as accepted.
    EXPECT_EQ(server->metrics().Verifications(false), 4);
    EXPECT_EQ(server->metrics().Verifications(true), 0);
}

// The claim and the replay are both true, so the frame limit is the only ground left for a
// rejection. The test relies on the recorded game being longer than 1000 frames.
TEST_P(LeaderboardServerTest, ReplayPastTheFrameBudgetIsRejectedNotPlayed) {
    VerifyLimits limits;
    limits.maxFrames = 1000;
    auto server = Start(TestServer::Config(), limits);
    const auto [player, token] = server->Register("Patient");
    const json verdict = server->AwaitVerdict(server->Post(token, TrueGame().score, TrueGame().replay));
    EXPECT_EQ(verdict["status"], "rejected");
    EXPECT_NE(verdict.value("reason", "").find("budget"), std::string::npos) << verdict.dump();
}

// Verdicts stored directly (the replaying is tested above): ranks, ties and neighbours.
struct Ranked {
    const char* name;
    std::int64_t score;
    // This one time serves as the submission's and the verdict's, and for a name's first post as
    // the player's creation too. Between equal scores the smaller time ranks first.
    std::int64_t atMs;
};

// The full board is built first and checked against a list worked out by hand. It then serves as
// the reference for the narrower views, read through the storage and over HTTP.
TEST_P(LeaderboardServerTest, RanksOnePlayersBestWithTiesToTheEarlierAndNeighboursAround) {
    auto server = Start(TestServer::Config(), {}, 0);  // no workers: the test gives the verdicts
    Storage& storage = server->storage();
    auto queue = storage.OpenJobQueue();
    // One id for each name, so a name that posts again is the same player and not a second one.
    std::map<std::string, std::int64_t> ids;
    // Each post is decided before the next is added, so one job at most is waiting and Take
    // returns the one just added.
    auto accept = [&](const std::string& name, std::int64_t score, std::int64_t atMs) {
        if (!ids.count(name)) ids[name] = storage.CreatePlayer(name, Tokens::Hash(name), atMs);
        storage.AddSubmission(ids[name], "b", score, "r", atMs);
        auto job = queue->Take();
        // A fatal check in a lambda leaves only the lambda, so the loop goes on with the next
        // post.
        ASSERT_TRUE(job);
        EXPECT_TRUE(queue->Finish(*job, Verdict{true, ""}, atMs));
    };
    // Bo and Cy tie at 500: Bo was first. Di beats them; Ed's later 500 ranks after both.
    const Ranked posts[] = {{"Al", 100, 1000}, {"Bo", 500, 2000}, {"Cy", 500, 3000}, {"Di", 900, 4000},
                            {"Ed", 500, 5000}, {"Fy", 50, 6000},  {"Gu", 700, 7000}, {"Al", 300, 8000},
                            // Later and lower, later and equal: neither replaces a best.
                            {"Di", 800, 9000}, {"Bo", 500, 9500}};
    for (const Ranked& p : posts) accept(p.name, p.score, p.atMs);
    // The bests are Di 900, Gu 700, Bo 500 at 2000, Cy 500 at 3000, Ed 500 at 5000, Al 300 and Fy
    // 50. Ten posts become seven rows, one for each player.
    const char* order[] = {"Di", "Gu", "Bo", "Cy", "Ed", "Al", "Fy"};
    // The limit is above the seven players, so top holds the whole board and can be indexed by
    // rank below.
    const BoardView all = storage.Board("b", 100, std::nullopt);
    ASSERT_EQ(all.top.size(), 7u);
    EXPECT_EQ(all.total, 7);
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(all.top[i].name, order[i]) << i;
        // Equal scores do not share a rank: Bo, Cy and Ed, all at 500, hold 3, 4 and 5.
        EXPECT_EQ(all.top[i].rank, static_cast<std::int64_t>(i) + 1);
    }
    EXPECT_EQ(all.top[0].score, 900);
    EXPECT_EQ(all.top[0].dateMs, 4000);  // the date of the best, not of the later lower one
    EXPECT_EQ(all.top[5].score, 300);    // Al's better second game

    // The view around a player has up to two rows on each side and is cut at the ends of the
    // board. Cy at rank 4 gets ranks 2 to 6, Di at 1 gets 1 to 3, and Fy at 7 gets 5 to 7.
    struct AroundCase {
        const char* player;
        std::int64_t rank;
        std::vector<std::string> around;
    } cases[] = {
        {"Cy", 4, {"Gu", "Bo", "Cy", "Ed", "Al"}},
        {"Di", 1, {"Di", "Gu", "Bo"}},
        {"Gu", 2, {"Di", "Gu", "Bo", "Cy"}},
        {"Fy", 7, {"Ed", "Al", "Fy"}},
    };
    for (const AroundCase& c : cases) {
        // The limit of 3 shortens top alone: the rows around Cy still reach down to rank 6.
        const BoardView view = storage.Board("b", 3, ids[c.player]);
        ASSERT_EQ(view.top.size(), 3u);
        ASSERT_TRUE(view.player) << c.player;
        EXPECT_EQ(view.player->name, c.player);
        EXPECT_EQ(view.player->rank, c.rank);
        std::vector<std::string> names;
        for (const BoardEntry& e : view.around) names.push_back(e.name);
        EXPECT_EQ(names, c.around) << c.player;
        // A whole row is compared with the row of that rank on the full board, so ranks counted
        // from the start of the window instead of the board would fail here.
        for (const BoardEntry& e : view.around) EXPECT_EQ(e, all.top[static_cast<std::size_t>(e.rank - 1)]);
    }
    // Without a score there, no rank; the top still comes.
    const std::int64_t nobody = storage.CreatePlayer("Nobody", Tokens::Hash("Nobody"), 1);
    // A player without an accepted score is no error: player is unset and around is empty.
    const BoardView none = storage.Board("b", 10, nobody);
    EXPECT_FALSE(none.player);
    EXPECT_TRUE(none.around.empty());
    EXPECT_EQ(none.top.size(), 7u);

    // The same through HTTP.
    auto client = server->Client();
    // With limit=2 the last entry is Gu at rank 2, while Cy's own rank 4 and his five neighbours
    // come along in the same answer.
    const json j = JsonOf(client.Get(("/v1/leaderboards/b?limit=2&around=" + std::to_string(ids["Cy"])).c_str()));
    ASSERT_EQ(j["entries"].size(), 2u);
    EXPECT_EQ(j["entries"][1]["name"], "Gu");
    EXPECT_EQ(j["player"]["rank"], 4);
    EXPECT_EQ(j["around"].size(), 5u);
}

// A tie goes by the time of the submission, not of the verdict. Workers may finish in any order,
// so the board must come out the same whichever verdict arrives first.
TEST_P(LeaderboardServerTest, AnEarlierEqualScoreVerifiedLaterStillTakesThePlace) {
    auto server = Start(TestServer::Config(), {}, 0);
    Storage& storage = server->storage();
    // Both players are created at the same time, so their creation cannot settle the tie.
    const std::int64_t p = storage.CreatePlayer("Pat", Tokens::Hash("Pat"), 1);
    const std::int64_t q = storage.CreatePlayer("Quinn", Tokens::Hash("Quinn"), 1);
    // All three claim 400: Pat at 1000, Quinn at 2000 and Pat again at 3000.
    storage.AddSubmission(p, "b", 400, "r", 1000);
    storage.AddSubmission(q, "b", 400, "r", 2000);
    storage.AddSubmission(p, "b", 400, "r", 3000);
    // Three workers take the three jobs, oldest first, and finish them newest first.
    auto early = storage.OpenJobQueue(), middle = storage.OpenJobQueue(), late = storage.OpenJobQueue();
    // The three takes run from left to right, so a is the job of 1000, b that of 2000 and c that
    // of 3000. Each queue holds one job at a time here.
    const auto a = early->Take(), b = middle->Take(), c = late->Take();
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->createdMs, 1000);
    EXPECT_EQ(b->createdMs, 2000);
    EXPECT_EQ(c->createdMs, 3000);
    // Pat now stands on the board with the later of his two scores, dated 3000.
    EXPECT_TRUE(late->Finish(*c, Verdict{true, ""}, 1));
    EXPECT_TRUE(middle->Finish(*b, Verdict{true, ""}, 2));
    // Quinn's 2000 comes before Pat's 3000, so Quinn leads for now.
    EXPECT_EQ(storage.Board("b", 10, std::nullopt).top.at(0).name, "Quinn");
    // Pat's score does not rise, but its date must go back from 3000 to 1000. A best that gave way
    // only to a higher score would leave Quinn in front.
    EXPECT_TRUE(early->Finish(*a, Verdict{true, ""}, 3));
    const BoardView view = storage.Board("b", 10, std::nullopt);
    // Three accepted submissions, but still one row for each of the two players.
    ASSERT_EQ(view.top.size(), 2u);
    EXPECT_EQ(view.top[0].name, "Pat");
    EXPECT_EQ(view.top[0].dateMs, 1000);
    EXPECT_EQ(view.top[1].name, "Quinn");
}

TEST_P(LeaderboardServerTest, ATakenJobIsNobodyElsesUntilItsTakerGoes) {
    auto server = Start(TestServer::Config(), {}, 0);
    Storage& storage = server->storage();
    const std::int64_t p = storage.CreatePlayer("Pat", Tokens::Hash("Pat"), 1);
    const std::int64_t first = storage.AddSubmission(p, "b", 10, "r1", 1000);
    const std::int64_t second = storage.AddSubmission(p, "b", 20, "r2", 2000);
    // The count is of submissions without a verdict, whether or not a worker has taken them.
    EXPECT_EQ(storage.PendingJobs(), 2);

    auto a = storage.OpenJobQueue();
    // The oldest waiting job comes first, and it carries the replay and the claimed score with it.
    auto taken = a->Take();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->submissionId, first);
    EXPECT_EQ(taken->replay, "r1");
    EXPECT_EQ(taken->score, 10);
    // Another worker skips the taken job, and a third finds nothing left.
    auto b = storage.OpenJobQueue();
    auto other = b->Take();
    ASSERT_TRUE(other);
    EXPECT_EQ(other->submissionId, second);
    // Both jobs are held and still undecided, so an empty result means nothing is free, not that
    // nothing is pending.
    EXPECT_FALSE(storage.OpenJobQueue()->Take().has_value());
    // Releasing gives the job back without a verdict. Without this the second submission could
    // still be held when its turn comes below.
    b->Release(*other);

    // The taker goes without a verdict: on PostgreSQL its connection closes, on SQLite its
    // process ends (the taken set is the process's), and the job is free again.
    a.reset();
    // Closing the queue is not enough on SQLite, so the whole server is replaced, which starts an
    // empty taken set on the same file.
    if (storage.Kind() == "sqlite") {
        server.reset();
        server = Start(TestServer::Config(), {}, 0);
    }
    // On SQLite the earlier storage reference belongs to the server that is gone, so everything
    // from here must use this one.
    Storage& again = server->storage();
    auto c = again.OpenJobQueue();
    auto retaken = c->Take();
    ASSERT_TRUE(retaken);
    // The abandoned job is back in its old place, ahead of the younger one.
    EXPECT_EQ(retaken->submissionId, first);
    EXPECT_TRUE(c->Finish(*retaken, Verdict{true, ""}, 5));
    auto d = again.OpenJobQueue();
    auto next = d->Take();
    ASSERT_TRUE(next);
    // The first job now has its verdict, so the next take passes it by and gives the second.
    EXPECT_EQ(next->submissionId, second);
    EXPECT_TRUE(d->Finish(*next, Verdict{false, "no"}, 6));
    EXPECT_FALSE(again.OpenJobQueue()->Take().has_value());
    // A rejection settles a submission as much as an acceptance does, so nothing is pending.
    EXPECT_EQ(again.PendingJobs(), 0);
    EXPECT_EQ(again.Submission(first)->status, "accepted");
    EXPECT_EQ(again.Submission(second)->status, "rejected");
    EXPECT_EQ(again.Submission(second)->reason, "no");
    const BoardView view = again.Board("b", 10, std::nullopt);
    ASSERT_EQ(view.top.size(), 1u);
    // The second submission claimed 20 but was rejected, so the accepted 10 stays the best.
    EXPECT_EQ(view.top[0].score, 10);
}

// Two server processes on one database (two storages here, each with its own workers):
// they share the work, and every submission is decided once.
TEST_P(LeaderboardServerTest, TwoServersShareTheVerificationAndDecideEachSubmissionOnce) {
    // This server has no workers. It lends its storage and its way of waiting for verdicts, and
    // all the verifying is done by the two pools below.
    auto one = Start(TestServer::Config(), {}, 0);
    const RecordedGame& game = TrueGame();
    Storage& storage = one->storage();
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 12; ++i) {
        const std::int64_t p = storage.CreatePlayer("P" + std::to_string(i), Tokens::Hash("p" + std::to_string(i)), 1);
        // For i of 0, 3, 6 and 9 the claim is a point too high, so of the twelve submissions four
        // must be rejected and eight accepted.
        ids.push_back(storage.AddSubmission(p, "b", game.score + (i % 3 == 0 ? 1 : 0), game.replay, 1000 + i));
    }
    auto other = OpenStorage(url_, 2);
    // Each pool counts for itself. The sums must come to exactly 8 and 4, since a submission
    // counted by both pools would push one of them higher.
    Metrics first, second;
    {
        // The pools use the storages and metrics declared before them. Their own block ends them
        // before the counters are read and before those objects go.
        VerifierPool a(storage, first, {}, 2, 0.01);
        VerifierPool b(*other, second, {}, 2, 0.01);
        // The wait has to be inside the block, because the pools must live until the last verdict
        // is in.
        for (std::int64_t id : ids) one->AwaitVerdict(id);
    }
    EXPECT_EQ(first.Verifications(true) + second.Verifications(true), 8);
    EXPECT_EQ(first.Verifications(false) + second.Verifications(false), 4);
    EXPECT_EQ(storage.PendingJobs(), 0);
    const BoardView view = storage.Board("b", 100, std::nullopt);
    EXPECT_EQ(view.total, 8);
    for (const BoardEntry& e : view.top) EXPECT_EQ(e.score, game.score);
}

// Opening a storage brings its schema up to date. The second opening finds version 1 already there
// and must neither raise it nor lose the player.
TEST_P(LeaderboardServerTest, MigrationsRunOnceAndKeepWhatIsStored) {
    std::int64_t player = 0;
    {
        // The block closes this storage before the next one opens, so the player found later comes
        // from the database and not from memory.
        auto storage = OpenStorage(url_, 2);
        EXPECT_EQ(storage->SchemaVersion(), 1);
        player = storage->CreatePlayer("Kept", Tokens::Hash("kept"), 1);
    }
    auto storage = OpenStorage(url_, 2);
    EXPECT_EQ(storage->SchemaVersion(), 1);
    // Players are looked up by the token's hash. The plain token is never handed to the storage.
    const auto found = storage->PlayerByToken(Tokens::Hash("kept"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, player);
    EXPECT_EQ(found->name, "Kept");
}

// A status of 400 is for a body that is not JSON of the right shape, and 422 for one that reads
// well but holds a name that is refused.
struct BadRequest {
    const char* what;
    std::string body;
    int status;
};

// Every bad body goes to both sign-up and renaming, which must agree on the status. The end of the
// test looks into the storage, because a right status alone would not show that nothing was
// written.
TEST_P(LeaderboardServerTest, BadBodiesAndNamesGetTheirStatusAndChangeNothing) {
    auto server = Start();
    auto client = server->Client();
    const auto [player, token] = server->Register("Ada");
    // The long name has 25 letters, one over the limit. The control character is written as a JSON
    // escape, so it only appears once the body has been parsed.
    const BadRequest players[] = {
        {"not JSON", "{\"name\":", 400},
        {"not an object", "[\"Ada\"]", 400},
        {"no name", "{}", 400},
        {"a number for a name", "{\"name\":5}", 400},
        {"an empty name", "{\"name\":\"  \"}", 422},
        {"a long name", "{\"name\":\"abcdefghijklmnopqrstuvwxy\"}", 422},
        {"a control character", "{\"name\":\"a\\u0007b\"}", 422},
        {"nesting deeper than 64", std::string(100, '[') + std::string(100, ']'), 400},
    };
    for (const BadRequest& c : players) {
        auto res = client.Post("/v1/players", c.body, "application/json");
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body;
        EXPECT_TRUE(JsonOf(res).contains("error")) << c.what;
        // The token is valid, so the status here can only come from the body.
        auto rename = client.Patch("/v1/players/me", Bearer(token), c.body, "application/json");
        ASSERT_TRUE(rename);
        EXPECT_EQ(rename->status, c.status) << "rename, " << c.what;
    }
    // A genuine replay, so the bodies with a bad score fail for the score and not for the replay
    // beside it.
    const std::string replay = Tokens::EncodeBase64(TrueGame().replay);
    const std::string scores[] = {
        "{\"score\":", "[]", "{\"replay\":\"" + replay + "\"}", "{\"score\":\"12\",\"replay\":\"" + replay + "\"}",
        "{\"score\":1.5,\"replay\":\"" + replay + "\"}", "{\"score\":12}", "{\"score\":12,\"replay\":\"not base64!\"}",
        "{\"score\":12,\"replay\":7}"};
    for (const std::string& body : scores) {
        auto res = client.Post("/v1/leaderboards/shunt_best_scores/scores", Bearer(token), body, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << body.substr(0, 60) << ": " << res->body;
    }
    // These are whole numbers, so the shape is right and the answer is 422, not 400. They are one
    // below zero, 2 to the power of 32, and the largest signed 64-bit value, which must not wrap
    // into range.
    for (const char* score : {"-1", "4294967296", "9223372036854775807"}) {
        auto res = client.Post("/v1/leaderboards/shunt_best_scores/scores", Bearer(token),
                               std::string("{\"score\":") + score + ",\"replay\":\"" + replay + "\"}", "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 422) << score;
    }
    // The %20 is decoded to a space, which a board name may not hold.
    auto badBoard = client.Post("/v1/leaderboards/no%20spaces/scores", Bearer(token),
                                "{\"score\":1,\"replay\":\"" + replay + "\"}", "application/json");
    ASSERT_TRUE(badBoard);
    EXPECT_EQ(badBoard->status, 422);
    // The limit runs from 1 to 100, so 0 and 101 are the nearest values outside it.
    for (const char* query : {"?limit=0", "?limit=101", "?limit=ten", "?around=x", "?around=-3"}) {
        auto res = client.Get((std::string("/v1/leaderboards/shunt_best_scores") + query).c_str());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << query;
    }
    // Nothing was stored by any of it, and the name is as it was.
    EXPECT_EQ(server->storage().PendingJobs(), 0);
    EXPECT_EQ(server->storage().PlayerByToken(Tokens::Hash(token))->name, "Ada");
    EXPECT_EQ(JsonOf(client.Get("/v1/submissions/1"))["error"], "no such submission");
    // Twenty nines do not fit a signed 64-bit number, which has 19 digits at most. Such an id is
    // answered as one that does not exist, not as an error of the server.
    EXPECT_EQ(client.Get("/v1/submissions/99999999999999999999")->status, 404);
    EXPECT_EQ(client.Get("/v1/nothing/here")->status, 404);
}

TEST_P(LeaderboardServerTest, TokensMissingOrWrongAre401AndTheRightOneRenames) {
    auto server = Start();
    auto client = server->Client();
    const auto [player, token] = server->Register("Ada");
    const std::string body = "{\"name\":\"Ada L.\"}";
    // In order: no header, a token one character too long, an empty token, another scheme, no
    // scheme at all, and a token far longer than a real one.
    const httplib::Headers wrong[] = {
        {},
        {{"Authorization", "Bearer " + token + "x"}},
        {{"Authorization", "Bearer "}},
        {{"Authorization", "Basic " + token}},
        {{"Authorization", token}},
        {{"Authorization", "Bearer " + std::string(1000, 'a')}},
    };
    for (const httplib::Headers& headers : wrong) {
        auto res = client.Patch("/v1/players/me", headers, body, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 401);
        // HTTP asks that a 401 name the scheme to use, so the header is part of the answer.
        EXPECT_NE(res->get_header_value("WWW-Authenticate").find("Bearer"), std::string::npos);
        // "AAAA" is proper base64 and the score is in range, so the token alone is at fault.
        auto post = client.Post("/v1/leaderboards/shunt_best_scores/scores", headers,
                                "{\"score\":1,\"replay\":\"AAAA\"}", "application/json");
        ASSERT_TRUE(post);
        EXPECT_EQ(post->status, 401);
    }
    EXPECT_EQ(server->storage().PendingJobs(), 0);
    auto res = client.Patch("/v1/players/me", Bearer(token), "{\"name\":\" Ada L. \"}", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(JsonOf(res)["name"], "Ada L.");
    EXPECT_EQ(JsonOf(res)["player_id"], player);
    // The same token still finds the player: a new name does not replace it.
    EXPECT_EQ(server->storage().PlayerByToken(Tokens::Hash(token))->name, "Ada L.");
    // Two players never share a token.
    EXPECT_NE(server->Register("Ada").second, token);
}

// There are two limits, on the whole body and on the decoded replay. Each is passed on its own, so
// neither can hide the other.
TEST_P(LeaderboardServerTest, OversizedBodiesAndReplaysAre413) {
    ServerConfig config = TestServer::Config();
    config.maxBody = 64 * 1024;
    config.maxReplay = 8 * 1024;
    auto server = Start(config);
    auto client = server->Client();
    const auto [player, token] = server->Register("Big");
    // 9 KiB of replay become 12288 characters of base64. That is well inside the 64 KiB body but
    // over the 8 KiB replay limit.
    const std::string replay = Tokens::EncodeBase64(std::string(9 * 1024, 'x'));
    auto res = client.Post("/v1/leaderboards/shunt_best_scores/scores", Bearer(token),
                           "{\"score\":1,\"replay\":\"" + replay + "\"}", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 413);
    // The message must speak of the replay, which tells this 413 from the one for the body.
    EXPECT_NE(JsonOf(res).value("error", "").find("replay"), std::string::npos);
    // The name is also far too long, yet the answer is 413 and not 422: the size is settled before
    // the content is looked at.
    const std::string huge = "{\"name\":\"" + std::string(70 * 1024, 'a') + "\"}";
    auto body = client.Post("/v1/players", huge, "application/json");
    ASSERT_TRUE(body);
    EXPECT_EQ(body->status, 413);
    EXPECT_EQ(server->storage().PendingJobs(), 0);
}

// Three separate limits are tried: sign-ups, posts by a player and requests from an address.
// Without workers the accepted posts stay pending and can be counted.
TEST_P(LeaderboardServerTest, RateLimitsAnswer429WithRetryAfter) {
    ServerConfig config = TestServer::Config();
    config.postsPerMinute = 1;
    // A burst of 2 at one a minute lets two through at once, and the third must wait for the next
    // minute's share.
    config.postsBurst = 2;
    config.signupsPerMinute = 1;
    config.signupsBurst = 2;
    auto server = Start(config, {}, 0);
    auto client = server->Client();
    const auto [player, token] = server->Register("Quick");
    // A different name does not help: both sign-ups draw on the same allowance, which is now used
    // up.
    server->Register("Quicker");
    auto third = client.Post("/v1/players", "{\"name\":\"Quickest\"}", "application/json");
    ASSERT_TRUE(third);
    EXPECT_EQ(third->status, 429);
    EXPECT_GE(std::stoi(third->get_header_value("Retry-After")), 1);

    // Posts are counted apart from sign-ups, so the spent sign-ups do not hold these back.
    EXPECT_GT(server->Post(token, 1, "a"), 0);
    EXPECT_GT(server->Post(token, 2, "b"), 0);
    auto res = client.Post("/v1/leaderboards/shunt_best_scores/scores", Bearer(token),
                           "{\"score\":3,\"replay\":\"" + Tokens::EncodeBase64("c") + "\"}", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 429);
    const int wait = std::stoi(res->get_header_value("Retry-After"));
    EXPECT_GE(wait, 1);
    // One post comes free each minute, so the wait told can never be more than 60 seconds.
    EXPECT_LE(wait, 60);
    EXPECT_EQ(server->storage().PendingJobs(), 2);  // the refused post left nothing

    ServerConfig perAddress = TestServer::Config();
    perAddress.addressPerMinute = 1;
    perAddress.addressBurst = 3;
    // A second server on the same database, with its own settings and an untouched allowance for
    // this address.
    auto limited = Start(perAddress, {}, 0);
    auto c2 = limited->Client();
    int ok = 0, refused = 0;
    for (int i = 0; i < 5; ++i) {
        auto r = c2.Get("/v1/leaderboards/shunt_best_scores");
        ASSERT_TRUE(r);
        if (r->status == 200) ++ok;
        // A 429 counts only with its Retry-After, so a refusal without the header leaves the sum
        // short of 2. Of five quick reads three use up the burst and two are refused.
        if (r->status == 429 && !r->get_header_value("Retry-After").empty()) ++refused;
    }
    EXPECT_EQ(ok, 3);
    EXPECT_EQ(refused, 2);
}

// The server's own origin gets the allowing header and any other gets none. It is the browser that
// enforces this, by keeping an answer without the header from the asking page.
TEST_P(LeaderboardServerTest, CorsAnswersOnlyThePagesOwnOrigin) {
    auto server = Start();
    auto client = server->Client();
    auto own = client.Get("/v1/leaderboards/shunt_best_scores", {{"Origin", server->Origin()}});
    ASSERT_TRUE(own);
    EXPECT_EQ(own->get_header_value("Access-Control-Allow-Origin"), server->Origin());
    auto other = client.Get("/v1/leaderboards/shunt_best_scores", {{"Origin", "http://evil.example"}});
    ASSERT_TRUE(other);
    // A plain read from elsewhere is still answered with 200. Only the missing header marks it as
    // not meant for that page.
    EXPECT_EQ(other->status, 200);
    EXPECT_FALSE(other->has_header("Access-Control-Allow-Origin"));
    auto preflight = client.Options("/v1/players", {{"Origin", "http://evil.example"},
                                                    {"Access-Control-Request-Method", "POST"}});
    ASSERT_TRUE(preflight);
    // A preflight is refused outright, so a browser does not go on to send the real request.
    EXPECT_EQ(preflight->status, 403);
    EXPECT_FALSE(preflight->has_header("Access-Control-Allow-Origin"));
    auto ownPreflight = client.Options("/v1/players", {{"Origin", server->Origin()},
                                                       {"Access-Control-Request-Method", "POST"}});
    ASSERT_TRUE(ownPreflight);
    EXPECT_EQ(ownPreflight->status, 204);
    EXPECT_EQ(ownPreflight->get_header_value("Access-Control-Allow-Origin"), server->Origin());
}

TEST_P(LeaderboardServerTest, HealthAndMetricsTellWhatHappened) {
    auto server = Start();
    auto client = server->Client();
    const json health = JsonOf(client.Get("/healthz"));
    EXPECT_EQ(health["status"], "ok");
    EXPECT_EQ(health["storage"], GetParam());
    const auto [player, token] = server->Register("Ada");
    // One true claim and one five points too high give exactly one accepted and one rejected. Both
    // are waited for, so the counters have settled and the queue is empty when the metrics are
    // read.
    server->AwaitVerdict(server->Post(token, TrueGame().score, TrueGame().replay));
    server->AwaitVerdict(server->Post(token, TrueGame().score + 5, TrueGame().replay));
    auto res = client.Get("/metrics");
    ASSERT_TRUE(res);
    const std::string& text = res->body;
    // The route label holds the pattern with {board} and not the board's name, so new boards do
    // not add new series. The bucket line is matched without its count.
    for (const char* line : {"shunt_verifications_total{result=\"accepted\"} 1",
                             "shunt_verifications_total{result=\"rejected\"} 1", "shunt_verification_queue_length 0",
                             "shunt_http_requests_total{method=\"POST\",route=\"/v1/players\",code=\"201\"} 1",
                             "shunt_http_requests_total{method=\"POST\",route=\"/v1/leaderboards/{board}/scores\","
                             "code=\"202\"} 2",
                             "shunt_http_request_duration_seconds_bucket{le=\"+Inf\"}",
                             "# TYPE shunt_http_request_duration_seconds histogram"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// The player is created in the storage directly, so the page's own escaping is tested whatever
// sign-up would say to such a name.
TEST_P(LeaderboardServerTest, PageEscapesNames) {
    auto server = Start(TestServer::Config(), {}, 0);
    Storage& storage = server->storage();
    // The name holds all five characters that matter in HTML: both angle brackets, the ampersand
    // and both kinds of quote.
    const std::int64_t p = storage.CreatePlayer("<b>&\"x'</b>", Tokens::Hash("x"), 1);
    storage.AddSubmission(p, "b", 10, "r", 1000);
    auto queue = storage.OpenJobQueue();
    auto job = queue->Take();
    ASSERT_TRUE(job);
    queue->Finish(*job, Verdict{true, ""}, 1);
    auto page = server->Client().Get("/leaderboards/b");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body.find("<b>&"), std::string::npos);
    EXPECT_NE(page->body.find("&lt;b&gt;&amp;&quot;x&#39;&lt;/b&gt;"), std::string::npos);
    // With default-src 'none' a browser loads nothing that another directive of the policy does
    // not allow, a second barrier behind the escaping.
    EXPECT_NE(page->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
}

// Two processes on one SQLite file each keep their own taken set, so both may verify one job:
// the second verdict finds it decided and changes nothing.
TEST(SqliteStorageTest, ASecondVerdictForADecidedSubmissionChangesNothing) {
    TempFolder folder;
    const std::string url = "sqlite:" + folder.path + "/lb.db";
    // Two storages opened on one file behave here like two processes, since neither knows what the
    // other has taken.
    auto one = OpenStorage(url, 2);
    auto two = OpenStorage(url, 2);
    const std::int64_t p = one->CreatePlayer("Pat", Tokens::Hash("Pat"), 1);
    const std::int64_t id = one->AddSubmission(p, "b", 70, "r", 1000);
    auto q1 = one->OpenJobQueue();
    auto q2 = two->OpenJobQueue();
    // Both takes must come before the first verdict. Afterwards the submission would be decided
    // and the second queue would find nothing.
    const auto j1 = q1->Take(), j2 = q2->Take();
    ASSERT_TRUE(j1 && j2);
    EXPECT_EQ(j1->submissionId, id);
    EXPECT_EQ(j2->submissionId, id);
    EXPECT_TRUE(q1->Finish(*j1, Verdict{true, ""}, 1));
    // The result tells the worker that its verdict was not used. The status stays accepted and the
    // reason "late" is dropped.
    EXPECT_FALSE(q2->Finish(*j2, Verdict{false, "late"}, 2));
    EXPECT_EQ(two->Submission(id)->status, "accepted");
    EXPECT_EQ(two->Board("b", 10, std::nullopt).total, 1);
    EXPECT_EQ(two->PendingJobs(), 0);
}

// The token is shown once and never stored: only its hash is in the file.
TEST(SqliteStorageTest, OnlyTheTokensHashIsStored) {
    TempFolder folder;
    std::string token;
    {
        // The server lives in its own block, so it has shut down before the files are read.
        TestServer server("sqlite:" + folder.path + "/lb.db");
        token = server.Register("Ada").second;
        ASSERT_EQ(token.size(), 43u);
    }
    std::string bytes;
    // In write-ahead mode recent writes may still be in the -wal file, so both are searched. If
    // that file is gone its stream adds nothing, and a fresh string stream each time keeps that
    // failed read from spoiling the next.
    for (const char* name : {"/lb.db", "/lb.db-wal"}) {
        std::ifstream in(folder.path + name, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        bytes += ss.str();
    }
    // Without this check the test would pass on files that could not be read, as no token is found
    // in nothing.
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find(token), std::string::npos);
    // Finding the hash shows that the bytes searched are really those of the player's row.
    EXPECT_NE(bytes.find(Tokens::Hash(token)), std::string::npos);
}

// These strings reach the fixture as GetParam and must match what the health answer calls its
// storage. They also end the test names, so a failure shows its back end.
INSTANTIATE_TEST_SUITE_P(Backends, LeaderboardServerTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

// A stop asked before the listening loop is up (a signal at start-up, a test that ends at
// once) ends the server all the same, whether it comes before Run or while Run starts.
TEST(LeaderboardServerStopTest, AStopRightAfterTheStartIsNotLost) {
    TempFolder folder;
    std::string skip;
    const std::string db = FreshDatabase("sqlite", folder.path, &skip);
    if (db.empty()) GTEST_SKIP() << skip;
    // The storage and the metrics serve all the rounds and are declared before the servers that
    // refer to them.
    auto storage = OpenStorage(db, 1);
    Metrics metrics;
    // The test is about a race, so it is run many times to catch the stop at different points of
    // the start.
    for (int round = 0; round < 40; ++round) {
        // Kept alive on failure: a Run still blocked must not see its server freed.
        auto server = std::make_unique<LeaderboardServer>(*storage, metrics, nullptr, TestServer::Config());
        std::string why;
        // Binding comes before the thread starts, so a failure to get the port shows up here and
        // not as a server that never ran.
        ASSERT_TRUE(server->Bind(&why)) << why;
        // A thread's join has no time limit. The promise lets the test wait ten seconds and then
        // report a lost stop instead of hanging.
        std::promise<void> ended;
        std::future<void> done = ended.get_future();
        std::thread run([&server, &ended] {
            server->Run();
            ended.set_value();
        });
        // Odd rounds give Run a chance to begin before the stop, and even rounds stop at once, so
        // both orders are likely to occur.
        if (round % 2 == 1) std::this_thread::yield();
        server->Stop();
        if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // A thread that is neither joined nor detached ends the whole process when it is
            // destroyed, so it is let go before the test fails.
            run.detach();
            static_cast<void>(server.release());
            FAIL() << "the server still runs 10 s after Stop, round " << round;
        }
        run.join();
    }
}
}  // namespace
