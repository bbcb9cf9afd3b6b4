#pragma once
// Everything about sound in one include: clips, sources, the device interface and silence.
#include "platform/AudioClip.h"
#include "platform/AudioDevice.h"
#include "platform/AudioSource.h"
#include "platform/SilentAudio.h"
