/*
 * Feeds a recorded run back to the game frame by frame and notes where the two part ways.
 * BeforeEngineFrame applies clicks, pause and input, the game then draws the frame's answers from
 * a queue, and AfterEngineFrame checks that the queue is empty and loads the next one. The index
 * of the current frame moves only in that last step, so everything in between refers to the same
 * frame. A divergence does not stop playback; it is only remembered.
 */
#include "app/ReplayPlayer.h"

#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "scenes/PlaySceneData.h"

namespace {
const char* KindName(ReplayEvent::Kind kind) {
    switch (kind) {
        case ReplayEvent::Kind::Click: return "click";
        case ReplayEvent::Kind::Reachability: return "reachability";
        case ReplayEvent::Kind::OpenUrl: return "link";
        case ReplayEvent::Kind::GamesAnswer: return "games-service answer";
        case ReplayEvent::Kind::AdsDelivered: return "ad answer";
        case ReplayEvent::Kind::Pause: return "pause";
        case ReplayEvent::Kind::GamesReady: return "network answer";
    }
    // Reached only by a kind outside the cases above, so a message still gets a word.
    return "value";
}
}  // namespace

// Must not be called once Done() is true: the frame is indexed without a check.
void ReplayPlayer::BeforeEngineFrame(Engine& engine) {
    const ReplayFrame& frame = data_.frames[next_];
    for (const ReplayEvent& e : frame.events) {
        switch (e.kind) {
            case ReplayEvent::Kind::Click: {
                bool found = false;
                // One recorded click presses one button: the first with that name, even if others
                // share it.
                for (Button* button : engine.FindObjectsOfType<Button>())
                    if (button->gameObject().name() == e.text) {
                        button->Click();
                        found = true;
                        break;
                    }
                if (!found) Diverge("no button named '" + e.text + "' to click");
                break;
            }
            case ReplayEvent::Kind::Pause:
                // A missing overlay is passed over without counting as a divergence, unlike a
                // missing button.
                if (GameObject* overlay = engine.Find(PlaySceneData::kPausedOverlay)) overlay->SetActive(e.value != 0);
                break;
            // The other kinds are answers, which LoadAnswers has already queued for the game to
            // ask for.
            default: break;
        }
    }
    frame.input.ApplyTo(engine.input());
}

void ReplayPlayer::AfterEngineFrame() {
    // An answer left over is a divergence too. It is reported before the index moves on, so it
    // gets the number of the frame just played.
    if (!answers_.empty()) Diverge(std::string("a recorded ") + KindName(answers_.front().kind) + " was not asked for");
    ++next_;
    LoadAnswers();
}

void ReplayPlayer::LoadAnswers() {
    // What the game asks for while a frame runs, and before the first one while the first
    // scene is built.
    answers_.clear();
    // After the last frame the queue stays empty.
    if (next_ >= data_.frames.size()) return;
    for (const ReplayEvent& e : data_.frames[next_].events)
        if (e.kind != ReplayEvent::Kind::Click && e.kind != ReplayEvent::Kind::Pause) answers_.push_back(e);
}

// Takes the oldest answer of the wanted kind, not the front of the queue, so different kinds may
// be asked for in another order than recorded. With success 0, a reachability value and success 1
// queued, two games-service questions get 0 and then 1.
std::int64_t ReplayPlayer::Answer(ReplayEvent::Kind kind, std::int64_t live) {
    for (auto it = answers_.begin(); it != answers_.end(); ++it) {
        if (it->kind != kind) continue;
        const std::int64_t v = it->value;
        answers_.erase(it);
        return v;
    }
    Diverge(std::string("the game asked for a ") + KindName(kind) + " that was not recorded");
    return live;
}

// The live count is ignored. Finding nothing is no divergence, since the recorder leaves out zero
// counts.
std::size_t ReplayPlayer::AdsDue(std::size_t /*due*/) {
    for (auto it = answers_.begin(); it != answers_.end(); ++it) {
        if (it->kind != ReplayEvent::Kind::AdsDelivered) continue;
        // A negative value becomes 0, because converting it to an unsigned count would give a huge
        // number.
        const auto n = static_cast<std::size_t>(it->value < 0 ? 0 : it->value);
        answers_.erase(it);
        return n;
    }
    return 0;  // none were delivered after this frame in the recorded run
}

// Works as AdsDue does, for the number of network answers to let through.
std::size_t ReplayPlayer::GamesReady(std::size_t /*ready*/) {
    for (auto it = answers_.begin(); it != answers_.end(); ++it) {
        if (it->kind != ReplayEvent::Kind::GamesReady) continue;
        const auto n = static_cast<std::size_t>(it->value < 0 ? 0 : it->value);
        answers_.erase(it);
        return n;
    }
    return 0;  // no answer came in after this frame in the recorded run
}

// Keeps the first divergence only, as later ones may just follow from it. The index is 0-based and
// the report 1-based: index 41 is reported as frame 42.
void ReplayPlayer::Diverge(const std::string& why) {
    if (diverged_) return;
    diverged_ = static_cast<std::int64_t>(next_) + 1;
    divergedWhy_ = why;
}
