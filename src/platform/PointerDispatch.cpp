#include "platform/PointerDispatch.h"

#include "platform/Button.h"
#include "platform/DragArea.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/UIRect.h"

namespace {
constexpr int kMouse = -1;
}  // namespace

PointerDispatch::PointerDispatch() {
    // Enough for every finger and a busy screen, so dispatching does not allocate.
    pointers_.reserve(16);
    buttons_.reserve(64);
    areas_.reserve(16);
    pressed_.reserve(16);
}

bool PointerDispatch::IsHeld(int pointerId) const { return IndexOf(pointerId) < pointers_.size(); }

bool PointerDispatch::IsDragging(int pointerId) const {
    const std::size_t i = IndexOf(pointerId);
    return i < pointers_.size() && pointers_[i].dragging;
}

std::size_t PointerDispatch::IndexOf(int pointerId) const {
    std::size_t i = 0;
    while (i < pointers_.size() && pointers_[i].id != pointerId) ++i;
    return i;
}

void PointerDispatch::Dispatch(Engine& engine) {
    const std::vector<PointerSample>& samples = engine.input().PointerSamples();
    // Nothing down, no mouse to hover and no look to undo: no work (headless runs).
    if (samples.empty() && pointers_.empty() && !mouseKnown_ && pressed_.empty() && !hovered_) return;
    CollectTargets(engine);
    // By index: a handler may add samples, and the vector may move.
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const PointerSample s = samples[i];
        if (s.pointerId == kMouse) {
            mouseKnown_ = true;
            mouseCanvas_ = s.canvas;
        }
        switch (s.kind) {
            case PointerSample::Kind::Down:
                Press(s);
                break;
            case PointerSample::Kind::Move:
                if (std::size_t p = IndexOf(s.pointerId); p < pointers_.size()) MoveTo(pointers_[p], s);
                break;
            case PointerSample::Kind::Up:
                Release(s);
                break;
        }
    }
    RefreshButtonLooks();
    // The candidates are raw pointers: never keep them past this frame.
    buttons_.clear();
    areas_.clear();
}

void PointerDispatch::CollectTargets(Engine& engine) {
    buttons_.clear();
    areas_.clear();
    const auto& buttons = engine.Registered<Button>();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        auto* button = static_cast<Button*>(buttons[i].typed);
        if (!button->isActiveAndEnabled()) continue;
        // A button without a rect has nowhere to be pressed.
        if (auto* rect = button->gameObject().GetComponent<UIRect>()) buttons_.push_back({button, rect});
    }
    const auto& areas = engine.Registered<DragArea>();
    for (std::size_t i = 0; i < areas.size(); ++i) {
        auto* area = static_cast<DragArea*>(areas[i].typed);
        if (area->isActiveAndEnabled()) areas_.push_back({area, area->gameObject().GetComponent<UIRect>()});
    }
}

Button* PointerDispatch::ButtonAt(Vector2 canvas) const {
    Button* best = nullptr;
    int bestOrder = 0;
    for (const ButtonHit& hit : buttons_) {
        // A handler earlier in this frame may have switched it off or destroyed it.
        if (!hit.button->isActiveAndEnabled() || !hit.rect->Contains(canvas)) continue;
        // `>=`: among equal orders the later created is on top.
        if (!best || hit.rect->order >= bestOrder) {
            best = hit.button;
            bestOrder = hit.rect->order;
        }
    }
    return best;
}

DragArea* PointerDispatch::DragAreaAt(Vector2 canvas) const {
    DragArea* best = nullptr;
    int bestOrder = 0;
    for (const AreaHit& hit : areas_) {
        if (!hit.area->isActiveAndEnabled()) continue;
        if (hit.rect ? !hit.rect->Contains(canvas) : !UIRect::OnCanvas(canvas)) continue;
        const int order = hit.rect ? hit.rect->order : 0;
        if (!best || order >= bestOrder) {
            best = hit.area;
            bestOrder = order;
        }
    }
    return best;
}

void PointerDispatch::Press(const PointerSample& s) {
    // A second press without a release in between (a lost event): the first one ends here,
    // without a click.
    if (std::size_t old = IndexOf(s.pointerId); old < pointers_.size()) {
        Pointer ended = pointers_[old];
        pointers_.erase(pointers_.begin() + static_cast<std::ptrdiff_t>(old));
        if (ended.dragging)
            Send(ended.target, &Component::OnEndDrag, {ended.id, ended.lastPixels, Vector2{0.0f}, Vector2{0.0f}});
    }
    Pointer p;
    p.id = s.pointerId;
    p.pressPixels = p.lastPixels = s.pixels;
    p.lastCanvas = s.canvas;
    if (Button* button = ButtonAt(s.canvas)) {
        p.target = Ref<GameObject>(&button->gameObject());
        p.button = Ref<Button>(button);
        p.onButton = true;
    } else if (DragArea* area = DragAreaAt(s.canvas)) {
        p.target = Ref<GameObject>(&area->gameObject());
    }
    pointers_.push_back(p);
}

void PointerDispatch::MoveTo(Pointer& p, const PointerSample& s) {
    const PointerEventData data{p.id, s.pixels, s.pixels - p.lastPixels, s.canvas - p.lastCanvas};
    p.lastPixels = s.pixels;
    p.lastCanvas = s.canvas;
    if (p.onButton || !p.target) return;
    if (!p.dragging) {
        const Vector2 away = s.pixels - p.pressPixels;
        if (away.x * away.x + away.y * away.y < dragThreshold * dragThreshold) return;
        p.dragging = true;
        Send(p.target, &Component::OnBeginDrag, data);
    } else {
        Send(p.target, &Component::OnDrag, data);
    }
}

void PointerDispatch::Release(const PointerSample& s) {
    const std::size_t index = IndexOf(s.pointerId);
    if (index >= pointers_.size()) return;
    // Movement that arrives only with the release still counts (a flick reported as down
    // and up, with no move between).
    if (s.pixels != pointers_[index].lastPixels) MoveTo(pointers_[index], s);
    // Forget the pointer before notifying, so handlers see a consistent state.
    Pointer p = pointers_[index];
    pointers_.erase(pointers_.begin() + static_cast<std::ptrdiff_t>(index));
    if (p.dragging) {
        Send(p.target, &Component::OnEndDrag, {p.id, s.pixels, s.pixels - p.lastPixels, s.canvas - p.lastCanvas});
    } else if (Button* button = p.button.Get()) {
        if (ButtonAt(s.canvas) == button) button->Click();
    }
}

void PointerDispatch::RefreshButtonLooks() {
    Button* hover = mouseKnown_ ? ButtonAt(mouseCanvas_) : nullptr;
    if (Button* old = hovered_.Get(); old && old != hover) old->hovered_ = false;
    if (hover) hover->hovered_ = true;
    hovered_ = Ref<Button>(hover);

    for (Ref<Button>& ref : pressed_)
        if (Button* b = ref.Get()) b->pressed_ = false;
    pressed_.clear();
    for (const Pointer& p : pointers_) {
        Button* b = p.button.Get();
        if (b && ButtonAt(p.lastCanvas) == b) {
            b->pressed_ = true;
            pressed_.push_back(Ref<Button>(b));
        }
    }
}

void PointerDispatch::Send(Ref<GameObject>& target, Notification notification, const PointerEventData& data) {
    GameObject* object = target.Get();
    if (!object) return;
    // A target switched off mid-drag is dropped like a destroyed one: it never hears of a
    // drag that it did not see begin.
    if (!object->activeInHierarchy()) {
        target = nullptr;
        return;
    }
    // By index and re-checked: a handler may destroy or switch off the object, or add
    // components (which join from the next notification on).
    const std::size_t count = object->components().size();
    for (std::size_t i = 0; i < count; ++i) {
        if (!target || !object->activeInHierarchy()) return;
        (object->components()[i].get()->*notification)(data);
    }
}
