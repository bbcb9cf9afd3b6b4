#pragma once
// Records a run: every frame's time and input as the frame loop hands them to the engine, and
// the values from outside as they come in (clicks between frames, the network's answers, the
// services' answers, the window's pause), into a replay written while the game runs.
#include <optional>
#include <string>

#include "platform/OutsideTap.h"
#include "platform/Replay.h"

class Engine;

class ReplayRecorder : public OutsideTap {
public:
    // Room for a busy frame up front: recording then never grows a list mid-game.
    ReplayRecorder() {
        frame_.events.reserve(16);
        frame_.input.keys.reserve(16);
        frame_.input.touches.reserve(10);
        frame_.input.samples.reserve(64);
    }
    bool Open(const std::string& path, const ReplayHeader& header, std::string* why) {
        path_ = path;
        return writer_.Open(path, header, why);
    }
    // Goes on recording into a replay that was cut short (a resumed game).
    bool Append(const std::string& path, const ReplayData& data, std::string* why) {
        path_ = path;
        return writer_.Append(path, data, why);
    }
    // Called by the frame loop with the input the engine is about to get, and after the frame.
    void BeforeEngineFrame(Engine& engine, double step);
    void AfterEngineFrame();
    // A value from outside that is not the engine's input state (reachability, a link, pause).
    void Note(ReplayEvent::Kind kind, std::int64_t value) { frame_.events.push_back(ReplayEvent{kind, value, {}}); }
    // The run ended on purpose: the replay gets its end mark.
    void Finish() { writer_.Finish(); }
    std::size_t BytesWritten() const { return writer_.BytesWritten(); }

    void ClickedBetweenFrames(std::string_view button) override;
    bool GamesAnswer(bool success) override;
    std::size_t AdsDue(std::size_t due) override;
    std::size_t GamesReady(std::size_t ready) override;

    // The replay as far as it has been recorded (every whole frame so far), for a score posted
    // with the game that made it; nullopt when nothing is being recorded or it cannot be read.
    std::optional<std::string> Snapshot();

private:
    ReplayWriter writer_;
    std::string path_;
    ReplayFrame frame_;  // gathers from the end of the last frame to the end of this one
};
