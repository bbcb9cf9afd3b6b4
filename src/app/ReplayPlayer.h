#pragma once
// Plays a replay back into an engine: each frame's input and clicks go in before the frame,
// and the recorded answers of the network and the services stand in for the live ones.
// Where the game asks for something the replay does not hold, the run has gone another way:
// the first such frame is kept for the report.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "platform/OutsideTap.h"
#include "platform/Replay.h"

class Engine;

class ReplayPlayer : public OutsideTap {
public:
    explicit ReplayPlayer(ReplayData data) : data_(std::move(data)) { LoadAnswers(); }

    const ReplayHeader& header() const { return data_.header; }
    std::size_t FrameCount() const { return data_.frames.size(); }
    bool Done() const { return next_ >= data_.frames.size(); }
    // The step of the frame about to be played.
    double NextStep() const { return data_.frames[next_].step; }
    double StepAt(std::size_t frame) const { return data_.frames[frame].step; }
    bool Complete() const { return data_.complete; }

    // Before the engine's frame: that frame's input, clicks and pause, in recorded order.
    void BeforeEngineFrame(Engine& engine);
    void AfterEngineFrame();

    // The answer recorded for this frame, or `live` (and a divergence) when there is none.
    std::int64_t Answer(ReplayEvent::Kind kind, std::int64_t live);

    bool GamesAnswer(bool success) override { return Answer(ReplayEvent::Kind::GamesAnswer, success ? 1 : 0) != 0; }
    std::size_t AdsDue(std::size_t due) override;
    std::size_t GamesReady(std::size_t ready) override;

    // The first frame (1-based) where the game asked for something else than was recorded.
    std::optional<std::int64_t> DivergedAt() const { return diverged_; }
    const std::string& DivergedWhy() const { return divergedWhy_; }

private:
    void Diverge(const std::string& why);
    void LoadAnswers();

    ReplayData data_;
    std::size_t next_ = 0;
    std::deque<ReplayEvent> answers_;  // this frame's answers not yet asked for
    std::optional<std::int64_t> diverged_;
    std::string divergedWhy_;
};
