/*
 * Judges a replay in two stages: cheap checks on the parsed data first, then a full run of the
 * game with the recorded input. The run is driven frame by frame by the player, which also watches
 * for divergence, while a subscription to the controller's game over picks up the score. A fault
 * in the replay comes back as a rejecting verdict, but a fault of the server is thrown, so that
 * the caller can tell them apart and try the job again.
 */
#include "server/Verifier.h"

#include <chrono>
#include <cmath>
#include <optional>

#include "app/FrameLoop.h"
#include "app/ReplayPlayer.h"
#include "app/RunSetup.h"
#include "board/GameController.h"
#include "pieces/ScoreCounter.h"
#include "platform/Engine.h"
#include "platform/Replay.h"
#include "platform/SilentAudio.h"
#include "scenes/GameScenes.h"

namespace {
class UnseenDevices : public FrameDevices {
public:
    // There is no window to ask, so each frame simply goes ahead; the input comes from the replay.
    Poll PollInput(Engine&) override { return Poll::Advance; }
    void Present(Engine&, double, bool) override {}
};

VerifyResult Reject(std::string reason, std::int64_t frames = 0) { return {Verdict{false, std::move(reason)}, frames}; }

// The longest frame a real run records (the windowed loop clamps at 0.1 s; headless runs use a
// fixed step of 1/fps). Longer ones only serve to skip the game's timers.
constexpr double kMaxStep = 1.0;
}  // namespace

std::string ServerGameVersion() { return SHUNT_VERSION; }

VerifyResult VerifyReplay(std::string_view replay, std::int64_t claimedScore, const VerifyLimits& limits) {
    std::string why;
    std::optional<ReplayData> data = ParseReplay(replay, &why);
    if (!data) return Reject("not a replay that reads: " + why);
    if (data->header.gameVersion != ServerGameVersion())
        return Reject("recorded by game version '" + data->header.gameVersion.substr(0, 40) +
                      "', which this server does not know (it plays " + ServerGameVersion() + ")");
    const auto frameCount = static_cast<std::int64_t>(data->frames.size());
    if (frameCount > limits.maxFrames)
        return Reject("the replay has " + std::to_string(frameCount) + " frames, over the budget of " +
                      std::to_string(limits.maxFrames));
    for (std::size_t i = 0; i < data->frames.size(); ++i) {
        const double step = data->frames[i].step;
        // The finiteness test is needed on its own: NaN compares false with both bounds and would
        // slip through them.
        if (!std::isfinite(step) || step < 0.0 || step > kMaxStep)
            return Reject("frame " + std::to_string(i + 1) + " has a frame time no game records");
    }
    if (data->header.fps <= 0 || data->header.fps > 1000) return Reject("the replay's frame rate is out of range");

    RunOptions options;
    options.headless = true;
    options.seed = data->header.seed;
    options.fps = data->header.fps;
    options.scene = data->header.firstScene;
    ReplayFolder folder;
    // The game gets a data folder built from the replay's header, not the server's own files.
    // Failing to make one says nothing about the replay, so it throws instead of rejecting.
    folder.path = MakeReplayDataDir(data->header);
    if (folder.path.empty()) throw StorageError("no temporary folder to replay in");
    options.dataDir = folder.path;

    // The parsed data is moved away here, so whatever is needed from the header must be copied
    // into the options before this line.
    ReplayPlayer player(std::move(*data));
    // The audio device and the services outlive the engine.
    SilentAudio audio;
    RunServices services(options);
    services.SetPlayer(&player);
    Engine engine(MakeEngineOptions(options));
    services.Attach(engine, audio);
    engine.SetOutsideTap(&player);
    UnhookDevices unhook{engine};
    RegisterGameScenes(engine);
    // The scene name comes from the replay, so it is checked after registration and before
    // loading.
    if (!engine.HasScene(options.scene)) return Reject("the replay starts in a scene the game does not have");
    engine.LoadSceneNow(options.scene);

    UnseenDevices devices;
    FrameLoop loop(engine, devices, nullptr, nullptr);
    loop.SetPlayer(&player);

    // The score of the last game over, read as the game posts it.
    std::optional<std::int64_t> gameOverScore;
    // Declared after the engine and the score, so the subscription is dropped first and its
    // callback cannot outlive what it refers to.
    Ref<GameController> watched;
    Subscription watch;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::int64_t played = 0;
    while (!player.Done()) {
        // The controller may not exist in the first scene, so the search is repeated before each
        // frame until one is found. Binding before the frame runs means a game over in that same
        // frame is heard.
        if (watched == nullptr) {
            if (GameController* controller = engine.FindObjectOfType<GameController>()) {
                watched = controller;
                watch = controller->onGameOver.Bind([&gameOverScore, &watched] {
                    // A later game over overwrites an earlier one, so the last one in the replay
                    // decides.
                    if (GameController* c = watched.Get())
                        if (const ScoreCounter* score = c->scoreUI.Get()) gameOverScore = score->Value();
                });
            }
        }
        loop.RunFrame(player.NextStep());
        ++played;
        // Checked after every frame, so a run that has left the recording stops at once and its
        // score is not considered.
        if (player.DivergedAt())
            return Reject("the game went another way than recorded at frame " + std::to_string(*player.DivergedAt()) +
                              " (" + player.DivergedWhy() + ")",
                          played);
        // The clock is read once in 1024 frames to keep the check cheap. The limit can thus be
        // overrun by up to 1023 frames, and a shorter replay is not timed at all.
        if ((played & 1023) == 0 &&
            std::chrono::duration<double>(Clock::now() - start).count() > limits.maxSeconds)
            return Reject("the replay took longer than " + std::to_string(static_cast<int>(limits.maxSeconds)) +
                              " s to play",
                          played);
    }
    if (!gameOverScore) return Reject("the replay never reaches a game over", played);
    // The claim must match exactly; a claim lower than the replayed score is rejected too.
    if (*gameOverScore != claimedScore)
        return Reject("the replay's game over scored " + std::to_string(*gameOverScore) + ", not " +
                          std::to_string(claimedScore),
                      played);
    return {Verdict{true, ""}, played};
}
