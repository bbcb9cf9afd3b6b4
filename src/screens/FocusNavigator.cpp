/*
 * Turns keys and pad buttons into focus moves, presses, backing out and pausing, and keeps a ring
 * drawn round the focused button. The focus itself lives in Panel::Focus, shared with the panels,
 * so it is looked up afresh each time. Update first passes over frames that belong to an ad or
 * bring no key, then repairs a lost focus, then acts on the first key group that matches. Buttons
 * count only if their nearest panel is the topmost one, or if they have no panel while none is
 * open.
 */
#include "screens/FocusNavigator.h"

#include <algorithm>
#include <cmath>

#include "platform/AdClient.h"
#include "platform/AppControl.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/InputState.h"
#include "platform/UIRect.h"
#include "screens/Panel.h"

namespace {
bool AnyDown(const InputState& input, std::initializer_list<int> keys) {
    for (int k : keys)
        if (input.GetKeyDown(k)) return true;
    return false;
}

// The panel a button belongs to: the nearest one among its parents, or none.
const Panel* OwningPanel(const GameObject& object) {
    // The walk starts at the object itself, so a button sitting on the panel's own object belongs
    // to it. With nested panels the inner one wins.
    for (const Transform* t = &object.transform(); t != nullptr; t = t->parent())
        if (const Panel* p = t->gameObject().GetComponent<Panel>()) return p;
    return nullptr;
}
}  // namespace

void FocusNavigator::Start() {
    Ref<Button>& focus = Panel::Focus(engine());
    // If a panel is already open, the focus is left as it stands.
    if (Panel::Top(engine()) == nullptr) focus = firstFocus;
    PlaceRing();
}

std::vector<Button*> FocusNavigator::Candidates() const {
    Panel* top = Panel::Top(engine());
    std::vector<Button*> out;
    for (Button* b : engine().FindObjectsOfType<Button>()) {
        if (!b->interactable || b->gameObject().GetComponent<UIRect>() == nullptr) continue;
        // When no panel is open top is null, and this keeps just the buttons that are outside
        // every panel.
        if (OwningPanel(b->gameObject()) != top) continue;
        out.push_back(b);
    }
    // Rows from the top, then left to right; buttons less than a few units apart in height
    // share a row.
    std::stable_sort(out.begin(), out.end(), [](const Button* a, const Button* b) {
        const Vector2 pa = a->gameObject().GetComponent<UIRect>()->Center();
        const Vector2 pb = b->gameObject().GetComponent<UIRect>()->Center();
        // Greater y is higher up. Centres at 100 and 95 differ by 5, so x decides; at 100 and 90
        // they are separate rows and 100 comes first.
        if (std::fabs(pa.y - pb.y) > 8.0f) return pa.y > pb.y;
        return pa.x < pb.x;
    });
    return out;
}

bool FocusNavigator::IsCandidate(const Button* b) const {
    // The stored focus can refer to a button that has since been hidden or disabled, so its active
    // state is checked as well.
    if (b == nullptr || !b->isActiveAndEnabled() || !b->interactable || b->gameObject().GetComponent<UIRect>() == nullptr)
        return false;
    return OwningPanel(b->gameObject()) == Panel::Top(engine());
}

Button* FocusNavigator::Focused() const {
    Button* focus = Panel::Focus(engine()).Get();
    // A focus left on a button outside the topmost panel counts as none, which keeps a key from
    // pressing something behind that panel.
    return IsCandidate(focus) ? focus : nullptr;
}

void FocusNavigator::Move(int by) {
    const std::vector<Button*> candidates = Candidates();
    if (candidates.empty()) return;
    Ref<Button>& focus = Panel::Focus(engine());
    const auto at = std::find(candidates.begin(), candidates.end(), focus.Get());
    const int n = static_cast<int>(candidates.size());
    // With no current place in the list, forward starts at the first button and backward at the
    // last. Otherwise the step wraps round. C++ keeps the sign in %, hence the added n: from index
    // 0 of 3, a step of -1 gives (-1 + 3) % 3 = 2.
    int next = 0;
    if (at == candidates.end())
        next = by > 0 ? 0 : n - 1;
    else
        next = ((static_cast<int>(at - candidates.begin()) + by) % n + n) % n;
    focus = Ref<Button>(candidates[static_cast<std::size_t>(next)]);
}

void FocusNavigator::Update() {
    Engine& e = engine();
    // A full-screen ad reads Enter and Esc itself; the frame after it closes still belongs
    // to it, so the key that closed it does nothing here.
    const bool adShown = e.ads().IsShowingFullScreenAd();
    const bool skip = adShown || adShownLastFrame_;
    adShownLastFrame_ = adShown;
    if (skip) {
        PlaceRing();
        return;
    }
    const InputState& in = e.input();
    // A mouse or touch press hides the ring but does not move the focus here, so the next key
    // carries on from the same button.
    for (const PointerSample& s : in.PointerSamples())
        if (s.kind == PointerSample::Kind::Down) ringShown_ = false;
    // Most frames bring no key at all: nothing to do but keep the ring on its button.
    if (in.KeysDown().empty()) {
        PlaceRing();
        return;
    }

    Panel* top = Panel::Top(e);
    const bool typing = top && top->textEntry;
    // The focus left behind by a button that went away goes to the panel's first button.
    if (Focused() == nullptr) {
        Ref<Button>& focus = Panel::Focus(e);
        focus = top ? top->firstFocus : firstFocus;
        // If the panel's own choice cannot take the focus, the first button in reading order does.
        // A panel without usable buttons gets an empty focus.
        if (Focused() == nullptr && top) {
            const std::vector<Button*> candidates = Candidates();
            focus = candidates.empty() ? Ref<Button>() : Ref<Button>(candidates.front());
        }
    }

    if (AnyDown(in, {KeyCode::Escape, KeyCode::PadB})) {
        // Backing out with the pad shows the ring; Esc leaves it as it was.
        ringShown_ = ringShown_ || in.GetKeyDown(KeyCode::PadB);
        // The order matters: a panel that closes on back takes the key first, then the scene's
        // pause panel. Quitting is reached only with no panel open and no pause panel set.
        if (top && top->closesOnBack) {
            top->Back();
        } else if (Panel* pause = pausePanel.Get()) {
            if (!pause->IsOpen()) pause->Open();
        } else if (top == nullptr && quitOnBack) {
            e.State<AppControl>().quit = true;
        }
    } else if (AnyDown(in, {KeyCode::P, KeyCode::PadStart, KeyCode::FocusLost}) && !typing) {
        // P and Start toggle the pause panel, but close it only when it is on top; losing the
        // window's focus can only open it. None of this happens during text entry, where P is a
        // letter.
        if (Panel* pause = pausePanel.Get()) {
            if (!pause->IsOpen())
                pause->Open();
            else if (top == pause && !in.GetKeyDown(KeyCode::FocusLost))
                pause->Close();
        }
    } else if (AnyDown(in, {KeyCode::Tab, KeyCode::Down, KeyCode::Right, KeyCode::PadDown, KeyCode::PadRight})) {
        ringShown_ = true;
        Move(1);
    } else if (AnyDown(in, {KeyCode::BackTab, KeyCode::Up, KeyCode::Left, KeyCode::PadUp, KeyCode::PadLeft})) {
        ringShown_ = true;
        Move(-1);
    } else if (typing && in.GetKeyDown(KeyCode::Enter)) {
        // During text entry Enter submits rather than pressing the focused button, and Space
        // presses nothing. The pad's A still presses.
        top->onSubmit.Raise();
    } else if (in.GetKeyDown(KeyCode::PadA) || (!typing && AnyDown(in, {KeyCode::Enter, KeyCode::Space}))) {
        ringShown_ = true;
        // The focus was repaired above, so a first Enter after using the mouse both shows the ring
        // and presses the button.
        if (Button* button = Focused()) button->Click();
    }
    // Placed again after the action, since a click or a closed panel may have changed which button
    // has the focus.
    PlaceRing();
}

void FocusNavigator::PlaceRing() {
    Image* image = ring.Get();
    if (image == nullptr) return;
    const Button* focused = ringShown_ ? Focused() : nullptr;
    const bool show = focused && !engine().ads().IsShowingFullScreenAd();
    image->enabled = show;
    if (!show) return;
    // Not null here: Focused returns only buttons that have a UIRect.
    const UIRect* target = focused->gameObject().GetComponent<UIRect>();
    UIRect* rect = image->gameObject().GetComponent<UIRect>();
    if (rect == nullptr) return;
    const Vector2 size = target->ScaledSize();
    // The margin goes on both sides: a 100 by 40 button gets a 120 by 60 ring.
    rect->size = Vector2(size.x + 2.0f * kRingMargin, size.y + 2.0f * kRingMargin);
    // Under its button and over whatever the button stands on.
    rect->order = target->order - 1;
    const Vector2 c = target->Center();
    image->transform().SetPosition(Vector3(c.x, c.y, 0.0f));
    // The margin is added to the radius too, so the ring's corners run parallel to the button's:
    // 12 becomes 22.
    if (const Image* face = focused->gameObject().GetComponent<Image>()) image->cornerRadius = face->cornerRadius + kRingMargin;
}
