// What the player must be able to read and tell apart, whatever colour the background has
// drifted to: every text and button of both scenes against every background the drift can
// reach, and the blue gem against every level's blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Material.h"
#include "platform/Text.h"
#include "scenes/GameScenes.h"
#include "scenes/MainMenuScene.h"
#include "scenes/PlaySceneData.h"

namespace {
constexpr double kMinContrast = 4.5;

double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double Luminance(Color c) { return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b); }
double Contrast(Color a, Color b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// `top` blended over `under` the way the window blends (in the stored colour values).
Color Over(Color top, Color under) {
    const float a = top.a;
    return {top.r * a + under.r * (1 - a), top.g * a + under.g * (1 - a), top.b * a + under.b * (1 - a), 1.0f};
}

// The drift is a random walk clamped to [0, 1] per channel, in steps of at most 0.01 per
// frame: given time it reaches every colour of the cube. A grid of it, corners included.
std::vector<Color> DriftRange() {
    std::vector<Color> out;
    constexpr int kSteps = 10;
    for (int r = 0; r <= kSteps; ++r)
        for (int g = 0; g <= kSteps; ++g)
            for (int b = 0; b <= kSteps; ++b)
                out.push_back({r / float(kSteps), g / float(kSteps), b / float(kSteps), 1.0f});
    return out;
}

// The worst contrast of `text` over the range, and the background it happens on.
double WorstTextContrast(const Text& text, Color& worstBackground) {
    double worst = 1e9;
    for (Color bg : DriftRange()) {
        const Color behind = text.outlineWidth > 0.0f ? Over(text.outline, bg) : bg;
        const double c = Contrast(text.color, behind);
        if (c < worst) {
            worst = c;
            worstBackground = bg;
        }
    }
    return worst;
}

// A button reads against a background when either of its edge lines does.
double WorstButtonContrast(const Image& face, Color& worstBackground) {
    double worst = 1e9;
    for (Color bg : DriftRange()) {
        double c = Contrast(face.color, bg);
        if (face.edgeWidth > 0.0f)
            c = std::max({c, Contrast(Over(face.edgeOuter, bg), bg), Contrast(Over(face.edgeInner, bg), bg)});
        if (c < worst) {
            worst = c;
            worstBackground = bg;
        }
    }
    return worst;
}

std::string Show(Color c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

class ReadabilityTest : public ::testing::TestWithParam<std::string_view> {
protected:
    void SetUp() override {
        RegisterGameScenes(engine_);
        engine_.LoadSceneNow(std::string(GetParam()));
    }
    Engine engine_;
};

TEST_P(ReadabilityTest, EveryTextKeepsItsContrastOnEveryBackground) {
    int texts = 0;
    for (Component* c : engine_.Components()) {
        const auto* text = dynamic_cast<const Text*>(c);
        if (!text) continue;
        ++texts;
        Color bg;
        const double worst = WorstTextContrast(*text, bg);
        EXPECT_GE(worst, kMinContrast) << "'" << text->gameObject().name() << "' (" << text->text() << ") reaches "
                                       << worst << ":1 on " << Show(bg);
    }
    EXPECT_GT(texts, 3) << "the scene's texts were not found";
}

TEST_P(ReadabilityTest, EveryButtonStandsOutFromEveryBackground) {
    int buttons = 0;
    for (Component* c : engine_.Components()) {
        const auto* button = dynamic_cast<const Button*>(c);
        if (!button) continue;
        const Image* face = button->gameObject().GetComponent<Image>();
        if (!face || face->sprite != "button") continue;  // the panels' click-catching backdrops
        ++buttons;
        Color bg;
        const double worst = WorstButtonContrast(*face, bg);
        EXPECT_GE(worst, kMinContrast) << "button '" << button->gameObject().name() << "' reaches " << worst << ":1 on "
                                       << Show(bg);
    }
    EXPECT_GT(buttons, 0);
}

INSTANTIATE_TEST_SUITE_P(Scenes, ReadabilityTest, ::testing::Values(MainMenuScene::kPath, PlaySceneData::kPath),
                         [](const auto& info) { return info.index == 0 ? std::string("Menu") : std::string("Play"); });

// CIE 1976 colour difference in L*a*b* (D65): about 2.3 is just noticeable, past 30 two
// colours are plainly different ones.
double DeltaE(Color a, Color b) {
    auto lab = [](Color c) {
        const double r = Linear(c.r), g = Linear(c.g), bl = Linear(c.b);
        const double x = (0.4124 * r + 0.3576 * g + 0.1805 * bl) / 0.95047;
        const double y = 0.2126 * r + 0.7152 * g + 0.0722 * bl;
        const double z = (0.0193 * r + 0.1192 * g + 0.9505 * bl) / 1.08883;
        auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
        return std::array<double, 3>{116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
    };
    const auto p = lab(a), q = lab(b);
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
}

TEST(BlueGemColourTest, DiffersFromEveryLevelsBlocks) {
    for (const auto& level : GameScenes::LevelMaterials()) {
        SCOPED_TRACE(level->name);
        EXPECT_GT(DeltaE(GameScenes::kBlueGemColor, level->color), 30.0);
        EXPECT_GT(DeltaE(GameScenes::kBlueGemGlow, level->color), 30.0);
    }
}
}  // namespace
