/*
 * Plays the opening count as one coroutine: a second with the label hidden, then four figures of a
 * second each, about five seconds in all. Each Count is awaited, so a figure starts only when the
 * one before has had its time. Swipes are switched on before onDone is raised, so its listeners
 * find them working.
 */
#include "screens/CountDown.h"

#include "input/SwipeControl.h"
#include "platform/Engine.h"
#include "platform/Text.h"
#include "platform/TweenRunner.h"
#include "services/SFX.h"

void CountDown::Start() { StartRoutine(Run()); }

Routine CountDown::Run() {
    text = Ref<Text>(gameObject().GetComponent<Text>());
    if (Text* label = text.Get()) {
        label->SetText("3");
        label->enabled = false;
    }
    co_await WaitForSeconds{1.0f};
    if (Text* label = text.Get()) label->enabled = true;
    co_await StartRoutine(Count("3", &SFX::Three));
    co_await StartRoutine(Count("2", &SFX::Two));
    co_await StartRoutine(Count("1", &SFX::One));
    co_await StartRoutine(Count("GO", &SFX::Go));
    if (Text* label = text.Get()) label->enabled = false;
    if (SwipeControl* swipe = swipeControl.Get()) swipe->enable = true;
    onDone.Raise();
}

// The text is taken by value, so the coroutine keeps its own copy for as long as it lives.
Routine CountDown::Count(std::string str, void (SFX::*action)()) {
    if (Text* label = text.Get()) label->SetText(str);
    if (engine().Tracing()) engine().TraceEvent("countdown", {{"text", str}});
    // The figure before left the object at full size. The half-second tween ends well within the
    // one-second wait, so the pop-ins do not overlap.
    transform().SetLocalScale(Vector3(0.0f));
    Tween::ScaleTo(gameObject(), Vector3(1.0f), TweenOptions{.duration = 0.5f});
    if (action != nullptr)
        if (SFX* sfx = SFX::Instance(engine())) (sfx->*action)();
    co_await WaitForSeconds{1.0f};
}
