#pragma once
// Runs the real `shunt` binary the way a player's bug report would be replayed, and reads
// back what it wrote.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

struct ShuntRun {
    int exitCode = -1;
    std::string out;  // stdout and stderr together
};

// Runs a shell command line and collects what it printed, stdout and stderr together.
inline ShuntRun RunCommand(const std::string& command) {
    ShuntRun r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// `env` is given to env(1) first, e.g. "-u DISPLAY SDL_AUDIODRIVER=dummy".
inline ShuntRun RunShunt(const std::string& args, const std::string& env = {}) {
    return RunCommand((env.empty() ? std::string() : "env " + env + " ") + std::string(SHUNT_BINARY) + " " + args);
}

inline std::string ReadWholeFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Every line of a JSON-lines trace; a line that is not JSON fails the test.
inline std::vector<nlohmann::json> ReadTraceLines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(file);
    for (std::string text; std::getline(in, text);) {
        nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << "not JSON: " << text;
        lines.push_back(std::move(j));
    }
    return lines;
}

// A trace line with its frame, for failure messages.
inline std::string Where(const nlohmann::json& line) {
    return "frame " + std::to_string(line.value("f", -1)) + ": " + line.dump();
}

// A fresh folder for one test, removed afterwards.
struct TempDir {
    std::filesystem::path path;
    explicit TempDir(std::string_view tag = "run") {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = std::filesystem::temp_directory_path() /
               ("shunt-" + std::string(tag) + "-" + std::to_string(::getpid()) + "-" +
                (info ? std::string(info->name()) : std::string("x")));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};
