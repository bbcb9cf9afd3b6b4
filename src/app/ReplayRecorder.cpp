#include "app/ReplayRecorder.h"

#include "platform/Engine.h"

void ReplayRecorder::BeforeEngineFrame(Engine& engine, double step) {
    frame_.step = step;
    frame_.input.Fill(engine.input());
}

void ReplayRecorder::AfterEngineFrame() {
    writer_.Add(frame_);
    frame_.events.clear();
}

void ReplayRecorder::ClickedBetweenFrames(std::string_view button) {
    frame_.events.push_back(ReplayEvent{ReplayEvent::Kind::Click, 0, std::string(button)});
}

bool ReplayRecorder::GamesAnswer(bool success) {
    Note(ReplayEvent::Kind::GamesAnswer, success ? 1 : 0);
    return success;
}

std::size_t ReplayRecorder::AdsDue(std::size_t due) {
    if (due > 0) Note(ReplayEvent::Kind::AdsDelivered, static_cast<std::int64_t>(due));
    return due;
}
