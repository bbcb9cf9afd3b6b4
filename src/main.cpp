// Shunt: command line, device choice and the frame loop.
#include <cstdlib>
#include <iostream>
#include <variant>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "alloc/AllocCounter.h"
#include "app/CommandLine.h"
#include "app/HeadlessApp.h"
#include "app/SdlApp.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "scenes/GameScenes.h"
#include "scenes/MainMenuScene.h"

int main(int argc, char** argv) {
    auto parsed = ParseCommandLine(argc, argv);
    if (auto* exit = std::get_if<CommandLineExit>(&parsed)) {
        (exit->code == 0 ? std::cout : std::cerr) << exit->output;
        return exit->code;
    }
    const RunOptions options = std::get<RunOptions>(parsed);
    AppHooks hooks;
    hooks.setupScenes = [](Engine& engine, const RunOptions& o) {
        RegisterGameScenes(engine);
        return o.scene.empty() ? std::string(MainMenuScene::kPath) : o.scene;
    };
    hooks.allocations = [] { return AllocCounter::Allocations(); };
    if (options.headless) return RunHeadless(options, hooks, std::cout, std::cerr);
#if defined(__GLIBC__)
    // The software GL driver frees and takes large blocks all game long. glibc raises its
    // mmap threshold past every large block freed, after which such blocks come from the heap
    // and leave it fragmented: peak memory crept up by 2 MB over a game. A fixed threshold
    // (glibc's own starting one) hands them back to the system when freed. Fixing it also
    // fixes the trim threshold, at 128 KB, which gave the heap back and took it again every
    // frame: 4 MB keeps that off the frame. Values set in the environment win.
    if (!std::getenv("MALLOC_MMAP_THRESHOLD_")) mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    if (!std::getenv("MALLOC_TRIM_THRESHOLD_")) mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
#endif
    return RunWindowed(options, hooks, std::cout, std::cerr);
}
