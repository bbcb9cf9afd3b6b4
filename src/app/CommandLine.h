#pragma once
// Parses the command line into RunOptions.
#include <string>
#include <variant>

#include "app/RunOptions.h"

struct CommandLineExit {
    int code = 0;        // 0 after --help or --version
    std::string output;  // what to print (help text, version, or a one-line error)
};

std::variant<RunOptions, CommandLineExit> ParseCommandLine(int argc, const char* const* argv);
