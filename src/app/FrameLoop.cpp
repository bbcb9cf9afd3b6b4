/*
 * Lets the devices' answer decide how far a frame gets: Quit and Skip return at once, Hold
 * presents without moving the engine, and Advance goes on to script, built-in player, engine and
 * picture.
 */
#include "app/FrameLoop.h"

#include "app/AutoPlayer.h"
#include "devices/headless/ScriptedInput.h"
#include "platform/Engine.h"

FrameDevices::Poll FrameLoop::RunFrame(double step) {
    if (!held_) engine_.input().BeginFrame();
    const FrameDevices::Poll poll = devices_.PollInput(engine_);
    switch (poll) {
        case FrameDevices::Poll::Quit:
        case FrameDevices::Poll::Skip: return poll;
        case FrameDevices::Poll::Hold:
            held_ = true;
            devices_.Present(engine_, step, false);
            return poll;
        case FrameDevices::Poll::Advance: break;
    }
    held_ = false;
    // The script is given the time this frame ends at: 2.0 s with a step of 0.5 gives 2.5.
    if (script_) script_->Feed(engine_, engine_.time().realtimePrecise() + step);
    if (autoplayer_) autoplayer_->BeforeFrame(engine_);
    engine_.Frame(step);
    devices_.Present(engine_, step, true);
    return poll;
}
