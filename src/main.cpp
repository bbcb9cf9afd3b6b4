// Shunt: command line, device choice and the frame loop.
#include <iostream>
#include <variant>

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
    return RunWindowed(options, hooks, std::cout, std::cerr);
}
