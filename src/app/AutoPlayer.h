#pragma once
// The built-in player of --autoplay. Call BeforeFrame after the frame's input polling has
// begun and before the frame runs: on the menu it clicks the start button; in play, each
// time the board controller's gate opens, it presses the key of one direction (one that
// moves; one that completes a line if there is one; else a random one). It draws from a
// generator of its own, so the game's own draws are the same as without it.
#include <cstdint>

#include "board/Board.h"
#include "input/SwipeDirection.h"
#include "platform/Handle.h"
#include "platform/Random.h"

class ContinueMenu;
class Engine;
class StartGameButton;

class AutoPlayer {
public:
    explicit AutoPlayer(std::uint32_t seed);

    void BeforeFrame(Engine& engine);

    // The direction to swipe on that board; NONE when nothing moves.
    SwipeDirection Choose(const Board& board);

private:
    Random random_;
    bool pressed_ = false;  // pressed during this opening of the gate
    Ref<StartGameButton> menuButton_;  // the menu visit under way
    double menuSeen_ = 0.0;

    // The continue offer and full-screen ads; true while they keep the player from the board.
    bool HandleOffersAndAds(Engine& engine);
    Ref<ContinueMenu> offer_;  // the offer under way
    double offerSeen_ = 0.0;
    double resumeSeen_ = -1.0;
};
