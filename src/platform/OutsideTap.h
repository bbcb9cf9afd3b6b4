#pragma once
// Where values from outside the engine pass on their way in: a recorder notes each one, a
// replay hands back the recorded one instead. Without a tap the values pass unchanged.
#include <cstddef>
#include <string_view>

class OutsideTap {
public:
    virtual ~OutsideTap() = default;
    // A button clicked between frames (by the input script or the built-in player).
    virtual void ClickedBetweenFrames(std::string_view /*button*/) {}
    // A games-service completion about to be delivered with `success`; returns what to deliver.
    virtual bool GamesAnswer(bool success) { return success; }
    // A games service that waits on the network has `ready` answers in after this frame;
    // returns how many of them (the oldest first) to take in.
    virtual std::size_t GamesReady(std::size_t ready) { return ready; }
    // `due` ad notifications are due after this frame; returns how many to deliver.
    virtual std::size_t AdsDue(std::size_t due) { return due; }
};
