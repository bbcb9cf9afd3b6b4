#pragma once
// The developer log: three levels through one spdlog logger named "shunt": warnings and
// errors on stderr (info lines too with SetVerbose), every line in the log file once one is
// open.
// Text is passed verbatim (never as a format string), so braces in object names survive.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class LogLevel { Info, Warning, Error };

namespace Log {
void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);

// One listener (the trace writer), called for every line after the sinks. An empty
// function clears it. Lines logged from inside the listener reach the sinks but not the
// listener again, so a listener that logs cannot recurse forever.
void SetListener(std::function<void(LogLevel, std::string_view)> listener);

// Quiet turns the stderr output off (tests, headless runs); the listener and captures
// still get every line.
void SetQuiet(bool quiet);
// Info lines on stderr too (--verbose); quiet still wins.
void SetVerbose(bool verbose);
// Every line from now on also goes to `file`, emptied first; an empty path closes it. Refuses
// a symlink. Empty on success, else why it could not be opened.
std::string OpenFile(const std::filesystem::path& file);
}  // namespace Log

struct LogLine {
    LogLevel level;
    std::string text;
    friend bool operator==(const LogLine&, const LogLine&) = default;
};

// While alive, every log line is also recorded here. Captures nest: each one alive when a
// line is logged records it.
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
    std::vector<LogLine> lines_;
};
