#pragma once
// The browser build's command line: the page's query string (?seed=3&autoplay=1&trace=1).
// Every parameter that is wrong is one warning naming it, and is left at its default; the
// rest still apply.
#include <string>
#include <string_view>
#include <vector>

#include "app/RunOptions.h"

struct WebOptions {
    RunOptions run;
    bool trace = false;       // trace=1: the JSON-lines trace on the console
    bool fixedStep = false;   // fixed=1: every frame is 1/fps, as headless
    bool fast = false;        // fast=1: as many fixed frames per animation frame as fit (implies fixed)
    bool stats = false;       // stats=1: frame times (GPU work finished) on the console at the end
};

// `query` with or without its leading '?'; `warnings` gets one line per bad parameter.
WebOptions ParseWebQuery(std::string_view query, std::vector<std::string>& warnings);
