/*
 * Plays a list of timed commands into the engine's input, one Feed per frame. Two cursors walk the
 * same list: next_ runs the instant commands, while nextPointer_ picks out drags and taps, which
 * stay pressed across frames and so go one at a time. Both stop at the first command that is not
 * yet due, so the list has to be in time order. Pointer positions pass through Sample, which turns
 * script pixels into window and canvas coordinates.
 */
#include "devices/headless/ScriptedInput.h"

#include <optional>
#include <string>
#include <string_view>

#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/InputState.h"
#include "platform/Log.h"
#include "platform/UIRect.h"

namespace {

// Accumulated frame times are a hair off the script's decimals; a key at 6.0 belongs to the
// frame whose time is 6.0 give or take rounding.

bool IsPointer(const InputCommand& c) {
    // These two span at least two Feed calls, a press and a later release, so Run leaves them to
    // StepPointer.
    return c.kind == InputCommand::Kind::Drag || c.kind == InputCommand::Kind::Tap;
}

std::optional<int> KeyCodeFor(std::string_view name) {
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // A single letter or digit is its own key code, in lower case: "W" and "w" both give 119.
    // Longer names go through the table below.
    if (lower.size() == 1 && ((lower[0] >= 'a' && lower[0] <= 'z') || (lower[0] >= '0' && lower[0] <= '9')))
        return static_cast<int>(lower[0]);
    struct Named {
        std::string_view name;
        int code;
    };
    static constexpr Named kNamed[] = {
        {"up", KeyCode::Up},         {"down", KeyCode::Down},       {"left", KeyCode::Left},
        {"right", KeyCode::Right},   {"enter", KeyCode::Enter},     {"escape", KeyCode::Escape},
        {"space", KeyCode::Space},   {"f11", KeyCode::F11},         {"f12", KeyCode::F12},
        {"kp1", KeyCode::Keypad1},   {"kp3", KeyCode::Keypad3},     {"kp7", KeyCode::Keypad7},
        {"kp9", KeyCode::Keypad9},   {"tab", KeyCode::Tab},         {"backtab", KeyCode::BackTab},
        {"backspace", KeyCode::Backspace}, {"minus", KeyCode::Minus}, {"equals", KeyCode::Equals},
        {"leftbracket", KeyCode::LeftBracket}, {"rightbracket", KeyCode::RightBracket},
    };
    // Compared with the lowered copy, so the table's names must be all lower case to be found.
    for (const Named& k : kNamed)
        if (k.name == lower) return k.code;
    return std::nullopt;
}

std::optional<int> PadCodeFor(std::string_view name) {
    struct Named {
        std::string_view name;
        int code;
    };
    static constexpr Named kNamed[] = {
        {"a", KeyCode::PadA},         {"b", KeyCode::PadB},       {"x", KeyCode::PadX},
        {"y", KeyCode::PadY},         {"start", KeyCode::PadStart}, {"back", KeyCode::PadBack},
        {"up", KeyCode::PadUp},       {"down", KeyCode::PadDown}, {"left", KeyCode::PadLeft},
        {"right", KeyCode::PadRight},
    };
    // Unlike key names, these are matched exactly as written, capitals included.
    for (const Named& k : kNamed)
        if (k.name == name) return k.code;
    return std::nullopt;
}

// The code points of UTF-8 text; a broken sequence is skipped a byte at a time.
std::vector<int> CodePoints(std::string_view text) {
    std::vector<int> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length; 0 marks a byte that cannot start one, such as a
        // stray continuation byte.
        int length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        // The length check keeps a sequence cut off by the end of the text from being read past
        // it.
        if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) {
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload bits. For C3 A9 the length is 2, so C3 & 1F is 3,
        // and shifting in the low six bits of A9 gives E9.
        int code = length == 1 ? b : b & (0x7F >> length);
        bool ok = true;
        for (int k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            ok = ok && (c >> 6) == 0x2;
            code = (code << 6) | (c & 0x3F);
        }
        if (ok) out.push_back(code);
        // After a broken sequence only one byte is passed, so a good character starting inside it
        // is still found.
        i += ok ? static_cast<std::size_t>(length) : 1;
    }
    return out;
}

}  // namespace

ScriptedInput::ScriptedInput(std::vector<InputCommand> commands, Vector2 windowPixels)
    : commands_(std::move(commands)), window_(windowPixels) {
    // Written as a negated comparison so that NaN is refused too. Sample divides by both sides, so
    // neither may be zero.
    if (!(window_.x > 0.0f) || !(window_.y > 0.0f)) {
        Log::Warning("Scripted input: window size " + std::to_string(window_.x) + " x " +
                     std::to_string(window_.y) + " is not usable; using 720 x 1280");
        window_ = Vector2{UIRect::kWidth, UIRect::kHeight};
    }
}

void ScriptedInput::Feed(Engine& engine, double now) {
    const double due = now + kTimeEpsilon;
    // A held pointer moves or lets go before this frame's other commands run. StepPointer may be
    // called only while pointerBusy_ is set, as it reads pointerCommand_.
    const bool released = pointerBusy_ && StepPointer(engine, now);

    // Pointer commands are stepped over here without being lost, since nextPointer_ finds them on
    // its own.
    for (; next_ < commands_.size() && commands_[next_].time <= due; ++next_)
        if (!IsPointer(commands_[next_])) Run(engine, commands_[next_]);

    // Never a press in the frame of a release: the game would see both flags at once.
    if (pointerBusy_ || released) return;
    nextPointer_ = NextPointerCommand(nextPointer_);
    if (nextPointer_ >= commands_.size() || commands_[nextPointer_].time > due) return;
    // The index is kept for StepPointer, and nextPointer_ moves past it so that the same command
    // is not pressed twice.
    pointerCommand_ = nextPointer_++;
    pointerBusy_ = true;
    // Timed from the actual press, not the scripted time, so a drag that had to wait for an
    // earlier one still takes its full duration.
    pointerStart_ = now;
    engine.input().MouseButton(true);
    Sample(engine, PointerSample::Kind::Down, commands_[pointerCommand_].from);
}

bool ScriptedInput::Finished() const {
    // next_ reaching the end is not enough: with two taps due at once it passes both in one Feed,
    // while the second still waits for the first to be released.
    return next_ >= commands_.size() && !pointerBusy_ && NextPointerCommand(nextPointer_) >= commands_.size();
}

void ScriptedInput::Run(Engine& engine, const InputCommand& command) {
    switch (command.kind) {
        case InputCommand::Kind::Key:
            if (std::optional<int> code = KeyCodeFor(command.key)) {
                engine.input().PressKey(*code);
            } else {
                Log::Warning("input script line " + std::to_string(command.line) + ": unknown key '" +
                             command.key + "'");
            }
            break;
        case InputCommand::Kind::Click: {
            // Calls the first button with that object name directly, without any pointer samples.
            // Returning at once also skips the warning below.
            for (Button* button : engine.FindObjectsOfType<Button>())
                if (button->gameObject().name() == command.target) {
                    button->Click();
                    return;
                }
            Log::Warning("input script line " + std::to_string(command.line) + ": no button named '" +
                         command.target + "'");
            break;
        }
        case InputCommand::Kind::Quit:
            quit_ = true;
            break;
        case InputCommand::Kind::Pad:
            if (std::optional<int> code = PadCodeFor(command.key)) engine.input().PressKey(*code);
            break;
        case InputCommand::Kind::Stick:
            // stick_ keeps its state between commands, and a key is pressed only when the move
            // yields one.
            if (std::optional<int> flick = stick_.Move(command.from)) engine.input().PressKey(*flick);
            break;
        case InputCommand::Kind::Type:
            // The whole text is typed within one Feed, a key press for each code point, offset by
            // kTyped.
            for (int code : CodePoints(command.target)) engine.input().PressKey(KeyCode::kTyped + code);
            break;
        case InputCommand::Kind::FocusLost:
            engine.input().PressKey(KeyCode::FocusLost);
            break;
        case InputCommand::Kind::Drag:
        case InputCommand::Kind::Tap:
            break;  // the pointer's own cursor runs these
    }
}

bool ScriptedInput::StepPointer(Engine& engine, double now) {
    const InputCommand& c = commands_[pointerCommand_];
    constexpr auto move = PointerSample::Kind::Move;
    constexpr auto up = PointerSample::Kind::Up;
    if (c.kind == InputCommand::Kind::Tap) {
        Sample(engine, up, c.from);
    } else {
        // The share of the drag done so far: 0.25 s into a 0.5 s drag gives 0.5, the midpoint. A
        // duration of zero or less counts as complete, so it ends on the Feed after the press.
        const double t = c.duration > 0.0 ? (now - pointerStart_) / c.duration : 1.0;
        if (t < 1.0 - kTimeEpsilon) {
            const float f = static_cast<float>(t);
            Sample(engine, move, c.from + (c.to - c.from) * f);
            return false;
        }
        // Frames rarely land exactly on the end time, so the pointer is first moved to the exact
        // target and then lifted there.
        Sample(engine, move, c.to);
        Sample(engine, up, c.to);
    }
    engine.input().MouseButton(false);
    pointerBusy_ = false;
    // Tells Feed that the button went up in this frame, which holds back the next press until a
    // later one.
    return true;
}

std::size_t ScriptedInput::NextPointerCommand(std::size_t from) const {
    while (from < commands_.size() && !IsPointer(commands_[from])) ++from;
    // Gives the list's size when no pointer command is left. It moves no cursor, so Finished can
    // use it to look ahead.
    return from;
}

void ScriptedInput::Sample(Engine& engine, PointerSample::Kind kind, Vector2 scriptPixels) const {
    PointerSample s;
    s.kind = kind;
    s.pointerId = -1;
    // The vertical axis is flipped: y 100 in a window 800 high becomes 700.
    s.pixels = Vector2{scriptPixels.x, window_.y - scriptPixels.y};
    // Each axis is scaled by itself, so a window of another shape than the canvas still maps edge
    // to edge.
    s.canvas = Vector2{s.pixels.x * UIRect::kWidth / window_.x, s.pixels.y * UIRect::kHeight / window_.y};
    engine.input().AddPointerSample(s);
}
