#pragma once
// The camera's vertical slide between the board and off-screen, which both the menu and the
// play scene use to come in and to leave: one frame of it at a time, from a routine that
// waits for the end of each frame.
class Engine;

enum class SlideStep { Moving, Arrived, NoCamera };

// Moves the main camera toward height `toY`, up when `up`, else down, at the slide speed.
// Once it is there or past, it is put exactly at `toY` and the answer is Arrived.
SlideStep SlideCamera(Engine& engine, float toY, bool up);
