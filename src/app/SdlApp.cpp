#include "app/SdlApp.h"

#include <SDL2/SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/AutoPlayer.h"
#include "app/FrameLoop.h"
#include "app/ReplayLibrary.h"
#include "app/ReplayRecorder.h"
#include "app/ReplayWindow.h"
#include "devices/headless/ScriptedInput.h"
#include "devices/local/HouseAds.h"
#include "app/RunSetup.h"
#include "devices/local/LocalGamesService.h"
#include "devices/gl/GlRenderer.h"
#include "devices/sdl/TtfTextRasterizer.h"
#include "devices/sdl/Screenshot.h"
#include "devices/sdl/SdlAudio.h"
#include "devices/sdl/SdlInput.h"
#include "devices/sdl/SdlWindow.h"
#include "platform/AdClient.h"
#include "devices/local/DesktopAppServices.h"
#include "platform/Engine.h"
#include "platform/FrameStats.h"
#include "platform/InputScript.h"
#include "platform/Log.h"
#include "platform/SettingsStore.h"
#include "platform/Trace.h"
#include "board/GameController.h"
#include "pieces/LevelManager.h"
#include "pieces/ScoreCounter.h"
#include "scenes/PlaySceneData.h"
#include "platform/AppControl.h"
#include "screens/PausePanel.h"
#include "screens/ResumeButton.h"

namespace {
using Clock = std::chrono::steady_clock;

// A stall (a dragged window, a debugger) must not throw the game a giant step.
constexpr double kMaxStep = 0.1;
constexpr double kPausedFps = 30.0;

// Taken while the program starts, before main: --stats counts the first frame from here.
const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();

double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[(v.size() - 1) / 2];
}

// Everything the loop owns, torn down in the right order (GL objects before the context).
struct Desktop {
    std::unique_ptr<SdlWindow> window;
    std::unique_ptr<GlRenderer> renderer;
    SdlInput input;

    void Measure() {
        int ww = 0, wh = 0, dw = 0, dh = 0;
        window->WindowSize(ww, wh);
        window->DrawableSize(dw, dh);
        input.SetGeometry(ww, wh, dw, dh);
        renderer->SetDrawableSize(dw, dh);
    }
};

// The window, its input and sound as frame devices: SDL's events become the engine's input
// and the desktop's own actions (pause, fullscreen, volume, screenshots); the frame is shown
// after the engine drew it.
class WindowedDevices : public FrameDevices {
public:
    WindowedDevices(Engine& engine, Desktop& desktop, SdlAudio& audio, SettingsStore& settings, const RunOptions& options,
                    bool scripted, std::ostream& out, std::ostream& err)
        : engine_(engine), desktop_(desktop), audio_(audio), settings_(settings), out_(out), err_(err), scripted_(scripted),
          offscreen_(SdlWindow::Offscreen()), shots_(options.screenshots), stats_(options.stats) {
        std::sort(shots_.begin(), shots_.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
        // The player's mix and mute are the game's (settings); --mute silences this run
        // without storing it.
        audio.SetMuted(options.mute);
        (void)settings_;
    }

    // The game's pause panel is open: the window need not draw at the full rate.
    bool Paused() const { return PausePanel::Paused(engine_); }

    Poll PollInput(Engine& engine) override {
        AppControl& app = engine.State<AppControl>();
        // What the game asked for after the last frame.
        if (app.fullscreenChanged) {
            app.fullscreenChanged = false;
            if (!offscreen_ && app.fullscreen != desktop_.window->Fullscreen()) {
                desktop_.window->SetFullscreen(app.fullscreen);
                desktop_.Measure();
            }
        }
        if (app.wantsText != textStarted_) {
            textStarted_ = app.wantsText;
            if (textStarted_)
                SDL_StartTextInput();
            else
                SDL_StopTextInput();
            desktop_.input.SetTextWanted(textStarted_);
        }
        bool quit = app.quit;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_WINDOWEVENT &&
                (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)) {
                desktop_.window->NoteResize();
                desktop_.Measure();
            }
            // Mute, the volume keys, pause and Esc are the game's: they reach it as keys.
            switch (desktop_.input.Handle(e, engine.input())) {
                case SdlInput::Action::Quit: quit = true; break;
                case SdlInput::Action::ToggleFullscreen:
                    if (!offscreen_) {
                        desktop_.window->SetFullscreen(!desktop_.window->Fullscreen());
                        desktop_.Measure();
                    }
                    break;
                case SdlInput::Action::Screenshot: snapNext_ = true; break;
                case SdlInput::Action::FocusLost:
                    // A scripted run's window may lose focus to whatever else runs.
                    if (!scripted_) engine.input().PressKey(KeyCode::FocusLost);
                    break;
                default: break;
            }
        }
        app.fullscreen = desktop_.window->Fullscreen();
        if (quit) return Poll::Quit;
        // Nothing advances while nobody can see it.
        if (desktop_.window->Minimised()) return Poll::Skip;
        return Poll::Advance;
    }

    void Present(Engine& engine, double step, bool advanced) override {
        if (advanced) {
            audio_.Advance(step);
        } else {
            desktop_.renderer->Draw(engine);
        }
        const double gameTime = RunClock(engine);
        while (advanced && nextShot_ < shots_.size() && gameTime + kTimeEpsilon >= shots_[nextShot_].time) {
            Save(shots_[nextShot_].file, false);
            ++nextShot_;
        }
        if (snapNext_) {
            snapNext_ = false;
            // The game's own folder is made on demand; a folder named on the command line must exist.
            const std::filesystem::path folder = engine.DataDir() / "screenshots";
            std::error_code ec;
            std::filesystem::create_directories(folder, ec);
            Save(Screenshot::NameIn(folder), true);
        }
        if (stats_) desktop_.renderer->Finish();  // time the frame the GPU actually drew
        desktop_.window->Swap();
    }

    // The timed screenshots the run ended before.
    void ReportMissedShots(double endedAt) const {
        for (std::size_t i = nextShot_; i < shots_.size(); ++i)
            err_ << "shunt: screenshot at " << shots_[i].time << " s not taken: the run ended at " << endedAt << " s\n";
    }

private:
    void Save(const std::filesystem::path& file, bool announce) {
        int w = 0, h = 0;
        const std::vector<std::uint8_t> pixels = desktop_.renderer->ReadPixels(w, h);
        std::string why;
        if (!Screenshot::SavePng(file, pixels, w, h, &why))
            err_ << "shunt: screenshot: " << why << "\n";
        else if (announce)
            out_ << "shunt: saved " << file.string() << "\n";
    }

    Engine& engine_;
    Desktop& desktop_;
    SdlAudio& audio_;
    SettingsStore& settings_;
    std::ostream& out_;
    std::ostream& err_;
    bool scripted_;
    bool offscreen_;
    std::vector<RunOptions::Screenshot> shots_;
    std::size_t nextShot_ = 0;
    bool stats_;
    bool snapNext_ = false;
    bool textStarted_ = true;  // SDL starts with text input on; the first poll turns it off
};

// Nothing polled, nothing shown: a resumed game is re-simulated through these.
class UnseenDevices : public FrameDevices {
public:
    Poll PollInput(Engine&) override { return Poll::Advance; }
    void Present(Engine&, double, bool) override {}
};
}  // namespace

int RunWindowed(const RunOptions& givenOptions, const AppHooks& hooks, std::ostream& out, std::ostream& err) {
    if (!givenOptions.replayFile.empty()) return RunReplayWindowed(givenOptions, hooks, out, err);
    // --resume: the seed, the first scene and the data folder's files come from the replay of
    // the game that was cut short (--record's file, else the newest in replays/).
    RunOptions options = givenOptions;
    const std::filesystem::path dataDir = MakeEngineOptions(options).dataDir;
    const std::filesystem::path replays = dataDir / "replays";
    std::optional<ReplayData> resumed;
    std::string resumeFile;
    if (options.resume) {
        resumeFile = options.recordFile;
        if (resumeFile.empty())
            if (const auto entries = ReplayLibrary(replays).Entries(); !entries.empty())
                resumeFile = (replays / entries.back().file).string();
        if (resumeFile.empty())
            err << "shunt: nothing to resume: no game was kept in " << replays.string() << "\n";
        else
            resumed = LoadResumable(resumeFile, err);
        if (resumed) {
            options.seed = resumed->header.seed;
            options.scene = resumed->header.firstScene;
            RestoreDataFiles(resumed->header, dataDir);
        }
    }
    // The menu offers RESUME when the newest kept game was cut short.
    bool offerResume = false;
    if (!options.resume && options.recordFile.empty())
        if (const auto entries = ReplayLibrary(replays).Entries(); !entries.empty()) {
            std::ostringstream quiet;
            offerResume = LoadResumable((replays / entries.back().file).string(), quiet).has_value();
        }
    bool resumeChosen = false;
    bool quitToMenu = false;
    RunFiles files;
    if (!OpenRunFiles(options, files, err)) return 2;
    std::optional<ScriptedInput>& script = files.script;
    Trace& trace = files.trace;

    // Touches arrive as touch events; SDL's mouse copies of them are filtered, not disabled,
    // so a mouse still works on a touch screen.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    std::string why;
    // Offscreen with no end and nothing saved would run unseen for ever.
    const bool bounded = options.seconds || options.frames || !options.screenshots.empty();
    if (!SdlWindow::StartVideo(err, &why, bounded)) {
        err << "shunt: " << why << "\n";
        return 1;
    }
    // Gamepads are a bonus: without them the keyboard and the mouse still play.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        Log::Warning(std::string("no gamepad support: ") + SDL_GetError());

    const EngineOptions engineOptions = MakeEngineOptions(options);
    int exitCode = 0;
    {
        // Every game in a window is recorded: into --record's file, else into the data folder's
        // replays/ (the latest 20 and the best are kept).
        std::optional<ReplayLibrary> library;
        std::string recordFile = options.recordFile;
        if (recordFile.empty()) library.emplace(replays);
        if (resumed)
            recordFile = resumeFile;
        else if (recordFile.empty())
            recordFile = library->Begin(ReplayLibrary::NowUtc()).string();
        std::optional<ReplayRecorder> recorder;
        std::optional<ReplayPlayer> catchUp;
        if (resumed) catchUp.emplace(*resumed);
        ReplayHeader header;
        if (resumed) {
            recorder.emplace();
        } else if (!recordFile.empty()) {
            header = MakeReplayHeader(options, engineOptions);
            recorder.emplace();
        }
        // The audio device and the services outlive the engine (see RunServices).
        SdlAudio audio;
        RunServices services(options);
        if (recorder) services.SetRecorder(&*recorder);
        if (catchUp) services.SetPlayer(&*catchUp);
        Engine engine(engineOptions);
        services.Attach(engine, audio);
        if (recorder) engine.SetOutsideTap(&*recorder);
        if (catchUp) engine.SetOutsideTap(&*catchUp);
        SettingsStore& settings = engine.settings();

        SdlWindow::Config config;
        config.width = options.windowWidth ? options.windowWidth : settings.GetInt("window_w", 0);
        config.height = options.windowHeight ? options.windowHeight : settings.GetInt("window_h", 0);
        if (config.width < kMinWindowWidth || config.height < kMinWindowHeight || config.width > kMaxWindowSide ||
            config.height > kMaxWindowSide)
            config.width = config.height = 0;
        config.fullscreen = options.fullscreen || settings.GetInt("fullscreen", 0) != 0;
        const bool offscreen = SdlWindow::Offscreen();
        if (offscreen) config.fullscreen = false;

        Desktop desktop;
        desktop.window = SdlWindow::Create(config, &why);
        if (!desktop.window) {
            err << "shunt: " << why << "\n";
            return 1;
        }
        // Something on screen at once, in the menu's colour, before the shaders, the fonts and
        // the scene are made: otherwise the window stays black for the whole start.
        GlRenderer::DrawBlank(0.11f, 0.12f, 0.16f);
        desktop.window->Swap();
        const double firstFrameMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kProgramStart).count();
        // Multisampling is a setting; off by default on a software renderer, where it costs
        // more than the whole frame.
        const int samples = std::clamp(settings.GetInt("msaa", GlRenderer::SoftwareRenderer() ? 0 : 4), 0, 8);
        desktop.renderer = std::make_unique<GlRenderer>(samples, std::make_unique<TtfTextRasterizer>());
        desktop.Measure();

        engine.SetAudioDevice(&audio);
        engine.SetTrace(&trace);
        engine.SetDrawer(desktop.renderer.get());
        UnhookDevices unhook{engine};
        LogToTrace logToTrace(engine);
        RunLog runLog(options, engine);

        ResumeButton::State(engine).offered = offerResume;
        if (!OpenFirstScene(engine, options, hooks, err)) return 2;
        if (catchUp) {
            // Up to the last recorded frame without drawing or sound, then live.
            engine.SetDrawer(nullptr);
            audio.SetMuted(true);
            UnseenDevices unseen;
            if (!CatchUp(engine, unseen, services, *catchUp, *recorder, recordFile, *resumed, err)) return 1;
            engine.SetDrawer(desktop.renderer.get());
        } else if (recorder && !OpenRecording(*recorder, header, engine, recordFile, err)) {
            return 2;
        }

        std::optional<AutoPlayer> autoplayer;
        if (options.autoplay) autoplayer.emplace(options.seed);

        WindowedDevices devices(engine, desktop, audio, settings, options, script.has_value(), out, err);
        FrameLoop loop(engine, devices, script ? &*script : nullptr, autoplayer ? &*autoplayer : nullptr);
        if (recorder) loop.SetRecorder(&*recorder);

        // What the replay's index says of the game: the best score and level it reached.
        std::int64_t bestScore = 0;
        int bestLevel = 0;
        // A game left before its game-over panel (the window closed) can be resumed: its
        // replay gets no end mark.
        Ref<GameController> watched;
        Subscription gameOverWatch;
        bool gameOver = false;
        auto noteProgress = [&] {
            if (const ScoreCounter* score = engine.FindObjectOfType<ScoreCounter>())
                bestScore = std::max<std::int64_t>(bestScore, score->Value());
            bestLevel = std::max(bestLevel, LevelManager::CurrentLevelIndex(engine));
            if (watched == nullptr)
                if (GameController* controller = engine.FindObjectOfType<GameController>()) {
                    watched = controller;
                    gameOver = false;
                    gameOverWatch = controller->onGameOver.Bind([&gameOver] { gameOver = true; });
                }
        };
        FrameStats stats;
        FrameStats midGame;  // the frames of the game itself, not the menu around it
        // The bare yardstick is sampled all through the run, a bare frame right after every
        // kBareEvery-th game frame, so both see the same machine: on a shared machine a loop
        // run once at the end measured anything from a third to three times the usual figure.
        constexpr std::size_t kBareEvery = 16;
        FrameStats bare(4096);
        auto last = Clock::now();
        double firstSceneMs = -1.0;  // when the first frame of the game itself was shown
        double pacedPeriod = 1.0 / 60.0;  // the last frame's pacing, for the paced bare loop
        for (;;) {
            const std::int64_t done = engine.time().frameCount();
            if (options.frames && done >= *options.frames) break;
            if (options.seconds && RunClock(engine) + kTimeEpsilon >= *options.seconds) break;
            if (script && script->QuitRequested()) break;

            const auto frameStart = Clock::now();
            // The command line's rate wins over the one a scene asks for.
            const int sceneRate = engine.time().targetFrameRate();
            const int target = options.fpsGiven || sceneRate <= 0 ? options.fps : sceneRate;
            const double period =
                1.0 / (devices.Paused() ? std::min<double>(kPausedFps, target) : static_cast<double>(target));
            pacedPeriod = period;
            // Whole replay ticks: the step is kept exactly, in two bytes, in the replay.
            double step = QuantizeToReplayTicks(
                std::clamp(std::chrono::duration<double>(frameStart - last).count(), 0.0, kMaxStep));
            if (done == 0) step = 1.0 / static_cast<double>(target);
            last = frameStart;

            const std::uint64_t allocsBefore = hooks.allocations ? hooks.allocations() : 0;
            const FrameDevices::Poll poll = loop.RunFrame(step);
            if (poll == FrameDevices::Poll::Quit) break;
            if (firstSceneMs < 0.0)
                firstSceneMs = std::chrono::duration<double, std::milli>(Clock::now() - kProgramStart).count();
            if (ResumeButton::State(engine).chosen) {
                resumeChosen = true;
                break;
            }
            // Quit to the menu mid-game: that game stays cut short, to resume, and the menu
            // opens anew with RESUME. A game recorded into --record's file, or played by a
            // script (which would start over), just goes on to the menu.
            if (PausePanel::State(engine).quitToMenu && library && !script) {
                quitToMenu = true;
                break;
            }
            if (recorder && engine.time().frameCount() % 30 == 0) noteProgress();
            if (poll == FrameDevices::Poll::Skip) {
                // Wake up for the next event; the time away is not a step.
                SDL_WaitEventTimeout(nullptr, 100);
                last = Clock::now();
                continue;
            }
            const auto frameEnd = Clock::now();
            const std::uint64_t allocsAfter = hooks.allocations ? hooks.allocations() : 0;
            const bool measured = options.stats && poll == FrameDevices::Poll::Advance && engine.time().timePrecise() >= 1.0;
            if (measured) {
                const double micros = std::chrono::duration<double, std::micro>(frameEnd - frameStart).count();
                stats.Add(micros, allocsAfter - allocsBefore);
                if (engine.ActiveScene() == PlaySceneData::kPath) midGame.Add(micros, allocsAfter - allocsBefore);
                if (stats.Count() % kBareEvery == 0) {
                    const auto t0 = Clock::now();
                    desktop.renderer->DrawBare();
                    desktop.window->Swap();
                    bare.Add(std::chrono::duration<double, std::micro>(Clock::now() - t0).count(), 0);
                }
            }

            // Pace to the target rate; a vsynced swap has usually waited already.
            const auto deadline = frameStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period));
            if (Clock::now() < deadline) std::this_thread::sleep_until(deadline);
        }
        devices.ReportMissedShots(engine.time().timePrecise());

        // Remember the window for next time; only what changed is written.
        if (!offscreen) {
            const int w = desktop.window->WindowedWidth(), h = desktop.window->WindowedHeight();
            if (w > 0 && settings.GetInt("window_w", 0) != w) settings.SetInt("window_w", w);
            if (h > 0 && settings.GetInt("window_h", 0) != h) settings.SetInt("window_h", h);
            const int fs = desktop.window->Fullscreen() ? 1 : 0;
            if (settings.GetInt("fullscreen", 0) != fs) settings.SetInt("fullscreen", fs);
        }

        if (options.stats) {
            // A run too short to have sampled the bare frame along the way does it now.
            while (bare.Count() < 30) {
                const auto t0 = Clock::now();
                desktop.renderer->DrawBare();
                desktop.window->Swap();
                bare.Add(std::chrono::duration<double, std::micro>(Clock::now() - t0).count(), 0);
            }
            // The bare frame paced like the game's: a software driver's worker threads
            // go to sleep between paced frames and pay to wake up, which the game's frames
            // include and the back-to-back loop above does not.
            std::vector<double> barePaced;
            barePaced.reserve(60);
            const auto pace = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(pacedPeriod));
            for (int i = 0; i < 60; ++i) {
                const auto t0 = Clock::now();
                desktop.renderer->DrawBare();
                desktop.window->Swap();
                barePaced.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
                std::this_thread::sleep_until(t0 + pace);
            }
            // The fields in the order the benchmark reads them; extras after.
            char line[640];
            std::snprintf(line, sizeof line,
                          "{\"frames\":%zu,\"frame_us_median\":%.2f,\"frame_us_p99\":%.2f,\"bare_us_median\":%.2f,"
                          "\"heap_allocs_per_frame\":%.2f,\"peak_rss_mb\":%.2f,\"frames_without_alloc_pct\":%.2f,"
                          "\"first_frame_ms\":%.2f,\"first_scene_frame_ms\":%.2f,\"bare_paced_us_median\":%.2f,"
                          "\"game_frames\":%zu,\"game_us_median\":%.2f,\"game_us_p99\":%.2f,\"bare_samples\":%zu}",
                          stats.Count(), stats.MedianMicros(), stats.P99Micros(), bare.MedianMicros(), stats.AllocationsPerFrame(),
                          PeakRssMb(), stats.FramesWithoutAllocPercent(), firstFrameMs, firstSceneMs, Median(barePaced),
                          midGame.Count(), midGame.MedianMicros(), midGame.P99Micros(), bare.Count());
            out << line << "\n";
        }
        trace.Close();
        if (recorder) noteProgress();
        const bool leftMidGame =
            quitToMenu || (engine.ActiveScene() == PlaySceneData::kPath && watched != nullptr && !gameOver);
        if (recorder && !leftMidGame) recorder->Finish();
        if (resumeChosen && library) {
            // The menu visit that chose RESUME is no game of its own.
            engine.SetOutsideTap(nullptr);
            services.SetRecorder(nullptr);
            recorder.reset();
            library->Forget(recordFile);
        } else if (library && recorder) {
            library->Update(recordFile, bestScore, bestLevel, engine.time().timePrecise());
        }
        exitCode = 0;
    }
    SdlAudio::CloseMixer();
    SDL_Quit();
    if (resumeChosen && exitCode == 0) {
        RunOptions again = givenOptions;
        again.resume = true;
        return RunWindowed(again, hooks, out, err);
    }
    if (quitToMenu && exitCode == 0) {
        RunOptions again = givenOptions;
        again.resume = false;
        again.scene.clear();
        return RunWindowed(again, hooks, out, err);
    }
    return exitCode;
}
