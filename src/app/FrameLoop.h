#pragma once
// One frame, the same in every frame loop: poll the devices, feed the input script and the
// built-in player, run the engine's frame (which draws through the engine's drawer), present.
// Only the clock and the devices differ between the headless and the windowed loop.
class AutoPlayer;
class Engine;
class ScriptedInput;

class FrameDevices {
public:
    enum class Poll {
        Advance,  // run the engine's frame
        Hold,     // paused: show the last state, the engine does not move
        Skip,     // nothing to show (a minimised window): no frame at all
        Quit,
    };
    virtual ~FrameDevices() = default;
    // Moves what arrived since the last frame into the engine's input.
    virtual Poll PollInput(Engine& engine) = 0;
    // After the engine's frame (or instead of it, when held): the picture and the sound.
    virtual void Present(Engine& engine, double step, bool advanced) = 0;
};

class FrameLoop {
public:
    FrameLoop(Engine& engine, FrameDevices& devices, ScriptedInput* script, AutoPlayer* autoplayer)
        : engine_(engine), devices_(devices), script_(script), autoplayer_(autoplayer) {}

    // One frame of `step` seconds; returns what the devices asked for.
    FrameDevices::Poll RunFrame(double step);

private:
    Engine& engine_;
    FrameDevices& devices_;
    ScriptedInput* script_;
    AutoPlayer* autoplayer_;
    // Input that came in just before a pause waits for the first frame after it.
    bool held_ = false;
};
