#pragma once
// shunt-server's command line.
#include <string>
#include <variant>

#include "server/LeaderboardServer.h"
#include "server/Verifier.h"

struct ServerOptions {
    ServerConfig http;
    std::string db;  // sqlite:PATH or postgresql://...
    int workers = 0;
    VerifyLimits limits;
    bool quiet = false;  // no access log
    double pollSeconds = 0.25;
};

struct ServerOptionsExit {
    int code = 0;
    std::string output;  // --help, or the error line
};

std::variant<ServerOptions, ServerOptionsExit> ParseServerOptions(int argc, const char* const* argv);
