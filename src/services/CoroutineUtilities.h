#pragma once
// Waits that count real time: they keep running while the game is paused through the time
// scale (the continue offer stops game time while its video plays).
#include "platform/Routine.h"

class Time;

class CoroutineUtilities {
public:
    // Ends in the first frame at which `delay` seconds of real time on `clock` (the engine's)
    // have passed since it began; a delay of 0 or less ends at once, without waiting a frame.
    static Routine WaitForRealTime(const Time& clock, float delay);
};
