/*
 * Forwards preloading to the engine's audio device; each call overwrites the previous answer.
 */
#include "platform/AudioClip.h"

#include "platform/AudioDevice.h"
#include "platform/Engine.h"

bool AudioClip::LoadAudioData(Engine& engine) {
    loaded = engine.audio().Preload(*this);
    return loaded;
}
