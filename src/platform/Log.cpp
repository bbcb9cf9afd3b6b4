#include "platform/Log.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

// Feeds every line to the captures alive at the time. The sink's own mutex (base_sink)
// serialises lines; captures register and leave under the same lock.
class LogCaptureSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    void Add(LogCapture* capture) {
        std::lock_guard<std::mutex> lock(mutex_);
        captures_.push_back(capture);
    }
    void Remove(LogCapture* capture) {
        std::lock_guard<std::mutex> lock(mutex_);
        captures_.erase(std::remove(captures_.begin(), captures_.end(), capture), captures_.end());
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        if (captures_.empty()) return;
        const LogLevel level = msg.level >= spdlog::level::err    ? LogLevel::Error
                               : msg.level == spdlog::level::warn ? LogLevel::Warning
                                                                  : LogLevel::Info;
        const std::string_view text(msg.payload.data(), msg.payload.size());
        const std::thread::id here = std::this_thread::get_id();
        for (LogCapture* capture : captures_)
            if (capture->thread_ == here) capture->lines_.push_back({level, std::string(text)});
    }
    void flush_() override {}

private:
    std::vector<LogCapture*> captures_;
};

// The log file: the info lines a player never sees on the console, for a bug report. Opened
// with O_NOFOLLOW like every file the game writes in its data folder.
class LogFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    // Replaces the file open before (or closes it, for an empty path). Empty, or why not.
    std::string Open(const std::filesystem::path& file) {
        std::lock_guard<std::mutex> lock(mutex_);
        CloseLocked();
        if (file.empty()) return {};
        fd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0) return std::strerror(errno);
        return {};
    }
    ~LogFileSink() override { CloseLocked(); }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        if (fd_ < 0) return;
        spdlog::memory_buf_t line;
        formatter_->format(msg, line);
        const char* p = line.data();
        std::size_t left = line.size();
        while (left > 0) {
            const ssize_t n = ::write(fd_, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;  // a full disk loses log lines, never the game
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    void flush_() override {}

private:
    void CloseLocked() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
};

namespace {

using Log::Listener;

struct LogState {
    std::shared_ptr<spdlog::sinks::stderr_sink_mt> console = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    std::shared_ptr<LogCaptureSink> captures = std::make_shared<LogCaptureSink>();
    std::shared_ptr<LogFileSink> file = std::make_shared<LogFileSink>();
    std::shared_ptr<spdlog::logger> logger;
    std::mutex levelMutex;
    bool quiet = false;
    bool verbose = false;

    // Warnings and errors on the console unless --verbose; nothing when quiet.
    void ApplyConsoleLevel() {
        std::lock_guard<std::mutex> lock(levelMutex);
        console->set_level(quiet     ? spdlog::level::off
                           : verbose ? spdlog::level::trace
                                     : spdlog::level::warn);
    }

    LogState() {
        console->set_pattern("[%n] [%l] %v");
        console->set_level(spdlog::level::warn);
        captures->set_level(spdlog::level::trace);
        file->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
        file->set_level(spdlog::level::trace);
        // Not put in spdlog's registry: nothing else can drop or replace it.
        logger = std::make_shared<spdlog::logger>("shunt", spdlog::sinks_init_list{console, captures, file});
        logger->set_level(spdlog::level::trace);
        logger->flush_on(spdlog::level::trace);
    }
};

LogState& State() {
    // Built on first use, so logging from static initialisers elsewhere is safe.
    static LogState state;
    return state;
}

// Shared so a call in progress keeps its listener alive even if it is replaced meanwhile.
thread_local std::shared_ptr<const Listener> threadListener;
thread_local bool inListener = false;

void Write(LogLevel level, std::string_view text) {
    LogState& state = State();
    const spdlog::level::level_enum spdLevel = level == LogLevel::Error     ? spdlog::level::err
                                               : level == LogLevel::Warning ? spdlog::level::warn
                                                                            : spdlog::level::info;
    state.logger->log(spdlog::source_loc{}, spdLevel, spdlog::string_view_t(text.data(), text.size()));

    if (inListener) return;
    const std::shared_ptr<const Listener> listener = threadListener;
    if (!listener) return;
    inListener = true;
    struct Reset {
        ~Reset() { inListener = false; }
    } reset;
    (*listener)(level, text);
}

}  // namespace

namespace Log {

void Info(std::string_view text) { Write(LogLevel::Info, text); }
void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Error(std::string_view text) { Write(LogLevel::Error, text); }

void SetListener(Listener listener) {
    threadListener = listener ? std::make_shared<const Listener>(std::move(listener)) : nullptr;
}

ScopedListener::ScopedListener(Listener listener) : previous_(threadListener) { SetListener(std::move(listener)); }

ScopedListener::~ScopedListener() { threadListener = std::move(previous_); }

void SetQuiet(bool quiet) {
    LogState& state = State();
    {
        std::lock_guard<std::mutex> lock(state.levelMutex);
        state.quiet = quiet;
    }
    state.ApplyConsoleLevel();
}

void SetVerbose(bool verbose) {
    LogState& state = State();
    {
        std::lock_guard<std::mutex> lock(state.levelMutex);
        state.verbose = verbose;
    }
    state.ApplyConsoleLevel();
}

std::string OpenFile(const std::filesystem::path& file) { return State().file->Open(file); }

}  // namespace Log

LogCapture::LogCapture() : thread_(std::this_thread::get_id()) { State().captures->Add(this); }

LogCapture::~LogCapture() { State().captures->Remove(this); }

int LogCapture::Count(LogLevel level) const {
    return static_cast<int>(
        std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& line) { return line.level == level; }));
}

int LogCapture::Count(LogLevel level, std::string_view exactText) const {
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& line) {
        return line.level == level && line.text == exactText;
    }));
}
