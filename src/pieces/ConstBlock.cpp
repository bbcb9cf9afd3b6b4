#include "pieces/ConstBlock.h"

#include "platform/GameObject.h"
#include "platform/TweenRunner.h"

void ConstBlock::Start() {
    maxScale = kHeight;
    isDynamic = false;
    Block::Start();
}

void ConstBlock::OnAppear() {
    // Called before Start, so the height is still the template's maxScale.
    Tween::ScaleTo(gameObject(), Vector3(kFootprint, maxScale, kFootprint),
                   TweenOptions{.duration = appearTime, .ease = Ease::EaseOutBack});
}
