#pragma once
// What both frame loops (headless and desktop) set up the same way: the input script and the
// trace file read before anything runs, the engine's options, and the log going into the trace.
#include <iosfwd>
#include <optional>

#include "app/RunOptions.h"
#include "devices/headless/ScriptedInput.h"
#include "platform/Engine.h"
#include "platform/Trace.h"

struct RunFiles {
    std::optional<ScriptedInput> script;
    Trace trace;
};

// False after one error line on `err` (a bad script names its line; a trace that cannot be
// created names the file); nothing has been written anywhere then.
bool OpenRunFiles(const RunOptions& options, RunFiles& files, std::ostream& err);

EngineOptions MakeEngineOptions(const RunOptions& options);

// While alive, every developer log line also goes into the engine's trace as a `log` event.
class LogToTrace {
public:
    explicit LogToTrace(Engine& engine);
    ~LogToTrace();
    LogToTrace(const LogToTrace&) = delete;
    LogToTrace& operator=(const LogToTrace&) = delete;
};
