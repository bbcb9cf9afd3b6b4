#pragma once
// The real shunt-server for the online client's tests: started from the build on loopback with
// a SQLite database in a test's folder, stopped (SIGTERM) and started again on the same port
// to play a server that was down for a while.
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

class LeaderboardServer {
public:
    // `extra`: more flags, e.g. --tls-cert FILE --tls-key FILE.
    explicit LeaderboardServer(std::filesystem::path folder, std::vector<std::string> extra = {})
        : folder_(std::move(folder)), extra_(std::move(extra)) {}
    ~LeaderboardServer() { Stop(); }
    LeaderboardServer(const LeaderboardServer&) = delete;
    LeaderboardServer& operator=(const LeaderboardServer&) = delete;

    // Port 0 the first time: any free one, kept for the restarts. False with `why`.
    bool Start(std::string* why) {
#ifndef SHUNT_SERVER_BINARY
        if (why) *why = "shunt-server is not built (SHUNT_BUILD_SERVER=OFF)";
        return false;
#else
        // Its lines go to a file (a pipe nobody reads would fill up and stop it).
        const std::string log = (folder_ / "server.log").string();
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out < 0) return Fail(why, "no log file " + log);
        const std::string listen = "127.0.0.1:" + std::to_string(port_);
        const std::string db = "sqlite:" + (folder_ / "leaderboard.db").string();
        // Made before the fork: the child only execs.
        std::vector<std::string> args{SHUNT_SERVER_BINARY, "--listen", listen, "--db", db, "--workers", "2",
                                      "--rate-address", "0", "--rate-posts", "0", "--rate-signups", "0"};
        args.insert(args.end(), extra_.begin(), extra_.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid < 0) return Fail(why, "no fork");
        if (pid == 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
            ::execv(SHUNT_SERVER_BINARY, argv.data());
            ::_exit(127);
        }
        ::close(out);
        pid_ = pid;
        // The ready line names the port it got.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::string seen;
        while (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::ifstream in(log);
            seen.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return Fail(why, "it exited: " + seen);
            }
            const std::size_t ready = seen.find("ready on http");
            const std::size_t at = ready == std::string::npos ? ready : seen.find("127.0.0.1:", ready);
            if (at != std::string::npos && seen.find('\n', at) != std::string::npos) {
                port_ = std::atoi(seen.c_str() + at + 10);
                return port_ > 0 ? true : Fail(why, "a ready line without a port: " + seen);
            }
        }
        Stop();
        return Fail(why, "not ready: " + seen);
#endif
    }

    void Stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    int Port() const { return port_; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    static bool Fail(std::string* why, std::string text) {
        if (why) *why = std::move(text);
        return false;
    }

    std::filesystem::path folder_;
    std::vector<std::string> extra_;
    int port_ = 0;
    pid_t pid_ = -1;
};
