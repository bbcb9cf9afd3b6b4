/*
 * Gathers one frame at a time and passes it to the writer when the engine has finished it. Outside
 * values are both noted and handed back unchanged, so recording does not alter the run.
 */
#include "app/ReplayRecorder.h"

#include <fstream>
#include <sstream>

#include "platform/Engine.h"

// Leaves the events alone: those noted since the last frame belong to this one.
void ReplayRecorder::BeforeEngineFrame(Engine& engine, double step) {
    frame_.step = step;
    frame_.input.Fill(engine.input());
}

void ReplayRecorder::AfterEngineFrame() {
    writer_.Add(frame_);
    // Clearing keeps the reserved room. Step and input are refilled before the next frame.
    frame_.events.clear();
}

void ReplayRecorder::ClickedBetweenFrames(std::string_view button) {
    frame_.events.push_back(ReplayEvent{ReplayEvent::Kind::Click, 0, std::string(button)});
}

bool ReplayRecorder::GamesAnswer(bool success) {
    // Failures are noted as well, because playback treats a missing answer as a divergence.
    Note(ReplayEvent::Kind::GamesAnswer, success ? 1 : 0);
    return success;
}

std::size_t ReplayRecorder::AdsDue(std::size_t due) {
    // Zero is not written; the player reads its absence as zero.
    if (due > 0) Note(ReplayEvent::Kind::AdsDelivered, static_cast<std::int64_t>(due));
    return due;
}

std::size_t ReplayRecorder::GamesReady(std::size_t ready) {
    if (ready > 0) Note(ReplayEvent::Kind::GamesReady, static_cast<std::int64_t>(ready));
    return ready;
}

std::optional<std::string> ReplayRecorder::Snapshot() {
    if (!writer_.IsOpen()) return std::nullopt;
    // The frames gathered since the last chunk go out first, so the copy ends at the last frame.
    writer_.Flush();
    std::ifstream in(path_, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in.good() && !in.eof()) return std::nullopt;
    return bytes.str();
}
