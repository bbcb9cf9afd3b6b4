#pragma once
// What a failed-to-load notification carries: the network's reason, for the log.
#include <string>

#include "platform/EventArgs.h"

class AdErrorEventArgs : public EventArgs {
public:
    AdErrorEventArgs() = default;
    explicit AdErrorEventArgs(std::string message) : Message(std::move(message)) {}
    std::string Message;
};
