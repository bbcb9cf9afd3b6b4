#pragma once
// What a failed-to-load notification carries: the network's reason, for the log.
#include <string>

struct AdErrorEventArgs {
    std::string Message;
};
