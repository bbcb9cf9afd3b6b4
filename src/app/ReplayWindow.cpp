/*
 * Plays a recorded run back in a window. The replay's seed, frame rate and first scene replace
 * those in the options, and its data files go into a temporary folder, so the engine starts from
 * the state the recorded run started from. The loop in RunReplayWindowed then feeds the recorded
 * steps to the frame loop, while PlaybackDevices decides whether a frame advances, is held or
 * stays unseen. The two share the speed, pause and quit settings: Watch changes them between shown
 * frames and the loop reads them straight after.
 */
#include "app/ReplayWindow.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/FrameLoop.h"
#include "app/ReplayPlayer.h"
#include "app/RunSetup.h"
#include "devices/gl/GlRenderer.h"
#include "devices/sdl/TtfTextRasterizer.h"
#include "devices/sdl/Screenshot.h"
#include "devices/sdl/SdlAudio.h"
#include "devices/sdl/SdlInput.h"
#include "devices/sdl/SdlWindow.h"
#include "platform/Engine.h"
#include "platform/Trace.h"

namespace {
using Clock = std::chrono::steady_clock;

// Drops the fraction and has no hours: 125.9 gives "2:05" and 3725 gives "62:05".
std::string MinSec(double seconds) {
    const int s = static_cast<int>(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", s / 60, s % 60);
    return text;
}

// Watches: SDL's events control the playback and never reach the engine, whose input comes
// from the replay alone.
class PlaybackDevices : public FrameDevices {
public:
    PlaybackDevices(SdlWindow& window, GlRenderer& renderer, SdlInput& input, SdlAudio& audio)
        : window_(window), renderer_(renderer), input_(input), audio_(audio) {}

    // Recorded frames run for each shown one. The loop divides by it, so it must stay above zero.
    int speed = 1;
    bool paused = false;
    bool quit = false;
    bool present = true;  // false for the frames a fast playback runs unseen

    Poll PollInput(Engine&) override {
        // A step asked for wins over the pause and is used up by this one poll. The comma
        // expression clears the flag before returning.
        if (pending_) return pending_ = false, Poll::Advance;
        return paused ? Poll::Hold : Poll::Advance;
    }

    // Between shown frames: the keys of the playback.
    void Watch() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) quit = true;
            if (e.type == SDL_WINDOWEVENT &&
                (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)) {
                window_.NoteResize();
                Measure();
            }
            // Key repeat is ignored, or holding Space would flip the pause back and forth.
            if (e.type == SDL_KEYDOWN && !e.key.repeat) {
                switch (e.key.keysym.sym) {
                    case SDLK_1: speed = 1; break;
                    case SDLK_2: speed = 2; break;
                    case SDLK_4: speed = 4; break;
                    case SDLK_8: speed = 8; break;
                    case SDLK_SPACE: SetPaused(!paused); break;
                    case SDLK_PERIOD:
                    case SDLK_RIGHT:
                        // A flag, not a count: several presses before the next poll make one step.
                        // It is set only while paused, so a press during normal playback leaves
                        // nothing behind.
                        if (paused) pending_ = true;
                        break;
                    case SDLK_ESCAPE: quit = true; break;
                    default: break;
                }
            }
            input_.Handle(e, ignored_);
            ignored_.BeginFrame();
        }
    }

    // Window units and drawable pixels can differ on a high-density display, so the input gets
    // both sizes and the renderer only the pixels. Needed once before the first frame and again
    // after each resize.
    void Measure() {
        int ww = 0, wh = 0, dw = 0, dh = 0;
        window_.WindowSize(ww, wh);
        window_.DrawableSize(dw, dh);
        input_.SetGeometry(ww, wh, dw, dh);
        renderer_.SetDrawableSize(dw, dh);
    }

    void Present(Engine& engine, double step, bool advanced) override {
        // Sound moves on with unseen frames too, so at 4x it keeps up with the game instead of
        // falling behind the picture.
        if (advanced) audio_.Advance(step);
        if (!present) return;
        if (!advanced) renderer_.Draw(engine);
        // Before the swap: an offscreen swap leaves the back buffer undefined.
        while (nextShot_ < shots.size() && engine.time().timePrecise() + kTimeEpsilon >= shots[nextShot_].time) {
            // A shot is taken from the first shown frame at or past its time. If shown frames fall
            // at 0.98 and 1.05 s, shots asked for at 1.00 and 1.01 s both come from the second.
            int w = 0, h = 0;
            const std::vector<std::uint8_t> pixels = renderer_.ReadPixels(w, h);
            std::string why;
            if (!Screenshot::SavePng(shots[nextShot_].file, pixels, w, h, &why) && err)
                *err << "shunt: screenshot: " << why << "\n";
            // Moves on even when saving failed, so a bad path is reported once and not at every
            // frame.
            ++nextShot_;
        }
        window_.Swap();
    }

    std::vector<RunOptions::Screenshot> shots;  // in time order
    // May stay null; a failed screenshot then passes without a message.
    std::ostream* err = nullptr;

private:
    // Changes the flag and the sound together, so that sounds already playing don't run on over a
    // still picture.
    void SetPaused(bool on) {
        paused = on;
        if (on)
            audio_.PauseAll();
        else
            audio_.ResumeAll();
    }

    SdlWindow& window_;
    GlRenderer& renderer_;
    SdlInput& input_;
    SdlAudio& audio_;
    std::size_t nextShot_ = 0;
    bool pending_ = false;  // one step asked for while paused
    InputState ignored_;
};
}  // namespace

// Returns 2 when the replay, the script, the trace or the first scene fails to open, 1 when the
// folder, the video or the window fails or the game diverges, else 0, even if the viewer quits
// early.
int RunReplayWindowed(const RunOptions& givenOptions, const AppHooks& hooks, std::ostream& out, std::ostream& err) {
    RunOptions options = givenOptions;
    std::optional<ReplayData> data = LoadReplay(options.replayFile, err);
    if (!data) return 2;
    options.seed = data->header.seed;
    options.fps = data->header.fps;
    options.scene = data->header.firstScene;
    // Declared outside the block below, so the folder is removed only after the engine using it is
    // gone.
    ReplayFolder folder;
    folder.path = MakeReplayDataDir(data->header);
    if (folder.path.empty()) {
        err << "shunt: no temporary folder to replay " << options.replayFile << " in\n";
        return 1;
    }
    // Keeps the playback's settings, scores and log out of the player's own data folder.
    options.dataDir = folder.path;
    // Takes the data over, so the header has to be read before this line.
    ReplayPlayer player(std::move(*data));

    RunFiles files;
    if (!OpenRunFiles(options, files, err)) return 2;
    std::string why;
    // A replay has an end, so with no display it still plays (offscreen).
    if (!SdlWindow::StartVideo(err, &why, true)) {
        err << "shunt: " << why << "\n";
        return 1;
    }

    int exitCode = 0;
    {
        // Destruction runs in reverse order: the renderer goes while its window still exists, then
        // the engine, then the services and the audio it uses.
        SdlAudio audio;
        RunServices services(options);
        // Before Attach, which looks at the player to decide whether the online leaderboard is
        // only replaying.
        services.SetPlayer(&player);
        Engine engine(MakeEngineOptions(options));
        services.Attach(engine, audio);
        engine.SetOutsideTap(&player);
        audio.SetMuted(options.mute);

        SdlWindow::Config config;
        config.width = options.windowWidth;
        config.height = options.windowHeight;
        config.fullscreen = options.fullscreen && !SdlWindow::Offscreen();
        std::unique_ptr<SdlWindow> window = SdlWindow::Create(config, &why);
        if (!window) {
            err << "shunt: " << why << "\n";
            return 1;
        }
        GlRenderer renderer(GlRenderer::SoftwareRenderer() ? 0 : 4, std::make_unique<TtfTextRasterizer>());
        SdlInput input;
        PlaybackDevices devices(*window, renderer, input, audio);
        devices.Measure();

        engine.SetAudioDevice(&audio);
        engine.SetTrace(&files.trace);
        engine.SetDrawer(&renderer);
        UnhookDevices unhook{engine};
        LogToTrace logToTrace(engine);
        RunLog runLog(options, engine);
        // Comes after the trace and the log are hooked up, so lines logged while the scene loads
        // reach both.
        if (!OpenFirstScene(engine, options, hooks, err)) return 2;

        // The null arguments stand where the live window passes its script and its autoplayer;
        // here neither may add input.
        FrameLoop loop(engine, devices, nullptr, nullptr);
        loop.SetPlayer(&player);
        devices.shots = options.screenshots;
        // Present looks only at the next shot in the list, so an early time placed behind a later
        // one would be taken late.
        std::sort(devices.shots.begin(), devices.shots.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
        devices.err = &err;
        double played = 0.0;  // seconds of the recorded game shown so far
        double total = 0.0;
        for (std::size_t i = 0; i < player.FrameCount(); ++i) total += player.StepAt(i);

        while (!player.Done() && !devices.quit) {
            if (options.frames && engine.time().frameCount() >= *options.frames) break;
            const auto frameStart = Clock::now();
            devices.Watch();
            if (devices.quit) break;
            // A fast playback runs the frames between two shown ones unseen.
            double shown = 0.0;
            // A pause still runs one frame per round: it redraws the held picture, or carries out
            // a single step whatever the speed.
            const int run = devices.paused ? 1 : devices.speed;
            for (int k = 0; k < run && !player.Done(); ++k) {
                const bool last = k + 1 == run;
                devices.present = last;
                // Without a drawer the engine only simulates, which is what makes the unseen
                // frames cheap.
                engine.SetDrawer(last ? &renderer : nullptr);
                const double step = player.NextStep();
                // Set before the frame runs, because the engine draws during it. While playing,
                // the line therefore shows where this step will lead: after 119 frames it says
                // frame 120.
                renderer.SetOverlayLine("REPLAY " + std::to_string(devices.speed) + "x  " +
                                        MinSec(played + (devices.paused ? 0.0 : step)) + " / " + MinSec(total) + "  frame " +
                                        std::to_string(engine.time().frameCount() + 1) + (devices.paused ? "  PAUSED" : ""));
                const std::int64_t before = engine.time().frameCount();
                loop.RunFrame(step);
                // A held frame leaves the count alone, and its step must not be added to the
                // position.
                if (engine.time().frameCount() != before) {
                    played += step;
                    shown += step;
                }
            }
            // The replay can run out before the last frame of a batch, which leaves the drawer
            // null.
            engine.SetDrawer(&renderer);
            // As it was played: each shown frame lasts the recorded time it covers, shared
            // out by the speed; a paused one waits a little for the next key.
            const double wait = devices.paused ? 1.0 / 30.0 : shown / static_cast<double>(devices.speed);
            const auto deadline = frameStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wait));
            if (Clock::now() < deadline && !SdlWindow::Offscreen()) std::this_thread::sleep_until(deadline);
        }
        files.trace.Close();
        if (!player.Complete())
            err << "shunt: " << options.replayFile << ": cut short after frame " << player.FrameCount()
                << " (the run was stopped or the file truncated); played up to there\n";
        // Divergence makes the exit code 1, while a replay that was merely cut short keeps 0.
        if (player.DivergedAt()) {
            err << "shunt: " << options.replayFile << ": the game went another way at frame " << *player.DivergedAt()
                << ": " << player.DivergedWhy() << "\n";
            exitCode = 1;
        }
        (void)out;
    }
    SdlAudio::CloseMixer();
    SDL_Quit();
    return exitCode;
}
