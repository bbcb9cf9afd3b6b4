/*
 * Keeps one stack of open panels per engine, along with the button that has the keyboard focus.
 * Open pushes an entry that remembers the focus of that moment, and Close takes the entry out and
 * may hand that focus back. Both first or last drop entries whose panel has been hidden or
 * destroyed, then work out anew whether the board is held.
 */
#include "screens/Panel.h"

#include <algorithm>

#include "input/SwipeControl.h"
#include "platform/Button.h"
#include "platform/Engine.h"

Panel::Stack& Panel::StackOf(Engine& engine) { return engine.State<Stack>(); }

void Panel::Prune(Engine& engine) {
    // A panel hidden by other means (or gone with its scene) has left the stack.
    std::erase_if(StackOf(engine).entries, [](const Entry& e) {
        const Panel* p = e.panel.Get();
        return p == nullptr || !p->gameObject().activeSelf();
    });
}

void Panel::UpdateHold(Engine& engine) {
    bool held = false;
    for (const Entry& e : StackOf(engine).entries)
        if (const Panel* p = e.panel.Get()) held = held || p->holdsBoard;
    // Worked out from all entries rather than switched on and off: with two holding panels open,
    // closing one leaves the board held.
    SwipeControl::held(engine) = held;
}

void Panel::OnDestroy() {
    Stack& stack = StackOf(engine());
    std::erase_if(stack.entries, [this](const Entry& e) { return e.panel.Get() == this || e.panel == nullptr; });
    UpdateHold(engine());
}

bool Panel::IsOpen() const {
    for (const Entry& e : StackOf(engine()).entries)
        if (e.panel.Get() == this) return gameObject().activeSelf();
    return false;
}

void Panel::Open() {
    Engine& e = engine();
    Prune(e);
    // Comes after Prune, so a panel that was hidden without Close can open again, while a second
    // Open on a shown one neither stacks it twice nor raises onOpened.
    if (IsOpen()) return;
    Stack& stack = StackOf(e);
    // The old focus must be stored here, before the next line overwrites it.
    stack.entries.push_back(Entry{Ref<Panel>(this), stack.focus});
    stack.focus = firstFocus;
    gameObject().SetActive(true);
    UpdateHold(e);
    Trace(true);
    onOpened.Raise();
}

void Panel::Close() {
    Engine& e = engine();
    Stack& stack = StackOf(e);
    const auto at = std::find_if(stack.entries.begin(), stack.entries.end(),
                                 [this](const Entry& entry) { return entry.panel.Get() == this; });
    // Not on the stack: the object is hidden, but focus stays and onClosed is not raised.
    if (at == stack.entries.end()) {
        gameObject().SetActive(false);
        return;
    }
    const bool wasTop = at + 1 == stack.entries.end();
    // With A opened before B, closing A leaves the focus on B's button. This has to be read before
    // erase makes the iterator invalid.
    if (wasTop) stack.focus = at->focusBefore;
    stack.entries.erase(at);
    gameObject().SetActive(false);
    Prune(e);
    UpdateHold(e);
    Trace(false);
    onClosed.Raise();
}

void Panel::Back() {
    if (onBack.Count() > 0)
        onBack.Raise();
    else
        Close();
}

void Panel::Trace(bool open) {
    if (engine().Tracing()) engine().TraceEvent("panel", {{"name", title}, {"open", open}});
}

Panel* Panel::Top(Engine& engine) {
    Prune(engine);
    const Stack& stack = StackOf(engine);
    return stack.entries.empty() ? nullptr : stack.entries.back().panel.Get();
}

std::vector<Panel*> Panel::OpenPanels(Engine& engine) {
    Prune(engine);
    std::vector<Panel*> out;
    for (const Entry& e : StackOf(engine).entries) out.push_back(e.panel.Get());
    return out;
}

Ref<Button>& Panel::Focus(Engine& engine) { return StackOf(engine).focus; }
