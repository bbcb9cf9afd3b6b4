/*
 * Holds the virtual destructor, so a concrete device can be deleted through this interface.
 */
#include "platform/AudioDevice.h"

AudioDevice::~AudioDevice() = default;
