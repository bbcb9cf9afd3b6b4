/*
 * Shows a line of text until a real-time deadline in until_, where a negative value means that
 * nothing is showing.
 */
#include "screens/Notice.h"

#include "platform/Engine.h"
#include "platform/Text.h"

void Notice::Start() {
    // A Show that came before Start has already set a deadline, and its text must stay visible.
    if (until_ < 0.0)
        if (Text* t = text.Get()) t->enabled = false;
}

void Notice::Update() {
    if (until_ >= 0.0 && engine().time().realtimePrecise() >= until_) {
        until_ = -1.0;
        if (Text* t = text.Get()) t->enabled = false;
    }
}

void Notice::Show(std::string words) {
    Text* t = text.Get();
    if (t == nullptr) return;
    t->SetText(std::move(words));
    t->enabled = true;
    // A new message restarts the time: shown at 20.0, it goes at 21.5.
    until_ = engine().time().realtimePrecise() + kSeconds;
}

Notice* Notice::Of(Engine& engine) { return engine.FindObjectOfType<Notice>(); }
