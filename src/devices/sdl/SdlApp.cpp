/*
 * Runs the game in a desktop window, from opening the run's files to shutting SDL down. Each pass
 * of the loop gathers events, steps the engine by the measured time (or only redraws while
 * paused), takes the screenshots that are due, swaps and sleeps until the frame's period is over.
 * Declaration order carries the teardown: the audio device and services outlive the engine, and a
 * guard unhooks the devices before the window and renderer go. After the loop the window's state
 * is stored and, if asked for, frame costs are printed next to those of an empty window.
 */
#include "devices/sdl/SdlApp.h"

#include <SDL2/SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/AutoPlayer.h"
#include "devices/headless/ScriptedInput.h"
#include "devices/local/HouseAds.h"
#include "app/RunSetup.h"
#include "devices/local/LocalGamesService.h"
#include "devices/sdl/GlRenderer.h"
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

namespace {
using Clock = std::chrono::steady_clock;

// A stall (a dragged window, a debugger) must not throw the game a giant step.
constexpr double kMaxStep = 0.1;
// An upper limit only: a target of 60 drops to 30 while paused, a target of 20 stays at 20.
constexpr double kPausedFps = 30.0;

// The high-water mark of the whole process, start-up included, so it never falls during a run.
double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
}

// Takes a copy to sort. With an even count it returns the lower of the two middle values: for 120
// samples, index 59, the 60th smallest.
double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[(v.size() - 1) / 2];
}

// Everything the loop owns, torn down in the right order (GL objects before the context).
struct Desktop {
    // Members are destroyed in reverse order, so the renderer has to stay declared below the
    // window.
    std::unique_ptr<SdlWindow> window;
    std::unique_ptr<GlRenderer> renderer;
    SdlInput input;

    // Needs both window and renderer. Window size and drawable size differ on high-density
    // screens, so the input gets both and the renderer only the pixels. Call it after whatever may
    // change the size.
    void Measure() {
        int ww = 0, wh = 0, dw = 0, dh = 0;
        window->WindowSize(ww, wh);
        window->DrawableSize(dw, dh);
        input.SetGeometry(ww, wh, dw, dh);
        renderer->SetDrawableSize(dw, dh);
    }
};
}  // namespace

// Returns 2 when the run's files or the first scene cannot be opened, 1 when video or the window
// cannot be had, and 0 for a run that reached its end.
int RunWindowed(const RunOptions& options, const AppHooks& hooks, std::ostream& out, std::ostream& err) {
    RunFiles files;
    if (!OpenRunFiles(options, files, err)) return 2;
    std::optional<ScriptedInput>& script = files.script;
    Trace& trace = files.trace;

    // Touches arrive as touch events; SDL's mouse copies of them are filtered, not disabled,
    // so a mouse still works on a touch screen.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // A full-screen window stays up when another window takes the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    std::string why;
    // Offscreen with no end and nothing saved would run unseen for ever.
    const bool bounded = options.seconds || options.frames || !options.screenshots.empty();
    if (!SdlWindow::StartVideo(err, &why, bounded)) {
        err << "shunt: " << why << "\n";
        return 1;
    }

    const EngineOptions engineOptions = MakeEngineOptions(options);
    int exitCode = 0;
    {
        // The audio device and the services outlive the engine (see RunServices).
        SdlAudio audio;
        RunServices services(options);
        Engine engine(engineOptions);
        services.Attach(engine, audio);
        SettingsStore& settings = engine.settings();

        SdlWindow::Config config;
        // A size from the options wins over the remembered one; 0 stands for not given.
        config.width = options.windowWidth ? options.windowWidth : settings.GetInt("window_w", 0);
        config.height = options.windowHeight ? options.windowHeight : settings.GetInt("window_h", 0);
        // One bad side discards both: 170 by 900 becomes 0 by 0 rather than a window of mixed
        // origin.
        if (config.width < 180 || config.height < 320 || config.width > 16384 || config.height > 16384)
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
        // Multisampling is a setting; off by default on a software renderer, where it costs
        // more than the whole frame.
        const int samples = std::clamp(settings.GetInt("msaa", GlRenderer::SoftwareRenderer() ? 0 : 4), 0, 8);
        // Comes after the window, whose GL context it needs, and before Measure, which uses both.
        desktop.renderer = std::make_unique<GlRenderer>(samples);
        desktop.Measure();

        // Mute and both volumes are remembered; --mute silences this run without storing it.
        int soundVolume = std::clamp(settings.GetInt("sound_volume", 100), 0, 100);
        int musicVolume = std::clamp(settings.GetInt("music_volume", 100), 0, 100);
        audio.SetMuted(options.mute || settings.GetInt("muted", 0) != 0);
        audio.SetVolumes(static_cast<float>(soundVolume) / 100.0f, static_cast<float>(musicVolume) / 100.0f);
        // `volume` is one of the two variables above, so SetVolumes sees the new value beside the
        // other one. From 95 a step of +10 stops at 100; a further step changes nothing and
        // returns before the settings are written.
        auto changeVolume = [&](int& volume, const char* key, int by) {
            const int next = std::clamp(volume + by, 0, 100);
            if (next == volume) return;
            volume = next;
            settings.SetInt(key, volume);
            audio.SetVolumes(static_cast<float>(soundVolume) / 100.0f, static_cast<float>(musicVolume) / 100.0f);
            Log::Info(std::string(key) + " " + std::to_string(volume));
        };

        engine.SetAudioDevice(&audio);
        engine.SetTrace(&trace);
        engine.SetDrawer(desktop.renderer.get());
        // The engine outlives the devices declared after it: unhook them first, whatever the
        // way out of this block (its scene's OnDestroy calls still reach an audio device).
        struct Unhook {
            Engine& engine;
            ~Unhook() {
                engine.SetDrawer(nullptr);
                engine.SetAudioDevice(nullptr);
            }
        } unhook{engine};
        // Declared after the guard, so these two are gone before it unhooks the devices.
        LogToTrace logToTrace(engine);
        RunLog runLog(options, engine);

        if (!OpenFirstScene(engine, options, hooks, err)) return 2;

        std::optional<AutoPlayer> autoplayer;
        if (options.autoplay) autoplayer.emplace(options.seed);

        // Sorted by time, so one index that only moves forward is enough to find the next one due.
        std::vector<RunOptions::Screenshot> shots = options.screenshots;
        std::sort(shots.begin(), shots.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
        std::size_t nextShot = 0;
        bool snapNext = false;

        FrameStats stats;
        std::size_t framesWithoutAlloc = 0;  // game events allocate; a steady frame must not
        bool paused = false;
        bool quit = false;
        // Does nothing when the state is already right, so a focus loss during a pause cannot
        // pause the audio twice.
        auto setPaused = [&](bool on) {
            if (on == paused) return;
            paused = on;
            desktop.renderer->SetPausedOverlay(on);
            if (on)
                audio.PauseAll();
            else
                audio.ResumeAll();
        };
        auto onMenu = [&engine] { return engine.ActiveScene() == kMenuScenePath; };

        InputState ignored;  // what arrives while paused goes nowhere
        auto last = Clock::now();
        double step = 0.0;
        for (;;) {
            // The limits are tested before a frame is run, so a limit of ten frames stops on the
            // count of ten. Paused passes do not call Frame and so do not use up the limit.
            const std::int64_t done = engine.time().frameCount();
            if (options.frames && done >= *options.frames) break;
            // The small margin absorbs rounding: sixty steps of 1/60 may add up to a hair under
            // 1.0 and would otherwise cost an extra frame.
            if (options.seconds && engine.time().timePrecise() + 1e-9 >= *options.seconds) break;
            if (script && script->QuitRequested()) break;
            if (quit) break;

            const auto frameStart = Clock::now();
            const int target = engine.time().targetFrameRate() > 0 ? engine.time().targetFrameRate() : options.fps;
            const double period = 1.0 / (paused ? std::min<double>(kPausedFps, target) : static_cast<double>(target));

            // Must come before the events are polled, so that they land in the frame about to run.
            if (!paused) engine.input().BeginFrame();
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                                  e.window.event == SDL_WINDOWEVENT_RESIZED)) {
                    desktop.window->NoteResize();
                    desktop.Measure();
                }
                // SDL also reports a touch as a mouse press marked SDL_TOUCH_MOUSEID; leaving that
                // out makes one touch count once, as the finger event. Worked out before the
                // switch, where `paused` may change.
                const bool resumeTap = paused && ((e.type == SDL_MOUSEBUTTONDOWN && e.button.which != SDL_TOUCH_MOUSEID) ||
                                                  e.type == SDL_FINGERDOWN);
                // The destination is chosen while still paused, so the tap that resumes the game
                // is not also played as a move.
                switch (desktop.input.Handle(e, paused ? ignored : engine.input())) {
                    case SdlInput::Action::Quit: quit = true; break;
                    case SdlInput::Action::ToggleFullscreen:
                        if (!offscreen) {
                            desktop.window->SetFullscreen(!desktop.window->Fullscreen());
                            desktop.Measure();
                        }
                        break;
                    case SdlInput::Action::Screenshot: snapNext = true; break;
                    case SdlInput::Action::ToggleMute:
                        // Unlike --mute, the key's choice is stored, also in a run that began with
                        // --mute.
                        audio.SetMuted(!audio.Muted());
                        settings.SetInt("muted", audio.Muted() ? 1 : 0);
                        break;
                    case SdlInput::Action::SoundDown: changeVolume(soundVolume, "sound_volume", -10); break;
                    case SdlInput::Action::SoundUp: changeVolume(soundVolume, "sound_volume", 10); break;
                    case SdlInput::Action::MusicDown: changeVolume(musicVolume, "music_volume", -10); break;
                    case SdlInput::Action::MusicUp: changeVolume(musicVolume, "music_volume", 10); break;
                    case SdlInput::Action::TogglePause:
                        if (!onMenu()) setPaused(!paused);
                        break;
                    case SdlInput::Action::Back:
                        // Escape on a full-screen ad closes the ad (it reads the key itself).
                        if (!paused && engine.ads().IsShowingFullScreenAd()) break;
                        // On the menu this key leaves the program; in any other scene, or while
                        // paused, it switches the pause.
                        if (onMenu() && !paused)
                            quit = true;
                        else
                            setPaused(!paused);
                        break;
                    case SdlInput::Action::FocusLost:
                        // A scripted run goes on without the focus: a pause would stop the feeding
                        // of its script.
                        if (!onMenu() && !script) setPaused(true);
                        break;
                    case SdlInput::Action::None:
                        if (resumeTap) setPaused(false);
                        break;
                }
                ignored.BeginFrame();
            }
            // Tested again here so that a quit event does not run one more frame.
            if (quit) break;

            if (desktop.window->Minimised()) {
                // Nothing advances while nobody can see it; wake up for the next event.
                SDL_WaitEventTimeout(nullptr, 100);
                // Restarts the clock, so the time spent minimised is not handed to the game as a
                // step.
                last = Clock::now();
                continue;
            }

            const auto now = Clock::now();
            // `last` moves on during a pause too, so resuming gives an ordinary step. A two-second
            // stall counts as 0.1 s.
            step = std::clamp(std::chrono::duration<double>(now - last).count(), 0.0, kMaxStep);
            // Before the first frame there is no frame time to measure, only set-up time, so one
            // nominal period is used: about 0.0167 s at 60.
            if (done == 0) step = 1.0 / static_cast<double>(target);
            last = now;

            // The count runs from here to after the swap, leaving out event handling but taking in
            // any screenshot saved on the way.
            const std::uint64_t allocsBefore = hooks.allocations ? hooks.allocations() : 0;
            if (paused) {
                // Draws the standing scene again; game time, script and audio stay where they are.
                desktop.renderer->Draw(engine);
            } else {
                // The script is fed up to the real time this frame will reach, and ahead of Frame,
                // so its input is seen in this frame and not the next.
                if (script) script->Feed(engine, engine.time().realtimePrecise() + step);
                if (autoplayer) autoplayer->BeforeFrame(engine);
                engine.Frame(step);
                audio.Advance(step);
            }

            const double gameTime = engine.time().timePrecise();
            // A loop, as one step can pass several times: going from 0.99 to 1.02 takes the shots
            // for 1.00 and 1.01 from the same picture. One that cannot be saved is reported and
            // passed over, and the run goes on. The pixels are read before the swap, after which
            // the back buffer's content is undefined.
            while (!paused && nextShot < shots.size() && gameTime + 1e-9 >= shots[nextShot].time) {
                int w = 0, h = 0;
                const std::vector<std::uint8_t> pixels = desktop.renderer->ReadPixels(w, h);
                std::string shotWhy;
                if (!Screenshot::SavePng(shots[nextShot].file, pixels, w, h, &shotWhy))
                    err << "shunt: screenshot: " << shotWhy << "\n";
                ++nextShot;
            }
            // The key's picture works during a pause as well, unlike the timed ones.
            if (snapNext) {
                snapNext = false;
                int w = 0, h = 0;
                const std::vector<std::uint8_t> pixels = desktop.renderer->ReadPixels(w, h);
                const std::filesystem::path folder = engine.DataDir() / "screenshots";
                std::error_code ec;
                // The error code is not looked at: a folder that could not be made shows up as a
                // failed save below.
                std::filesystem::create_directories(folder, ec);
                const std::filesystem::path file = Screenshot::NameIn(folder);
                std::string shotWhy;
                if (Screenshot::SavePng(file, pixels, w, h, &shotWhy))
                    out << "shunt: saved " << file.string() << "\n";
                else
                    err << "shunt: screenshot: " << shotWhy << "\n";
            }
            if (options.stats) glFinish();  // time the frame the GPU actually drew
            desktop.window->Swap();
            const auto frameEnd = Clock::now();
            const std::uint64_t allocsAfter = hooks.allocations ? hooks.allocations() : 0;
            // The first second and paused passes are left out of the figures, so loading does not
            // weigh on them.
            if (options.stats && !paused && engine.time().timePrecise() >= 1.0 && allocsAfter == allocsBefore)
                ++framesWithoutAlloc;
            // Timed from the start of event handling through the swap, without the pacing sleep
            // below.
            if (options.stats && !paused && engine.time().timePrecise() >= 1.0)
                stats.Add(std::chrono::duration<double, std::micro>(frameEnd - frameStart).count(),
                          allocsAfter - allocsBefore);

            // Pace to the target rate; a vsynced swap has usually waited already.
            const auto deadline = frameStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period));
            // The deadline counts from this frame's own start, so a late frame is not made up for
            // by rushing the next. At 60 a frame done in 5 ms sleeps for about 11.7 ms.
            if (Clock::now() < deadline) std::this_thread::sleep_until(deadline);
        }

        // What the index did not reach was never due; each is named so a missing file is
        // explained.
        for (std::size_t i = nextShot; i < shots.size(); ++i)
            err << "shunt: screenshot at " << shots[i].time << " s not taken: the run ended at "
                << engine.time().timePrecise() << " s\n";

        // Remember the window for next time; only what changed is written.
        if (!offscreen) {
            const int w = desktop.window->WindowedWidth(), h = desktop.window->WindowedHeight();
            if (w > 0 && settings.GetInt("window_w", 0) != w) settings.SetInt("window_w", w);
            if (h > 0 && settings.GetInt("window_h", 0) != h) settings.SetInt("window_h", h);
            const int fs = desktop.window->Fullscreen() ? 1 : 0;
            if (settings.GetInt("fullscreen", 0) != fs) settings.SetInt("fullscreen", fs);
        }

        if (options.stats) {
            // The same window with nothing in it: what the game's frame is measured against.
            std::vector<double> bare;
            // Room for all samples up front keeps reallocation out of the timed loop.
            bare.reserve(120);
            desktop.renderer->SetPausedOverlay(false);
            for (int i = 0; i < 120; ++i) {
                const auto t0 = Clock::now();
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                // glClear respects the scissor box, so one left on by the renderer would clear
                // only part of the window.
                glDisable(GL_SCISSOR_TEST);
                glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                glFinish();
                desktop.window->Swap();
                bare.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            }
            // The fields in the order the benchmark reads them; extras after.
            const double withoutAlloc =
                stats.Count() ? 100.0 * static_cast<double>(framesWithoutAlloc) / static_cast<double>(stats.Count()) : 0.0;
            // One JSON object on a single line. A run that ended within its first second has no
            // counted frames, and its percentage is given as 0 instead of dividing by zero.
            char line[320];
            std::snprintf(line, sizeof line,
                          "{\"frames\":%zu,\"frame_us_median\":%.2f,\"frame_us_p99\":%.2f,\"bare_us_median\":%.2f,"
                          "\"heap_allocs_per_frame\":%.2f,\"peak_rss_mb\":%.2f,\"frames_without_alloc_pct\":%.2f}",
                          stats.Count(), stats.MedianMicros(), stats.P99Micros(), Median(bare), stats.AllocationsPerFrame(),
                          PeakRssMb(), withoutAlloc);
            out << line << "\n";
        }
        trace.Close();
        exitCode = 0;
    }
    // Comes after the block, when the audio device, renderer and window that use SDL have been
    // destroyed.
    SdlAudio::CloseMixer();
    SDL_Quit();
    return exitCode;
}
