#pragma once
// Raised with the direction of a recognised swipe; subscribers are called in binding order.
#include "input/SwipeDirection.h"
#include "platform/Event.h"

class SwipeEvent : public Event<SwipeDirection> {};
