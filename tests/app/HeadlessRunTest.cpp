// Runs the real binary headless, as a player's bug report would be replayed.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
struct RunResult {
    int exitCode = -1;
    std::string out;  // stdout and stderr together
};

RunResult RunShunt(const std::string& args) {
    const std::string cmd = std::string(SHUNT_BINARY) + " " + args + " 2>&1";
    RunResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() / ("shunt-run-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};
}  // namespace

TEST(HeadlessRunTest, SameSeedAndScriptGiveIdenticalTraces) {
    TempDir dir;
    const fs::path script = dir.path / "play.txt";
    std::ofstream(script) << "# a few inputs\n0.5 key w\n1.0 drag 300 700 420 580\n1.5 tap 360 640\n";
    const std::string common = "--headless --seed 7 --seconds 3 --data-dir " + (dir.path / "data").string() +
                               " --input " + script.string();
    const RunResult a = RunShunt(common + " --trace " + (dir.path / "a.jsonl").string());
    const RunResult b = RunShunt(common + " --trace " + (dir.path / "b.jsonl").string());
    ASSERT_EQ(a.exitCode, 0) << a.out;
    ASSERT_EQ(b.exitCode, 0) << b.out;
    const std::string ta = Slurp(dir.path / "a.jsonl");
    EXPECT_FALSE(ta.empty());
    EXPECT_NE(ta.find("\"ev\":\"scene\""), std::string::npos);
    EXPECT_EQ(ta, Slurp(dir.path / "b.jsonl"));
}

TEST(HeadlessRunTest, BadInputScriptNamesTheLineAndFails) {
    TempDir dir;
    const fs::path script = dir.path / "bad.txt";
    std::ofstream(script) << "0.5 key w\n1.0 jump\n";
    const RunResult r = RunShunt("--headless --seconds 1 --data-dir " + (dir.path / "data").string() + " --input " +
                            script.string());
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.out.find("bad.txt:2:"), std::string::npos) << r.out;
}

TEST(HeadlessRunTest, WrongFlagIsOneClearErrorAndStatsLineIsLast) {
    TempDir dir;
    const RunResult bad = RunShunt("--headless --fps zero");
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_NE(bad.out.find("--fps"), std::string::npos) << bad.out;

    const RunResult r = RunShunt("--headless --seconds 2 --stats --data-dir " + (dir.path / "data").string());
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::string last = r.out;
    while (!last.empty() && last.back() == '\n') last.pop_back();
    last = last.substr(last.rfind('\n') == std::string::npos ? 0 : last.rfind('\n') + 1);
    EXPECT_EQ(last.rfind("{\"frames\":", 0), 0u) << r.out;
    EXPECT_NE(last.find("\"heap_allocs_per_frame\":"), std::string::npos);
    // 2 s at 60 fps, minus the first second: 60 steady frames.
    EXPECT_NE(last.find("{\"frames\":60,"), std::string::npos) << last;
}
