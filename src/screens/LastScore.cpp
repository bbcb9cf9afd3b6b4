/*
 * Keeps one result in the engine's state, where Record writes it and the menu's labels read it at
 * start.
 */
#include "screens/LastScore.h"

#include <string>

#include "platform/Engine.h"
#include "platform/Text.h"

LastScore::Result& LastScore::Of(Engine& engine) { return engine.State<Result>(); }

void LastScore::Record(Engine& engine, int score, int bestBefore) {
    // Strictly greater: a score of 50 against a best of 50 is no new best.
    Of(engine) = Result{true, score, score > bestBefore};
}

void LastScore::Start() {
    const Result& last = Of(engine());
    if (Text* t = scoreText.Get()) {
        t->enabled = last.has;
        t->SetText("LAST GAME " + std::to_string(last.score));
    }
    if (Text* t = bestText.Get()) t->enabled = last.has && last.best;
}
