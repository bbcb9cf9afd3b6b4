// The game's screens (menu, leaderboard, the HUD in play, the continue offer, the pause
// overlay, the game-over caption) drawn offscreen and compared with stored pictures, so that
// a change that breaks what the player sees fails here. Each screen is reached by playing
// the real scenes with a fixed step and a fixed seed, then drawn once at each size.
//
// To accept a change on purpose, rewrite the stored pictures and look at them before
// committing:
//   SHUNT_UPDATE_GOLDEN=1 build/release/shunt_sdl_tests --gtest_filter='UiGolden*'
// A failing comparison leaves the picture it drew next to the test binary
// (golden-actual/NAME.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AutoPlayer.h"
#include "app/RunSetup.h"
#include "devices/headless/RecordingAudio.h"
#include "devices/gl/GlRenderer.h"
#include "devices/sdl/TtfTextRasterizer.h"
#include "devices/sdl/Screenshot.h"
#include "devices/sdl/SdlTestEnv.h"
#include "devices/sdl/SdlWindow.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/SettingsStore.h"
#include "screens/LastScore.h"
#include "services/SaveGame.h"
#include "screens/Panel.h"
#include "scenes/GameScenes.h"
#include "scenes/MainMenuScene.h"
#include "scenes/PlaySceneData.h"
#include "screens/ContinueMenu.h"
#include "screens/GameOver.h"
#include "screens/LeaderboardScreen.h"

namespace fs = std::filesystem;

namespace {
// A pixel differs when a channel is off by more than this; a picture fails when more than
// kMaxDifferingShare of its pixels differ (drivers round a little differently).
constexpr int kChannelTolerance = 24;
constexpr double kMaxDifferingShare = 0.004;
constexpr double kStep = 1.0 / 60.0;

enum class Screen { Menu, Leaderboard, Play, Continue, Paused, GameOver, Help, Settings, Rename, MenuAfterGame };

struct Case {
    const char* name;
    Screen screen;
};

// The game, played up to one screen, on its own engine and services.
class Game {
public:
    explicit Game(std::uint32_t seed) : services_(Options()), engine_(EngineOptions{.seed = seed, .dataDir = {}}), player_(seed) {
        services_.Attach(engine_, audio_);
        RegisterGameScenes(engine_);
    }
    ~Game() { engine_.SetAudioDevice(nullptr); }

    Engine& engine() { return engine_; }

    void Frames(int n, bool autoplay = false) {
        for (int i = 0; i < n; ++i) {
            engine_.input().BeginFrame();
            if (autoplay) player_.BeforeFrame(engine_);
            engine_.Frame(kStep);
        }
    }
    void Click(const char* name) {
        GameObject* o = engine_.Find(name);
        ASSERT_NE(o, nullptr) << name;
        o->GetComponent<Button>()->Click();
    }

    void Reach(Screen screen) {
        if (screen == Screen::MenuAfterGame) {
            // A game that just beat the best of 1000, as its end left things.
            LastScore::Record(engine_, 4321, 1000);
            SaveGame::SetBestScore(engine_, 4321);
        }
        if (screen == Screen::Menu || screen == Screen::Leaderboard || screen == Screen::Help ||
            screen == Screen::Settings || screen == Screen::Rename || screen == Screen::MenuAfterGame) {
            // The help opens by itself on a first start only.
            if (screen != Screen::Help) engine_.settings().SetInt("help_seen", 1);
            engine_.LoadSceneNow(std::string(MainMenuScene::kPath));
            Frames(90);
            if (screen == Screen::MenuAfterGame) {
                // The keyboard's focus ring, moved from PLAY to RATE.
                engine_.input().BeginFrame();
                engine_.input().PressKey(KeyCode::Tab);
                engine_.Frame(kStep);
            }
            if (screen == Screen::Settings) {
                Click("settings");
                Frames(2);
            }
            if (screen == Screen::Leaderboard || screen == Screen::Rename) {
                // The first press signs in; the leaderboard opens on the press after it.
                for (int i = 0; i < 3 && !LeaderboardOpen(); ++i) {
                    Click("leaderboard");
                    Frames(30);
                }
                ASSERT_TRUE(LeaderboardOpen());
                Frames(30);
            }
            if (screen == Screen::Rename) {
                Click("rename");
                Frames(2);
            }
            return;
        }
        engine_.LoadSceneNow(std::string(PlaySceneData::kPath));
        // Past the countdown and a few moves, so the board has blocks and a score.
        Frames(60 * 8, true);
        if (screen == Screen::Continue) {
            GameObject* panel = engine_.Find("ContinueMenu");  // hidden until offered
            ContinueMenu* offer = panel ? panel->GetComponent<ContinueMenu>() : nullptr;
            ASSERT_NE(offer, nullptr);
            offer->Show();
            Frames(45);
        } else if (screen == Screen::GameOver) {
            ::GameOver* caption = engine_.FindObjectOfType<::GameOver>();
            ASSERT_NE(caption, nullptr);
            caption->Show();
            Frames(60);  // slammed in, not yet gone
        } else if (screen == Screen::Paused) {
            GameObject* overlay = engine_.Find(PlaySceneData::kPausedOverlay);
            ASSERT_NE(overlay, nullptr);
            overlay->GetComponent<Panel>()->Open();
            Frames(1);
        }
    }

private:
    static RunOptions Options() {
        RunOptions o;
        o.reachability = 2;
        return o;
    }
    bool LeaderboardOpen() {
        auto* screen = engine_.FindObjectOfType<LeaderboardScreen>();
        return screen && screen->IsOpen();
    }

    RecordingAudio audio_;
    RunServices services_;
    Engine engine_;
    AutoPlayer player_;
};

class UiGoldenTest : public ::testing::TestWithParam<Case> {
protected:
    struct Picture {
        std::vector<std::uint8_t> rgba;
        int width = 0, height = 0;
    };

    static Picture Draw(Engine& engine, int width, int height, std::string* why) {
        Picture p;
        const auto window = OpenTestWindow(width, height, why);
        if (!window) return p;
        {
            GlRenderer renderer(0, std::make_unique<TtfTextRasterizer>());
            int dw = 0, dh = 0;
            window->DrawableSize(dw, dh);
            renderer.SetDrawableSize(dw, dh);
            renderer.Draw(engine);
            p.rgba = renderer.ReadPixels(p.width, p.height);
        }
        return p;
    }
};

TEST_P(UiGoldenTest, MatchesTheStoredPicture) {
    const Case c = GetParam();
    Game game(7);
    game.Reach(c.screen);
    if (HasFatalFailure()) return;
    const bool update = std::getenv("SHUNT_UPDATE_GOLDEN") && *std::getenv("SHUNT_UPDATE_GOLDEN");
    // The canvas's own shape and a wider window that letterboxes it.
    for (auto [w, h] : {std::pair{360, 640}, std::pair{600, 800}}) {
        const std::string name = std::string(c.name) + "-" + std::to_string(w) + "x" + std::to_string(h);
        SCOPED_TRACE(name);
        std::string why;
        const Picture drawn = Draw(game.engine(), w, h, &why);
        if (drawn.rgba.empty()) GTEST_SKIP() << "no offscreen OpenGL 3.3 here: " << why;
        const fs::path stored = fs::path(SHUNT_GOLDEN_DIR) / (name + ".png");
        if (update) {
            ASSERT_TRUE(Screenshot::SavePng(stored, drawn.rgba, drawn.width, drawn.height, &why)) << why;
            continue;
        }
        Picture want;
        ASSERT_TRUE(Screenshot::LoadPng(stored, want.rgba, want.width, want.height, &why))
            << why << " (SHUNT_UPDATE_GOLDEN=1 writes it)";
        ASSERT_EQ(want.width, drawn.width);
        ASSERT_EQ(want.height, drawn.height);
        std::size_t differing = 0;
        for (std::size_t i = 0; i < want.rgba.size(); i += 4)
            for (std::size_t k = 0; k < 3; ++k)
                if (std::abs(int(want.rgba[i + k]) - int(drawn.rgba[i + k])) > kChannelTolerance) {
                    ++differing;
                    break;
                }
        const double share = static_cast<double>(differing) / static_cast<double>(want.rgba.size() / 4);
        if (share > kMaxDifferingShare) {
            const fs::path actual = fs::path("golden-actual") / (name + ".png");
            std::error_code ec;
            fs::create_directories(actual.parent_path(), ec);
            if (!Screenshot::SavePng(actual, drawn.rgba, drawn.width, drawn.height, &why)) ADD_FAILURE() << why;
            ADD_FAILURE() << differing << " pixels differ (" << share * 100.0 << " %); drawn: " << fs::absolute(actual).string();
        }
    }
}

// On a software rasteriser the depth buffer is cleared once every few frames, each frame
// between drawing into a nearer slice of the depth range. The same game drawn frame by frame
// both ways, over more than a round of slices, in play and under the continue panel (whose
// hole leaves this frame's nearest depth behind) as it closes, must look the same, also
// where faces meet or overlap (a swelling block's in its neighbour's), which only the depth's
// rounding decides.
TEST(DepthSlicesTest, FramesLookAsWithTheirDepthClearedEachTime) {
    for (const Screen screen : {Screen::Play, Screen::Continue}) {
        SCOPED_TRACE(screen == Screen::Play ? "play" : "continue");
        std::vector<std::vector<std::uint8_t>> pictures[2];
        for (const bool every : {true, false}) {
            Game game(7);
            game.Reach(screen);
            if (::testing::Test::HasFatalFailure()) return;
            std::string why;
            const auto window = OpenTestWindow(360, 640, &why);
            if (!window) GTEST_SKIP() << "no offscreen OpenGL 3.3 here: " << why;
            // Elsewhere every frame clears, and the two runs would be alike whatever the slices do.
            if (!GlRenderer::SoftwareRenderer()) GTEST_SKIP() << "depth is sliced on a software rasteriser only";
            GlRenderer renderer(0, std::make_unique<TtfTextRasterizer>());
            renderer.ClearDepthEveryFrame(every);
            int dw = 0, dh = 0;
            window->DrawableSize(dw, dh);
            renderer.SetDrawableSize(dw, dh);
            for (int frame = 0; frame < 40; ++frame) {
                if (screen == Screen::Continue && frame == 20) {
                    GameObject* panel = game.engine().Find("ContinueMenu");
                    ASSERT_NE(panel, nullptr);
                    panel->SetActive(false);  // the scene under its hole shows again
                }
                game.Frames(2, true);
                renderer.Draw(game.engine());
                int w = 0, h = 0;
                pictures[every ? 0 : 1].push_back(renderer.ReadPixels(w, h));
            }
        }
        for (std::size_t frame = 0; frame < pictures[0].size(); ++frame) {
            const auto& cleared = pictures[0][frame];
            const auto& sliced = pictures[1][frame];
            ASSERT_EQ(cleared.size(), sliced.size());
            int apart = 0;
            for (std::size_t i = 0; i < cleared.size(); ++i)
                if (cleared[i] != sliced[i]) ++apart;
            // A fault loses thousands; the driver's own rounding may still pick the other face
            // at a rare pixel.
            EXPECT_LE(apart, 8) << "frame " << frame;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, UiGoldenTest,
                         ::testing::Values(Case{"menu", Screen::Menu}, Case{"leaderboard", Screen::Leaderboard},
                                           Case{"play", Screen::Play}, Case{"continue", Screen::Continue},
                                           Case{"paused", Screen::Paused}, Case{"gameover", Screen::GameOver},
                                           Case{"help", Screen::Help}, Case{"settings", Screen::Settings},
                                           Case{"rename", Screen::Rename},
                                           Case{"menuaftergame", Screen::MenuAfterGame}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
}  // namespace
