#pragma once
// Plays an input script (--input) into the engine's input state, frame by frame.
//
// Call Feed before each frame, after input().BeginFrame(), with `now` = the seconds since the
// program started that the coming frame stands for (the engine's real time plus this frame's
// step). Commands whose time has come run in script order. Script points are window pixels,
// y down; the engine gets them y up, and in canvas units the headless window is the
// 720 × 1280 canvas (scaled when the window has another size).
//
// Drags and taps are one mouse pointer: a drag presses at `from`, moves once per frame along
// the straight line (linear in time), and at its end moves to `to` and releases; a tap
// presses and releases one frame later. One runs at a time: a pointer command whose time
// comes while another runs starts the frame after that one released.
#include <cstddef>
#include <vector>

#include "platform/InputScript.h"
#include "platform/InputState.h"
#include "platform/StickFlick.h"
#include "platform/Types.h"

class Engine;

class ScriptedInput {
public:
    explicit ScriptedInput(std::vector<InputCommand> commands, Vector2 windowPixels = {720, 1280});

    void Feed(Engine& engine, double now);

    bool QuitRequested() const { return quit_; }
    // Every command has run and the last pointer command has released.
    bool Finished() const;

private:
    void Run(Engine& engine, const InputCommand& command);
    // Moves the running drag or tap on; true when it released this frame.
    bool StepPointer(Engine& engine, double now);
    std::size_t NextPointerCommand(std::size_t from) const;
    void Sample(Engine& engine, PointerSample::Kind kind, Vector2 scriptPixels) const;

    std::vector<InputCommand> commands_;
    Vector2 window_;
    std::size_t next_ = 0;         // next key, click or quit (pointer commands skipped)
    std::size_t nextPointer_ = 0;  // next drag or tap (other commands skipped)
    bool quit_ = false;
    bool pointerBusy_ = false;
    std::size_t pointerCommand_ = 0;
    double pointerStart_ = 0.0;
    StickFlick stick_;  // where `pad stick` left the stick
};
