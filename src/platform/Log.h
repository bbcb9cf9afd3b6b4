#pragma once
// The developer log: three levels through one spdlog logger named "shunt": warnings and
// errors on stderr (info lines too with SetVerbose), every line in the log file once one is
// open.
// Text is passed verbatim (never as a format string), so braces in object names survive.
// Safe from several threads. Listeners and captures belong to a thread: engines running
// side by side each hear only the lines logged where they run.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

enum class LogLevel { Info, Warning, Error };

namespace Log {
void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);

using Listener = std::function<void(LogLevel, std::string_view)>;

// This thread's listener (the trace writer), called for every line logged on this thread,
// after the sinks. An empty function clears it. Lines logged from inside the listener reach
// the sinks but not the listener again, so a listener that logs cannot recurse forever.
void SetListener(Listener listener);

// Sets this thread's listener while alive and puts the one before back when it goes, so
// engines taking turns on one thread each route their lines to their own trace.
class ScopedListener {
public:
    explicit ScopedListener(Listener listener);
    ~ScopedListener();
    ScopedListener(const ScopedListener&) = delete;
    ScopedListener& operator=(const ScopedListener&) = delete;

private:
    std::shared_ptr<const Listener> previous_;
};

// Quiet turns the stderr output off (tests, headless runs); the listener and captures
// still get every line.
void SetQuiet(bool quiet);
// Info lines on stderr too (--verbose); quiet still wins.
void SetVerbose(bool verbose);
// Every line from now on, from any thread, also goes to `file`, emptied first; an empty path
// closes it. Refuses a symlink. Empty on success, else why it could not be opened.
std::string OpenFile(const std::filesystem::path& file);
}  // namespace Log

struct LogLine {
    LogLevel level;
    std::string text;
    friend bool operator==(const LogLine&, const LogLine&) = default;
};

// While alive, every line logged on the thread that made it is also recorded here.
// Captures nest: each one alive when a line is logged records it.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& Lines() const { return lines_; }
    int Count(LogLevel level) const;
    int Count(LogLevel level, std::string_view exactText) const;
    void Clear() { lines_.clear(); }

private:
    friend class LogCaptureSink;
    std::thread::id thread_;
    std::vector<LogLine> lines_;
};
