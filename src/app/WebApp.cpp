#include "app/WebApp.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/AutoPlayer.h"
#include "app/FrameLoop.h"
#include "app/ReplayRecorder.h"
#include "app/RunSetup.h"
#include "app/TappedAppServices.h"
#include "devices/gl/GlRenderer.h"
#include "devices/gl/StbTextRasterizer.h"
#include "devices/local/HouseAds.h"
#include "devices/local/LocalGamesService.h"
#include "devices/online/OnlineGamesService.h"
#include "devices/web/WebAppServices.h"
#include "devices/web/WebAudio.h"
#include "devices/web/WebCanvas.h"
#include "devices/web/WebInput.h"
#include "devices/web/WebStorage.h"
#include "platform/AppControl.h"
#include "platform/Engine.h"
#include "platform/FrameStats.h"
#include "platform/Log.h"
#include "platform/Replay.h"
#include "platform/SettingsStore.h"
#include "platform/Trace.h"

EM_JS(void, shunt_page_ready, (const char* renderer), {
    const ms = performance.now();
    window.shuntReady = {firstFrameMs: ms, renderer: UTF8ToString(renderer)};
    console.log('shunt: first frame ' + ms.toFixed(0) + ' ms after the page began loading (' + UTF8ToString(renderer) + ')');
    if (Module.onShuntReady) Module.onShuntReady();
});

EM_JS(void, shunt_page_done, (double frames, double seconds), {
    window.shuntDone = {frames: frames, seconds: seconds};
    console.log('shunt: run ended after ' + frames + ' frames, ' + seconds.toFixed(3) + ' s of game time');
});

EM_JS(void, shunt_page_failed, (const char* why), {
    const text = UTF8ToString(why);
    window.shuntFailed = text;
    console.error('shunt: ' + text);
    if (Module.onShuntFailed) Module.onShuntFailed(text);
});

// The page's own origin when the page found shunt-server behind it (index.html asks
// /healthz before the game loads); empty: the local leaderboard.
EM_JS(char*, shunt_page_leaderboard, (), {
    const url = (typeof Module.shuntLeaderboard === 'string') ? Module.shuntLeaderboard : "";
    const bytes = lengthBytesUTF8(url) + 1;
    const at = _malloc(bytes);
    stringToUTF8(url, at, bytes);
    return at;
});

namespace {
// Where a run posting online records the replay its scores go with (memory only).
constexpr const char* kOnlineReplayFile = "/tmp/online-run.replay";

std::string PageLeaderboard() {
    char* raw = shunt_page_leaderboard();
    std::string url = raw ? raw : "";
    std::free(raw);
    return url;
}

// A stalled tab must not throw the game a giant step.
constexpr double kMaxStep = 0.1;
// A fast run fills this much of each animation frame with game frames.
constexpr double kFastBudgetMs = 12.0;
// The data folder goes to IndexedDB this often (milliseconds) and when the page is hidden.
constexpr double kSaveEveryMs = 1000.0;

// The page's devices as frame devices: queued browser events become the engine's input. P,
// Esc and M are the game's (its pause panel, its mute) and reach it as keys; a hidden page
// sleeps its sound and pauses a game as a window losing focus does.
class PageDevices : public FrameDevices {
public:
    PageDevices(WebInput& input, WebAudio& audio, GlRenderer& renderer) : input_(input), audio_(audio), renderer_(renderer) {}

    Poll PollInput(Engine& engine) override {
        input_.SetTextWanted(engine.State<AppControl>().wantsText);
        for (WebInput::Action a : input_.Drain(engine.input())) {
            switch (a) {
                case WebInput::Action::Hidden:
                    audio_.Suspend(true);
                    if (!scripted_) engine.input().PressKey(KeyCode::FocusLost);
                    break;
                case WebInput::Action::Shown: audio_.Suspend(false); break;
                default: break;
            }
        }
        return Poll::Advance;
    }

    void Present(Engine& engine, double step, bool advanced) override {
        if (advanced)
            audio_.Advance(step);
        else
            renderer_.Draw(engine);
        // The browser shows the canvas when the animation frame returns: no swap.
    }

    // The built-in player or a fixed run: hiding the page does not pause it.
    void SetScripted(bool scripted) { scripted_ = scripted; }

private:
    WebInput& input_;
    WebAudio& audio_;
    GlRenderer& renderer_;
    bool scripted_ = false;
};

// Everything one page holds, in the order it is torn down (never, in practice: the page goes).
struct WebGame {
    WebOptions options;
    std::unique_ptr<WebCanvas> canvas;
    std::unique_ptr<GlRenderer> renderer;
    WebInput input;
    WebAudio audio;
    WebAppServices app;
    HouseAds ads;
    Trace trace;
    std::unique_ptr<Engine> engine;
    std::optional<LocalGamesService> games;
    std::optional<OnlineGamesService> online;
    std::optional<ReplayRecorder> recorder;
    std::optional<TappedAppServices> tapped;
    std::unique_ptr<PageDevices> devices;
    std::optional<AutoPlayer> autoplayer;
    std::unique_ptr<FrameLoop> loop;
    FrameStats stats;
    double lastMs = 0.0;
    double lastSaveMs = 0.0;
    bool announced = false;
    bool ended = false;

    void Measure() {
        canvas->Measure();
        input.SetGeometry(canvas->CssWidth(), canvas->CssHeight(), canvas->Width(), canvas->Height());
        renderer->SetDrawableSize(canvas->Width(), canvas->Height());
    }

    bool Finished() const {
        const RunOptions& o = options.run;
        if (o.frames && engine->time().frameCount() >= *o.frames) return true;
        return o.seconds && engine->time().timePrecise() + kTimeEpsilon >= *o.seconds;
    }

    void End() {
        ended = true;
        trace.Close();
        if (recorder) recorder->Finish();
        WebStorage::Save();
        if (options.stats)
            std::cout << stats.JsonLine({{"canvas_w", canvas->Width()}, {"canvas_h", canvas->Height()}}) << std::endl;
        shunt_page_done(static_cast<double>(engine->time().frameCount()), engine->time().timePrecise());
        emscripten_cancel_main_loop();
    }

    void Tick() {
        if (ended) return;
        Measure();
        const double now = emscripten_get_now();
        const double step = 1.0 / static_cast<double>(options.run.fps);
        if (options.fast) {
            // Game frames back to back; only the last of each animation frame is drawn.
            const double until = now + kFastBudgetMs;
            do {
                const bool last = emscripten_get_now() + 1.0 >= until || Finished();
                engine->SetDrawer(last ? renderer.get() : nullptr);
                loop->RunFrame(step);
                if (Finished()) break;
            } while (emscripten_get_now() < until);
            engine->SetDrawer(renderer.get());
        } else {
            double frameStep = step;
            if (!options.fixedStep && engine->time().frameCount() > 0)
                frameStep = QuantizeToReplayTicks(std::clamp((now - lastMs) / 1000.0, 0.0, kMaxStep));
            const double t0 = emscripten_get_now();
            loop->RunFrame(frameStep);
            if (options.stats && engine->time().timePrecise() >= 1.0) {
                renderer->Finish();  // what the GPU drew counts, as in the desktop's --stats
                stats.Add((emscripten_get_now() - t0) * 1000.0, 0);
            }
        }
        lastMs = now;
        trace.Flush();
        if (!announced) {
            announced = true;
            shunt_page_ready(canvas->RendererName().c_str());
        }
        if (now - lastSaveMs >= kSaveEveryMs) {
            lastSaveMs = now;
            WebStorage::Save();
        }
        if (Finished()) End();
    }
};

WebGame* g_game = nullptr;  // the page's one game, alive until the page goes

void Tick(void* game) { static_cast<WebGame*>(game)->Tick(); }

void Begin(const WebOptions& options, const AppHooks& hooks, const std::string& storageError) {
    auto game = std::make_unique<WebGame>();
    game->options = options;
    RunOptions& run = game->options.run;
    if (!storageError.empty())
        Log::Warning("the stored settings could not be read (" + storageError + "); starting afresh");
    if (!run.seedGiven) run.seed = static_cast<std::uint32_t>(emscripten_random() * 4294967295.0);
    std::string why;
    game->canvas = WebCanvas::Create("#canvas", &why);
    if (!game->canvas) {
        shunt_page_failed(why.c_str());
        return;
    }
    game->renderer = std::make_unique<GlRenderer>(0, std::make_unique<StbTextRasterizer>());
    game->input.Listen("#canvas");
    game->Measure();
    if (game->options.trace && !game->trace.Open("/dev/stdout", &why)) Log::Warning("no trace: " + why);

    EngineOptions engineOptions;
    engineOptions.seed = run.seed;
    engineOptions.dataDir = kWebDataDir;
    game->engine = std::make_unique<Engine>(engineOptions);
    Engine& engine = *game->engine;
    game->app.OverrideReachability(run.reachability);
    // Served by shunt-server: scores go online, each with the replay of its game, so the run
    // is recorded (the network's and the page's answers too, as on the desktop).
    std::optional<LeaderboardUrl> online;
    if (const std::string url = PageLeaderboard(); !url.empty()) {
        online = LeaderboardUrl::Parse(url, &why);
        if (!online) Log::Warning("leaderboard " + url + ": " + why + "; scores go to the local leaderboard");
    }
    ReplayHeader header;
    if (online) {
        RunOptions forHeader = run;
        forHeader.leaderboardUrl = online->ToString();
        header = MakeReplayHeader(forHeader, engineOptions);
        game->recorder.emplace();
        game->tapped.emplace(game->app);
        game->tapped->SetRecorder(&*game->recorder);
        engine.SetAppServices(&*game->tapped);
    } else {
        engine.SetAppServices(&game->app);
    }
    engine.SetAdClient(&game->ads);
    engine.SetAudioDevice(&game->audio);
    if (online) {
        game->online.emplace(engine.settings(), engine.DataDir(), *online, false);
        game->online->SetReplaySource([recorder = &*game->recorder] { return recorder->Snapshot(); });
        engine.SetGamesService(&*game->online);
        engine.SetOutsideTap(&*game->recorder);
    } else {
        game->games.emplace(engine.settings(), engine.DataDir());
        engine.SetGamesService(&*game->games);
    }
    engine.SetTrace(&game->trace);
    engine.SetDrawer(game->renderer.get());
    // The player's mute is the game's (settings); a run with mute on silences the page too.
    game->audio.SetMuted(run.mute);
    Log::SetVerbose(run.verbose);
    // Log lines go into the trace, as on the desktop; the listener lives as long as the page.
    static std::optional<Log::ScopedListener> logToTrace;
    logToTrace.emplace([&engine](LogLevel level, std::string_view text) {
        if (engine.Tracing())
            engine.TraceEvent("log", {{"level", level == LogLevel::Info      ? "info"
                                                 : level == LogLevel::Warning ? "warning"
                                                                              : "error"},
                                      {"text", text}});
    });

    const std::string scene = hooks.setupScenes(engine, run);
    if (!engine.HasScene(scene)) {
        shunt_page_failed(("no scene named '" + scene + "'").c_str());
        return;
    }
    engine.LoadSceneNow(scene);
    if (game->recorder) {
        header.firstScene = engine.ActiveScene();
        if (!game->recorder->Open(kOnlineReplayFile, header, &why)) {
            shunt_page_failed(("the run cannot be recorded: " + why).c_str());
            return;
        }
        Log::Info("scores go to the online leaderboard at " + online->ToString());
    }
    if (run.autoplay) game->autoplayer.emplace(run.seed);
    game->devices = std::make_unique<PageDevices>(game->input, game->audio, *game->renderer);
    game->devices->SetScripted(run.autoplay || game->options.fixedStep);
    game->loop = std::make_unique<FrameLoop>(engine, *game->devices, nullptr,
                                             game->autoplayer ? &*game->autoplayer : nullptr);
    if (game->recorder) game->loop->SetRecorder(&*game->recorder);
    g_game = game.release();
    g_game->lastMs = g_game->lastSaveMs = emscripten_get_now();
    // The browser's animation frames drive the loop; the call returns at once.
    emscripten_set_main_loop_arg(Tick, g_game, 0, 0);
}
}  // namespace

void StartWeb(const WebOptions& options, const AppHooks& hooks) {
    WebStorage::Mount(kWebDataDir, [options, hooks](const std::string& error) { Begin(options, hooks, error); });
}
