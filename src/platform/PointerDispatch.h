#pragma once
// Turns the frame's pointer samples (mouse and touches) into UI notifications: drags over
// DragAreas (OnBeginDrag / OnDrag / OnEndDrag on every component of the area's object),
// clicks on Buttons, and the buttons' hovered and pressed looks.
//
// A press goes to the topmost active Button whose UIRect contains it (highest UIRect::order,
// then the latest created), whether it is interactable or not; failing that, to the topmost
// DragArea containing it (one without a UIRect covers the canvas at order 0). A drag starts
// once the pointer is dragThreshold pixels from where it was pressed; buttons never drag.
// A button clicks when the press that began on it is released over it without dragging.
#include <cstddef>
#include <vector>

#include "platform/Handle.h"
#include "platform/InputState.h"
#include "platform/Types.h"

class Engine;
class GameObject;
class Component;
class Button;
class DragArea;
class UIRect;

class PointerDispatch {
public:
    PointerDispatch();
    PointerDispatch(const PointerDispatch&) = delete;
    PointerDispatch& operator=(const PointerDispatch&) = delete;

    float dragThreshold = 8.0f;  // window pixels

    // Called by the engine once per frame, after trigger contacts and before Update.
    void Dispatch(Engine& engine);

    // Whether that pointer (-1: the mouse) is down, and whether its press became a drag.
    bool IsHeld(int pointerId) const;
    bool IsDragging(int pointerId) const;

private:
    struct Pointer {
        int id = 0;
        Vector2 pressPixels{};
        Vector2 lastPixels{};
        Vector2 lastCanvas{};
        Ref<GameObject> target;  // none: nothing was under the press, or it has gone
        Ref<Button> button;      // the target's button, when the press began on one
        bool onButton = false;
        bool dragging = false;
    };
    struct ButtonHit {
        Button* button;
        UIRect* rect;
    };
    struct AreaHit {
        DragArea* area;
        UIRect* rect;  // null: the whole canvas
    };
    using Notification = void (Component::*)(const PointerEventData&);

    void CollectTargets(Engine& engine);
    Button* ButtonAt(Vector2 canvas) const;
    DragArea* DragAreaAt(Vector2 canvas) const;
    std::size_t IndexOf(int pointerId) const;  // pointers_.size() when not held
    void Press(const PointerSample& s);
    void MoveTo(Pointer& p, const PointerSample& s);
    void Release(const PointerSample& s);
    void RefreshButtonLooks();
    static void Send(Ref<GameObject>& target, Notification notification, const PointerEventData& data);

    std::vector<Pointer> pointers_;
    // This frame's candidates, in creation order; rebuilt every frame.
    std::vector<ButtonHit> buttons_;
    std::vector<AreaHit> areas_;
    bool mouseKnown_ = false;
    Vector2 mouseCanvas_{};
    Ref<Button> hovered_;
    std::vector<Ref<Button>> pressed_;  // buttons whose pressed look this dispatch set
};
