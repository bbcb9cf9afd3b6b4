/*
 * Marks the resume offer as chosen in state shared through the engine.
 */
#include "screens/ResumeButton.h"

#include "platform/Engine.h"

ResumeButton::Offer& ResumeButton::State(Engine& engine) { return engine.State<Offer>(); }

void ResumeButton::Choose() { State(engine()).chosen = true; }
