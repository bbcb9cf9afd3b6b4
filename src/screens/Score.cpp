#include "screens/Score.h"

#include <string>

#include "platform/Engine.h"
#include "platform/MathUtil.h"
#include "platform/Text.h"
#include "screens/LastScore.h"
#include "services/GameCenter.h"
#include "services/SaveGame.h"

void Score::Start() { text = Ref<Text>(gameObject().GetComponent<Text>()); }

int Score::RunCounter(int shown, int target, float deltaTime) {
    const float k = Mathf::Clamp01(deltaTime);
    const float lerped = static_cast<float>(shown) + (static_cast<float>(target) - static_cast<float>(shown)) * k;
    int next = Mathf::RoundToInt(lerped);
    if (next < 0) next = 0;
    if (next > target) next = target;
    // Small gaps would round back to where they were: always make progress.
    if (next == shown && next < target) ++next;
    return next;
}

void Score::Update() {
    display = RunCounter(display, score, engine().time().deltaTime());
    if (Text* label = text.Get()) label->SetText(std::to_string(display));
}

void Score::Post() {
    LastScore::Record(engine(), score, SaveGame::BestScore(engine()));
    // Only a higher score is a new best; an equal one leaves the store alone.
    if (SaveGame::BestScore(engine()) < score) SaveGame::SetBestScore(engine(), score);
    if (engine().Tracing()) engine().TraceEvent("gameover", {{"score", score}, {"best", SaveGame::BestScore(engine())}});
    // The game's own score goes to the leaderboard, not the best.
    if (GameCenter* center = gameCenter.Get()) center->PostScore(score, false);
}
