// Shunt in the browser: the page's query string as the command line, then the game on the
// page's animation frames.
#include <emscripten/emscripten.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/WebApp.h"
#include "app/WebQuery.h"
#include "platform/Engine.h"
#include "scenes/GameScenes.h"
#include "scenes/MainMenuScene.h"

EM_JS(char*, shunt_page_query, (), {
    const q = window.location.search || "";
    const bytes = lengthBytesUTF8(q) + 1;
    const at = _malloc(bytes);
    stringToUTF8(q, at, bytes);
    return at;
});

int main() {
    char* raw = shunt_page_query();
    const std::string query = raw ? raw : "";
    std::free(raw);
    std::vector<std::string> warnings;
    const WebOptions options = ParseWebQuery(query, warnings);
    for (const std::string& w : warnings) std::cerr << w << "\n";
    AppHooks hooks;
    hooks.setupScenes = [](Engine& engine, const RunOptions& o) {
        RegisterGameScenes(engine);
        return o.scene.empty() ? std::string(MainMenuScene::kPath) : o.scene;
    };
    StartWeb(options, hooks);
    return 0;
}
