// Shunt: command line, device choice and the frame loop.
#include <iostream>
#include <variant>

#include "alloc/AllocCounter.h"
#include "app/CommandLine.h"
#include "app/HeadlessApp.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "scenes/demo/DemoScene.h"

int main(int argc, char** argv) {
    auto parsed = ParseCommandLine(argc, argv);
    if (auto* exit = std::get_if<CommandLineExit>(&parsed)) {
        (exit->code == 0 ? std::cout : std::cerr) << exit->output;
        return exit->code;
    }
    RunOptions options = std::get<RunOptions>(parsed);
    if (!options.headless) {
        std::cerr << "shunt: this build has no desktop window yet; running headless.\n";
        options.headless = true;
    }
    AppHooks hooks;
    hooks.setupScenes = [](Engine& engine, const RunOptions& o) {
        DemoScene::Register(engine);
        return o.scene.empty() ? std::string(DemoScene::kPath) : o.scene;
    };
    hooks.allocations = [] { return AllocCounter::Allocations(); };
    return RunHeadless(options, hooks, std::cout, std::cerr);
}
