#pragma once
// One frame with keys pressed, and typed text, for the screen tests.
#include <initializer_list>
#include <string_view>

#include "platform/Engine.h"
#include "platform/InputState.h"

inline void PressKeys(Engine& engine, std::initializer_list<int> keys, double step = 1.0 / 60.0) {
    engine.input().BeginFrame();
    for (int k : keys) engine.input().PressKey(k);
    engine.Frame(step);
}

// ASCII only: one typed code per character, all in one frame.
inline void TypeText(Engine& engine, std::string_view text, double step = 1.0 / 60.0) {
    engine.input().BeginFrame();
    for (char c : text) engine.input().PressKey(KeyCode::kTyped + static_cast<unsigned char>(c));
    engine.Frame(step);
}
