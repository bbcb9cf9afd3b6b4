// The shunt-server program itself: its ready line, a clean stop on SIGTERM, one clear line
// for each way it cannot start, and a log that never holds a token or a replay.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "ServerTestSupport.h"
#include "server/Tokens.h"

namespace {
// Owns one child process. pid is positive while the child has not been collected, so a test that
// leaves early through a failed ASSERT still kills and reaps its server here.
struct Program {
    pid_t pid = -1;
    std::string errFile;
    ~Program() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // Reads the file afresh on each call, so while the child runs it gives what has been written
    // so far.
    std::string Err() const {
        std::ifstream in(errFile);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Waits for the exit; -1 when it did not come in time.
    int Wait(double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            // WNOHANG returns at once when the child is still running, which lets the loop keep
            // its own deadline.
            if (waitpid(pid, &status, WNOHANG) == pid) {
                // Once collected, the number may be given to another process; clearing it keeps
                // the destructor from killing that one.
                pid = -1;
                // Death by a signal is reported the way shells do it: SIGKILL, 9, gives 137. It
                // cannot be mistaken for the small exit codes the tests expect.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
};

// Starts the server binary with stderr going to server.err in the folder and stdout dropped. It
// returns right after the fork, so callers wait with AwaitReady or Wait.
void Launch(Program& p, const std::vector<std::string>& args, const std::string& folder) {
    p.errFile = folder + "/server.err";
    p.pid = fork();
    if (p.pid == 0) {
        // O_TRUNC empties the file of an earlier launch in the same folder, so a run's line count
        // covers its own output.
        const int fd = open(p.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        std::vector<char*> argv;
        std::string binary = SHUNT_SERVER_BINARY;
        argv.push_back(binary.data());
        // execv wants writable char pointers, so the arguments are copied. The copies must outlive
        // argv, which points into them.
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        // Reached only when execv failed. _exit skips the exit handlers and stdio buffers
        // inherited from the test process, and 127 matches none of the codes the tests expect.
        _exit(127);
    }
}

// The port from the ready line, once it is there.
int AwaitReady(Program& p) {
    // The servers are started with port 0, so the system picks the port and this line tells which.
    // After 20 seconds without it the result is 0, which callers check for.
    const std::regex ready(R"(ready on http://127\.0\.0\.1:(\d+))");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        std::smatch m;
        const std::string err = p.Err();
        if (std::regex_search(err, m, ready)) return std::stoi(m[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

// Counts newline characters, so a last line without its newline is not counted.
int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// Takes the real program through one whole life: register a player, post a recorded game, wait for
// the verdict, send a request with a bad token, stop by signal. The log is searched at the end,
// when all of these have had their chance to write to it.
TEST(ServerBinaryTest, ServesUntilSigtermAndLogsNoTokenNorReplay) {
    TempFolder folder;
    Program server;
    Launch(server, {"--listen", "127.0.0.1:0", "--db", "sqlite:" + folder.path + "/lb.db", "--workers", "2"}, folder.path);
    const int port = AwaitReady(server);
    ASSERT_GT(port, 0) << server.Err();
    // Checked before the first request, while the ready line should be the sole output.
    EXPECT_EQ(Lines(server.Err()), 1) << server.Err();

    httplib::Client client("127.0.0.1", port);
    auto reg = client.Post("/v1/players", "{\"name\":\"Ada\"}", "application/json");
    ASSERT_TRUE(reg);
    ASSERT_EQ(reg->status, 201);
    const std::string token = JsonOf(reg)["token"];
    const RecordedGame& game = Recorded(1, 120);
    // The replay is binary and travels inside a JSON string, hence base64. The log is later
    // searched for pieces of this same encoded text.
    const std::string replay = Tokens::EncodeBase64(game.replay);
    httplib::Headers auth = {{"Authorization", "Bearer " + token}};
    auto post = client.Post("/v1/leaderboards/shunt_best_scores/scores", auth,
                            nlohmann::json{{"score", game.score}, {"replay", replay}}.dump(), "application/json");
    ASSERT_TRUE(post);
    ASSERT_EQ(post->status, 202);
    const std::string status = "/v1/submissions/" + std::to_string(JsonOf(post)["submission_id"].get<int>());
    // Polled at the pace a client would: the per-address limit (10 a second) stays on here.
    nlohmann::json verdict;
    for (int i = 0; i < 600; ++i) {
        verdict = JsonOf(client.Get(status.c_str()));
        // A reply that is not a JSON object, such as a failed request, counts as undecided and is
        // asked for again. 600 rounds of 100 ms allow about 60 seconds.
        if (verdict.is_object() && verdict.value("status", "") != "pending") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(verdict["status"], "accepted") << verdict.dump();
    // The bad token contains the real one, so a log line that echoed a refused header would be
    // caught by the search for the token below.
    client.Patch("/v1/players/me", {{"Authorization", "Bearer wrong" + token}}, "{\"name\":\"x\"}", "application/json");

    ASSERT_EQ(kill(server.pid, SIGTERM), 0);
    // Exit code 0 shows that the program handled the signal itself; being killed by SIGTERM would
    // give 128 + 15 = 143.
    EXPECT_EQ(server.Wait(20), 0);
    const std::string log = server.Err();
    EXPECT_NE(log.find("SIGTERM, stopping"), std::string::npos) << log;
    EXPECT_NE(log.find("stopped"), std::string::npos) << log;
    // The database is new, so the submission posted above has id 1.
    EXPECT_NE(log.find("verified submission 1: accepted"), std::string::npos) << log;
    EXPECT_NE(log.find("POST /v1/players 201"), std::string::npos) << log;
    EXPECT_EQ(log.find(token), std::string::npos);
    // A 16-character prefix also finds a token that was logged in shortened form. The replay is
    // searched for a piece from its start and one from its middle, so a partial dump shows too.
    EXPECT_EQ(log.find(token.substr(0, 16)), std::string::npos);
    EXPECT_EQ(log.find(replay.substr(0, 16)), std::string::npos);
    EXPECT_EQ(log.find(replay.substr(replay.size() / 2, 16)), std::string::npos);
}

TEST(ServerBinaryTest, EachWayItCannotStartIsOneLineAndExit2) {
    TempFolder folder;
    // Hold a port, so that a second server finds it busy.
    Program first;
    Launch(first, {"--listen", "127.0.0.1:0", "--db", "sqlite:" + folder.path + "/a.db"}, folder.path);
    const int busy = AwaitReady(first);
    ASSERT_GT(busy, 0) << first.Err();
    // Launch truncates server.err in the folder it is given, so the failing servers use another
    // folder and leave the first one's log and database alone.
    TempFolder other;
    // says is a fragment the error line must contain, not the whole line. The port case uses 70000
    // because the highest port is 65535.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {"an unknown flag", {"--frobnicate"}, "--frobnicate"},
        {"a listen address without a port", {"--listen", "127.0.0.1"}, "--listen wants HOST:PORT"},
        {"a port out of range", {"--listen", "127.0.0.1:70000"}, "--listen wants HOST:PORT"},
        {"workers out of range", {"--workers", "0"}, "--workers"},
        {"a busy port", {"--listen", "127.0.0.1:" + std::to_string(busy), "--db", "sqlite:" + other.path + "/b.db"},
         "Address already in use"},
        {"a database it cannot open", {"--listen", "127.0.0.1:0", "--db", "sqlite:/proc/no/such/lb.db"},
         "cannot open the database"},
        {"an unknown kind of database", {"--listen", "127.0.0.1:0", "--db", "mysql://x"}, "cannot open the database"},
        {"a PostgreSQL nobody listens on", {"--listen", "127.0.0.1:0", "--db", "postgresql://shunt@127.0.0.1:1/x"},
         "cannot open the database"},
        {"a web root that is not there", {"--listen", "127.0.0.1:0", "--web-root", other.path + "/nothing"}, "--web-root"},
    };
    for (const Case& c : cases) {
        Program p;
        Launch(p, c.args, other.path);
        // 2 differs from a timeout (-1), a failed execv (127) and death by a signal (128 and up),
        // so each of those fails here.
        EXPECT_EQ(p.Wait(20), 2) << c.what;
        const std::string err = p.Err();
        EXPECT_EQ(Lines(err), 1) << c.what << ": " << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.what << ": " << err;
        // rfind with position 0 matches only at the very start, so this asks whether the text
        // begins with the program's name.
        EXPECT_EQ(err.rfind("shunt-server: ", 0), 0u) << c.what << ": " << err;
    }
    // The first one served on, untouched.
    httplib::Client client("127.0.0.1", busy);
    auto health = client.Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
}

// The browser build served from a folder: each file with the type the browser insists on,
// the page at /, the API beside it, and nothing outside the folder.
TEST(ServerBinaryTest, ServesTheWebRootBesideTheApi) {
    TempFolder folder;
    const std::string root = folder.path + "/site";
    std::filesystem::create_directories(root);
    auto write = [](const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; };
    write(root + "/index.html", "<!doctype html><title>page</title>");
    // The length is given because the bytes start with a zero: built from the bare literal, the
    // string would be empty.
    write(root + "/shunt.wasm", std::string("\0asm\1\0\0\0", 8));
    write(root + "/shunt.js", "var Module;");
    write(root + "/manifest.webmanifest", "{}");
    // Lies one level above the web root, just where /../secret.txt would lead if the path were
    // followed.
    write(folder.path + "/secret.txt", "not for the web");
    Program server;
    Launch(server, {"--listen", "127.0.0.1:0", "--db", "sqlite:" + folder.path + "/lb.db", "--web-root", root}, folder.path);
    const int port = AwaitReady(server);
    ASSERT_GT(port, 0) << server.Err();
    httplib::Client client("127.0.0.1", port);
    struct Case {
        const char* path;
        int status;
        const char* type;  // the start of the Content-Type, or null
    } cases[] = {
        {"/", 200, "text/html"},
        {"/index.html", 200, "text/html"},
        {"/shunt.wasm", 200, "application/wasm"},
        {"/shunt.js", 200, "text/javascript"},
        {"/manifest.webmanifest", 200, "application/manifest+json"},
        {"/healthz", 200, "application/json"},
        {"/../secret.txt", 404, nullptr},
        {"/%2e%2e/secret.txt", 404, nullptr},
        {"/a/../../secret.txt", 404, nullptr},
        {"/missing.js", 404, nullptr},
    };
    for (const Case& c : cases) {
        auto res = client.Get(c.path);
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, c.status) << c.path;
        // Checked for each path whatever its status, so the outside file's text may not turn up in
        // an error page either.
        EXPECT_EQ(res->body.find("not for the web"), std::string::npos) << c.path;
        if (c.type) {
            EXPECT_EQ(res->get_header_value("Content-Type").rfind(c.type, 0), 0u)
                << c.path << ": " << res->get_header_value("Content-Type");
        }
    }
    // All eight bytes come back, so the zero bytes inside did not cut the file short.
    EXPECT_EQ(client.Get("/shunt.wasm")->body.size(), 8u);
}
}  // namespace
