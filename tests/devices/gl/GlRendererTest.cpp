// Draws tiny fixed scenes offscreen and reads the pixels back.
#include "devices/gl/GlRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "devices/gl/StbTextRasterizer.h"
#include "devices/gl/TextCache.h"
#include "devices/sdl/SdlWindow.h"
#include "devices/sdl/TtfTextRasterizer.h"
#include "devices/sdl/SdlTestEnv.h"
#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/Image.h"
#include "platform/Light.h"
#include "platform/Engine.h"
#include "platform/Material.h"
#include "platform/MeshRenderer.h"
#include "platform/ParticleSystem.h"
#include "platform/Text.h"
#include "platform/UIRect.h"

namespace {
struct Frame {
    std::vector<std::uint8_t> rgba;
    int width = 0, height = 0;
    const std::uint8_t* At(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

struct Centroid {
    double x = 0, y = 0;
    int count = 0;
};

class GlRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Open(360, 640)) GTEST_SKIP() << "no offscreen OpenGL 3.3 here: " << why_;
    }
    // A window of its own per size: the offscreen driver's GL surface keeps the size it was
    // made with.
    bool Open(int width, int height) {
        renderer_.reset();
        window_.reset();
        window_ = OpenTestWindow(width, height, &why_);
        if (!window_) return false;
        UseText(std::make_unique<TtfTextRasterizer>());
        width_ = width;
        height_ = height;
        return true;
    }
    // The renderer anew with these texts' glyphs.
    void UseText(std::unique_ptr<TextRasterizer> text) {
        renderer_.reset();
        renderer_ = std::make_unique<GlRenderer>(0, std::move(text));
    }
    void TearDown() override {
        renderer_.reset();
        window_.reset();
    }

    Frame Render(Engine& engine, int width, int height) {
        if ((width != width_ || height != height_) && !Open(width, height)) ADD_FAILURE() << why_;
        int dw = 0, dh = 0;
        window_->DrawableSize(dw, dh);
        renderer_->SetDrawableSize(dw, dh);
        renderer_->Draw(engine);
        Frame f;
        f.rgba = renderer_->ReadPixels(f.width, f.height);
        return f;
    }

    // The game's camera: isometric, looking at the middle of the 5 × 5 board.
    static void AddCamera(Engine& engine, Color background) {
        GameObject& o = engine.CreateObject("Main Camera");
        o.SetTag("MainCamera");
        auto& cam = o.AddComponent<Camera>();
        cam.backgroundColor = background;
        cam.orthographicSize = 4.6f;
        o.transform().SetEulerAngles(Vector3(30.0f, 45.0f, 0.0f));
        const Vector3 forward = o.transform().rotation() * Vector3(0, 0, 1);
        o.transform().SetPosition(Vector3(2.0f, 0.0f, 2.0f) - forward * 20.0f);
    }
    // A cube at (row, column) that shows only its emission.
    static void AddCube(Engine& engine, int row, int column, Color emission, Color base = Color::Black()) {
        GameObject& o = engine.CreateObject("Cube");
        o.transform().SetPosition(Vector3(static_cast<float>(column), 0.0f, static_cast<float>(row)));
        auto material = std::make_shared<Material>("m", base);
        material->SetColor("_EmissionColor", emission);
        o.AddComponent<MeshRenderer>(MeshRenderer::Mesh::Cube, material);
    }

    // A plain UI image of `size` at `at` in layer `order`.
    static Image& AddImage(Engine& engine, const char* name, Vector3 at, Vector2 size, Color color, int order) {
        GameObject& o = engine.CreateObject(name);
        o.transform().SetPosition(at);
        o.AddComponent<UIRect>(size, order);
        return o.AddComponent<Image>(color);
    }

    std::unique_ptr<SdlWindow> window_;
    std::unique_ptr<GlRenderer> renderer_;
    std::string why_;
    int width_ = 0, height_ = 0;
};

Centroid Find(const Frame& f, int r, int g, int b) {
    Centroid c;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const std::uint8_t* p = f.At(x, y);
            if (std::abs(p[0] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[2] - b) < 40) {
                c.x += x;
                c.y += y;
                ++c.count;
            }
        }
    if (c.count) {
        c.x /= c.count;
        c.y /= c.count;
    }
    return c;
}

// How many channel values of two frames of one size are more than `tolerance` apart.
int ChannelsApart(const Frame& a, const Frame& b, int tolerance) {
    int apart = 0;
    for (std::size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i)
        if (std::abs(int(a.rgba[i]) - int(b.rgba[i])) > tolerance) ++apart;
    return apart;
}

double MeanBrightness(const Frame& f) {
    double sum = 0;
    for (std::size_t i = 0; i < f.rgba.size(); i += 4) sum += f.rgba[i] + f.rgba[i + 1] + f.rgba[i + 2];
    return sum / static_cast<double>(f.rgba.size() / 4);
}
}  // namespace

TEST_F(GlRendererTest, BoardCornersLandWhereTheIsometricConventionPutsThem) {
    Engine engine;
    AddCamera(engine, Color::Black());
    AddCube(engine, 0, 0, {1, 0, 0, 1});  // red
    AddCube(engine, 4, 0, {0, 1, 0, 1});  // green: the next rows
    AddCube(engine, 0, 4, {0, 0, 1, 1});  // blue: the next columns
    AddCube(engine, 4, 4, {1, 1, 0, 1});  // yellow: far corner
    const Frame f = Render(engine, 360, 640);
    const Centroid red = Find(f, 255, 0, 0), green = Find(f, 0, 255, 0), blue = Find(f, 0, 0, 255),
                   yellow = Find(f, 255, 255, 0);
    ASSERT_GT(red.count, 20);
    ASSERT_GT(green.count, 20);
    ASSERT_GT(blue.count, 20);
    ASSERT_GT(yellow.count, 20);
    // Image rows run top down: a larger y is lower on screen.
    EXPECT_GT(red.y, yellow.y + 50) << "cell (0,0) must sit below cell (4,4)";
    EXPECT_LT(green.x, red.x - 50) << "the next row goes left";
    EXPECT_LT(green.y, red.y - 20) << "and up";
    EXPECT_GT(blue.x, red.x + 50) << "the next column goes right";
    EXPECT_LT(blue.y, red.y - 20) << "and up";
    EXPECT_NEAR(red.x, yellow.x, 3.0) << "the board's diagonal runs straight up the screen";
}

TEST_F(GlRendererTest, WhiteEmissionIsBrighterThanNone) {
    const Color grey{0.4f, 0.4f, 0.4f, 1.0f};
    Engine glowing;
    AddCamera(glowing, Color::Black());
    AddCube(glowing, 2, 2, Color::White(), grey);
    Engine plain;
    AddCamera(plain, Color::Black());
    AddCube(plain, 2, 2, Color::Black(), grey);
    const double lit = MeanBrightness(Render(plain, 360, 640));
    const double glow = MeanBrightness(Render(glowing, 360, 640));
    EXPECT_GT(lit, 1.0) << "the plain cube must still be drawn";
    EXPECT_GT(glow, lit * 1.3);
}

TEST_F(GlRendererTest, LetterboxKeepsTheCanvasPortraitAtAnyWindowShape) {
    Engine engine;
    AddCamera(engine, {1.0f, 0.0f, 1.0f, 1.0f});  // magenta canvas, black bars
    for (auto [w, h] : {std::pair{1000, 700}, std::pair{400, 1000}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const Frame f = Render(engine, w, h);
        int minX = f.width, maxX = -1, minY = f.height, maxY = -1;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                const std::uint8_t* p = f.At(x, y);
                if (p[0] > 200 && p[1] < 50 && p[2] > 200) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
            }
        ASSERT_GE(maxX, 0) << "no canvas drawn";
        const double cw = maxX - minX + 1, ch = maxY - minY + 1;
        EXPECT_NEAR(cw / ch, 9.0 / 16.0, 2.0 / ch);
        // It fills the tighter axis and is centred on the other.
        EXPECT_TRUE(cw == f.width || ch == f.height);
        EXPECT_NEAR(minX, f.width - 1 - maxX, 1.0);
        EXPECT_NEAR(minY, f.height - 1 - maxY, 1.0);
        const std::uint8_t* corner = f.At(0, 0);
        EXPECT_LT(corner[0] + corner[1] + corner[2], 30) << "the bars are black";
    }
}

TEST_F(GlRendererTest, TextCacheKeepsOnlyTheInkAndRasterisesABlankLineOnce) {
    // A line of 12 x 8 pixels, inked at (5, 2) and (7, 4) only; or nothing inked at all.
    struct Fake : TextRasterizer {
        int calls = 0;
        bool HasFont() const override { return true; }
        bool Rasterize(std::string_view text, int, bool, int, int, std::uint32_t, TextPicture& out) override {
            ++calls;
            out.width = 12;
            out.height = 8;
            out.rgba.assign(12 * 8 * 4, 0);
            if (text != " ")
                for (const auto& [x, y] : {std::pair{5, 2}, std::pair{7, 4}}) out.rgba[(y * 12 + x) * 4 + 3] = 255;
            return true;
        }
    };
    auto fake = std::make_unique<Fake>();
    Fake& rasterizer = *fake;
    TextCache cache(std::move(fake));
    const TextCache::Entry* e = cache.Get(1, "ab", 20, false, 1, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->width, 12);
    EXPECT_EQ(e->height, 8);
    // The ink and a clear pixel round it.
    EXPECT_EQ(e->inkX, 4);
    EXPECT_EQ(e->inkY, 1);
    EXPECT_EQ(e->inkWidth, 5);
    EXPECT_EQ(e->inkHeight, 5);
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(cache.Get(2, " ", 20, false, 1, frame), nullptr);
    EXPECT_EQ(rasterizer.calls, 2);
}

// Two glyph-like blocks with soft edges, far apart, and a lone dot: a zoomed text's spans
// leave out the clear texels between and round them.
struct Blobs : TextRasterizer {
    static constexpr int kW = 90, kH = 40;
    bool HasFont() const override { return true; }
    bool Rasterize(std::string_view, int, bool, int, int, std::uint32_t, TextPicture& out) override {
        out.width = kW;
        out.height = kH;
        out.rgba.assign(kW * kH * 4, 0);
        const auto ink = [&](int x, int y, std::uint8_t a) {
            std::uint8_t* p = &out.rgba[static_cast<std::size_t>(y * kW + x) * 4];
            p[0] = 255, p[1] = static_cast<std::uint8_t>(40 + x), p[2] = static_cast<std::uint8_t>(4 * y), p[3] = a;
        };
        for (int y = 6; y < 34; ++y)
            for (int x = 4; x < 20; ++x) ink(x, y, x == 4 || y == 6 ? 90 : 255);
        for (int y = 10; y < 30; ++y)
            for (int x = 62; x < 85; ++x) ink(x, y, y == 29 ? 40 : 230);
        ink(40, 20, 255);
        return true;
    }
};

TEST_F(GlRendererTest, AZoomedTextsInkSpansCoverEveryPixelAFilteredReadOfItsInkReaches) {
    TextCache cache(std::make_unique<Blobs>());
    const TextCache::Entry* e = cache.Get(1, "zoom", 20, false, 1, 0);
    ASSERT_NE(e, nullptr);
    ASSERT_GT(e->spanCount, 1);
    TextPicture picture;
    Blobs().Rasterize("", 0, false, 0, 0, 0, picture);
    const auto inSpan = [&](float x, float y) {  // a position in texels of the ink part
        int hits = 0;
        for (int i = 0; i < e->spanCount; ++i) {
            const auto& s = e->spans[static_cast<std::size_t>(i)];
            hits += x >= s.x0 && x < s.x1 && y >= s.y0 && y < s.y1;
        }
        return hits;
    };
    // A filtered read at (x, y) takes the texels round (x - 0.5, y - 0.5): every position
    // within 1.5 texels of an inked one's corner, inside the ink part, is in exactly one span.
    int covered = 0, left = 0;
    for (float y = 0.125f; y < static_cast<float>(e->inkHeight); y += 0.25f)
        for (float x = 0.125f; x < static_cast<float>(e->inkWidth); x += 0.25f) {
            bool reaches = false;
            for (int ty = static_cast<int>(std::floor(y - 0.5f)); ty <= static_cast<int>(std::floor(y - 0.5f)) + 1; ++ty)
                for (int tx = static_cast<int>(std::floor(x - 0.5f)); tx <= static_cast<int>(std::floor(x - 0.5f)) + 1; ++tx) {
                    const int px = e->inkX + tx, py = e->inkY + ty;
                    if (px >= 0 && py >= 0 && px < Blobs::kW && py < Blobs::kH)
                        reaches |= picture.rgba[static_cast<std::size_t>(py * Blobs::kW + px) * 4 + 3] != 0;
                }
            const int hits = inSpan(x, y);
            EXPECT_LE(hits, 1) << "spans overlap at " << x << ", " << y;
            if (reaches) {
                EXPECT_EQ(hits, 1) << "a read of ink at " << x << ", " << y << " is left out";
            }
            (hits ? covered : left) += 1;
        }
    EXPECT_GT(left, covered / 4) << "the gaps between the blobs are left out";
}

TEST_F(GlRendererTest, AZoomedTextDrawnAsItsInkSpansLooksAsDrawnWhole) {
    UseText(std::make_unique<Blobs>());
    Engine engine;
    AddCamera(engine, Color{0.2f, 0.6f, 0.3f, 1.0f});
    // Stripes under it: a span's edge blended twice or left out shows against them.
    for (int i = 0; i < 8; ++i)
        AddImage(engine, "Stripe", Vector3(45.0f + 90.0f * static_cast<float>(i), 640.0f, 0.0f), Vector2(45.0f, 1280.0f),
                 Color{0.1f * static_cast<float>(i), 0.2f, 0.8f, 1.0f}, 1);
    GameObject& label = engine.CreateObject("Zoom");
    label.AddComponent<UIRect>(Vector2(700.0f, 300.0f), 2);
    Text& text = label.AddComponent<Text>("zoom", 20.0f);
    text.color = Color{1.0f, 1.0f, 0.9f, 0.9f};
    for (const float scale : {3.3f, 7.7f}) {
        SCOPED_TRACE(scale);
        // Between pixels, and past the canvas's left edge at the larger scale.
        label.transform().SetPosition(Vector3(371.3f, 655.7f, 0.0f));
        label.transform().SetLocalScale(Vector3(scale));
        renderer_->DrawTextsWhole(false);
        const Frame spans = Render(engine, 360, 640);
        renderer_->DrawTextsWhole(true);
        const Frame whole = Render(engine, 360, 640);
        ASSERT_EQ(spans.rgba.size(), whole.rgba.size());
        EXPECT_EQ(ChannelsApart(spans, whole, 1), 0);
        text.enabled = false;
        const Frame none = Render(engine, 360, 640);
        text.enabled = true;
        EXPECT_GT(ChannelsApart(whole, none, 8), 3000) << "the blobs show, large";
    }
}

TEST_F(GlRendererTest, TextBetweenPixelsLandsOnWholeOnesUnblurredWhileScaledTextStaysFiltered) {
    // Two lone white pixels: drawn a texel a pixel they stay two full pixels wherever the line
    // is laid out; filtered between pixels, each would smear over four.
    struct Dots : TextRasterizer {
        bool HasFont() const override { return true; }
        bool Rasterize(std::string_view, int, bool, int, int, std::uint32_t, TextPicture& out) override {
            out.width = 12;
            out.height = 8;
            out.rgba.assign(12 * 8 * 4, 0);
            for (const auto& [x, y] : {std::pair{5, 2}, std::pair{8, 5}})
                std::fill_n(out.rgba.begin() + (y * 12 + x) * 4, 4, std::uint8_t{255});
            return true;
        }
    };
    UseText(std::make_unique<Dots>());
    Engine engine;
    const float px = UIRect::kHeight / 640.0f;  // canvas units a pixel at 360 x 640
    GameObject& label = engine.CreateObject("Label");
    label.AddComponent<UIRect>(Vector2(200.0f, 100.0f));
    Text& text = label.AddComponent<Text>("dots", 20.0f);
    text.color = Color::White();
    struct Count {
        int full = 0, partial = 0;
    };
    auto count = [](const Frame& f) {
        Count c;
        const std::uint8_t* ground = f.At(0, 0);
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                const std::uint8_t* p = f.At(x, y);
                if (p[0] > 250 && p[1] > 250 && p[2] > 250)
                    ++c.full;
                else if (std::abs(p[0] - ground[0]) > 8)
                    ++c.partial;
            }
        return c;
    };
    for (const float shift : {0.0f, 0.25f, 0.5f, 0.8f}) {
        SCOPED_TRACE(shift);
        label.transform().SetPosition(Vector3(UIRect::kWidth / 2 + shift * px, UIRect::kHeight / 2 + shift * px, 0.0f));
        const Count c = count(Render(engine, 360, 640));
        EXPECT_EQ(c.full, 2);
        EXPECT_EQ(c.partial, 0);
    }
    label.transform().SetLocalScale(Vector3(1.5f));
    const Count scaled = count(Render(engine, 360, 640));
    EXPECT_GT(scaled.partial, 2) << "a scaled line is filtered, not blown up pixel by pixel";
}

// Texts share one texture and are drawn a run at a time. Each keeps its own picture, also when
// the texture fills up in the middle of a run and is painted over, and images between texts
// keep the order they are layered in.
TEST_F(GlRendererTest, TextsDrawnInRunsKeepTheirPicturesAndTheirLayers) {
    // Each text a solid block of its own colour, wide enough that a full row of the shared
    // texture holds one: eight of them cannot all fit in it at once.
    struct Blocks : TextRasterizer {
        bool HasFont() const override { return true; }
        bool Rasterize(std::string_view text, int, bool, int, int, std::uint32_t, TextPicture& out) override {
            const int i = text.back() - '0';
            out.width = TextCache::kAtlasWidth - 20;
            out.height = TextCache::kAtlasHeight / 7;
            out.rgba.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4);
            const std::uint8_t rgba[4] = {static_cast<std::uint8_t>(i & 1 ? 255 : 0), static_cast<std::uint8_t>(i & 2 ? 255 : 0),
                                          static_cast<std::uint8_t>(i & 4 ? 255 : 60), 255};
            for (std::size_t p = 0; p < out.rgba.size(); p += 4) std::copy_n(rgba, 4, out.rgba.begin() + static_cast<std::ptrdiff_t>(p));
            return true;
        }
    };
    UseText(std::make_unique<Blocks>());
    Engine engine;
    AddCamera(engine, Color::Black());
    for (int i = 0; i < 8; ++i) {
        GameObject& o = engine.CreateObject("Block");
        o.transform().SetPosition(Vector3(360.0f, 1200.0f - 150.0f * static_cast<float>(i), 0.0f));
        o.AddComponent<UIRect>(Vector2(300.0f, 60.0f), 1);
        o.AddComponent<Text>("t" + std::to_string(i), 40.0f).color = Color::White();
    }
    // Over the right half of block 7 a grey card, and over the card's middle block 5 again.
    AddImage(engine, "Card", Vector3(560.0f, 150.0f, 0.0f), Vector2(320.0f, 200.0f), Color{0.5f, 0.5f, 0.5f, 1.0f}, 2);
    GameObject& top = engine.CreateObject("OnTop");
    top.transform().SetPosition(Vector3(560.0f, 150.0f, 0.0f));
    top.AddComponent<UIRect>(Vector2(150.0f, 30.0f), 3);
    top.AddComponent<Text>("u5", 40.0f).color = Color::White();

    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        const Frame f = Render(engine, 360, 640);
        const auto at = [&](float x, float y) {
            return f.At(static_cast<int>(x * 0.5f), static_cast<int>((UIRect::kHeight - y) * 0.5f));
        };
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(i);
            const std::uint8_t* p = at(300.0f, 1200.0f - 150.0f * static_cast<float>(i));
            EXPECT_NEAR(p[0], i & 1 ? 255 : 0, 3);
            EXPECT_NEAR(p[1], i & 2 ? 255 : 0, 3);
            EXPECT_NEAR(p[2], i & 4 ? 255 : 60, 3);
        }
        const std::uint8_t* card = at(470.0f, 110.0f);
        EXPECT_NEAR(card[0], 128, 3);
        EXPECT_NEAR(card[1], 128, 3);
        const std::uint8_t* onTop = at(560.0f, 150.0f);
        EXPECT_NEAR(onTop[0], 255, 3);
        EXPECT_NEAR(onTop[1], 0, 3);
        EXPECT_NEAR(onTop[2], 255, 3);
    }
}

// A screen with more text than the atlas holds must not empty it every frame: it grows, and at
// its largest the texts that do not fit get textures of their own.
TEST_F(GlRendererTest, ATextAtlasThatKeepsFillingUpGrowsThenLeavesTheRestOut) {
    struct Wide : TextRasterizer {
        bool HasFont() const override { return true; }
        bool Rasterize(std::string_view, int, bool, int, int, std::uint32_t, TextPicture& out) override {
            out.width = 1000;
            out.height = 100;
            out.rgba.assign(static_cast<std::size_t>(out.width) * out.height * 4, 255);
            return true;
        }
    };
    TextCache cache(std::make_unique<Wide>());
    int flushes = 0;
    cache.OnAtlasReset([&] { ++flushes; });
    // One row of the atlas a text: 5 of them fill the first 512 rows.
    std::vector<bool> inAtlas;
    for (std::uint64_t version = 1; version <= 60; ++version) inAtlas.push_back(cache.Get(version, "w", 20, false, 1, 0)->inAtlas);
    EXPECT_EQ(cache.AtlasHeight(), TextCache::kAtlasMaxHeight);
    EXPECT_EQ(cache.AtlasResets(), 3u);  // emptied once, then grown twice
    EXPECT_EQ(flushes, 3);
    EXPECT_TRUE(inAtlas[39]);
    EXPECT_FALSE(inAtlas[40]);  // 20 rows of 102 fill 2048: the 41st picture since the last growth
    // Long after, a full atlas is emptied again as usual.
    for (std::uint64_t version = 100; version < 130; ++version) cache.Get(version, "w", 20, false, 1, 500);
    EXPECT_EQ(cache.AtlasResets(), 4u);
    EXPECT_EQ(cache.AtlasHeight(), TextCache::kAtlasMaxHeight);
}

// An opaque card over the whole canvas (a full-screen ad) hides the scene and the UI before it,
// which are then not drawn at all; one that lets anything through hides nothing.
TEST_F(GlRendererTest, AnOpaqueCardOverTheWholeCanvasHidesWhatIsBeforeIt) {
    struct Case {
        const char* name;
        float alpha;
        float width;
        bool hidden;
    };
    for (const Case c : {Case{"opaque", 1.0f, UIRect::kWidth, true}, Case{"see-through", 0.5f, UIRect::kWidth, false},
                         Case{"narrower than the canvas", 1.0f, UIRect::kWidth - 200.0f, false}}) {
        SCOPED_TRACE(c.name);
        Engine engine;
        AddCamera(engine, Color::Black());
        // Red at the board's left and right ends, green at the canvas's left edge: beside the
        // narrower card.
        AddCube(engine, 0, 4, {1, 0, 0, 1});
        AddCube(engine, 4, 0, {1, 0, 0, 1});
        AddImage(engine, "Before", Vector3(40.0f, 1100.0f, 0.0f), Vector2(80.0f, 100.0f), Color{0, 1, 0, 1}, 0);
        AddImage(engine, "Card", Vector3(UIRect::kWidth / 2, UIRect::kHeight / 2, 0.0f), Vector2(c.width, UIRect::kHeight),
                 Color{0, 0, 1, c.alpha}, 1);
        AddImage(engine, "After", Vector3(UIRect::kWidth / 2, 200.0f, 0.0f), Vector2(300.0f, 100.0f), Color{1, 1, 1, 1}, 2);
        const Frame f = Render(engine, 360, 640);
        int red = 0, green = 0, white = 0;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                const std::uint8_t* p = f.At(x, y);
                red += p[0] > 100 && p[1] < 60;
                green += p[1] > 100 && p[0] < 60;
                white += p[0] > 240 && p[1] > 240 && p[2] > 240;
            }
        EXPECT_EQ(red == 0, c.hidden) << red << " red pixels";
        EXPECT_EQ(green == 0, c.hidden) << green << " green pixels";
        EXPECT_GT(white, 100 * 30);  // the card after it shows in every case (150 x 50 pixels)
    }
}

// Scene objects wholly under an open panel are left out, which must change no pixel: those
// partly beside it, or in front of it on the screen's other side, are drawn.
TEST_F(GlRendererTest, ObjectsWhollyUnderAPanelAreLeftOutAsIfDrawn) {
    Engine engine;
    AddCamera(engine, Color{0.2f, 0.2f, 0.3f, 1.0f});
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 5; ++column)
            AddCube(engine, row, column, {0.2f * static_cast<float>(row), 0.2f * static_cast<float>(column), 0.5f, 1.0f},
                    Color{0.5f, 0.5f, 0.5f, 1.0f});
    // Over the left part of the board and off the canvas's middle, up and down.
    AddImage(engine, "Panel", Vector3(225.0f, 800.0f, 0.0f), Vector2(450.0f, 700.0f), Color{0.1f, 0.1f, 0.1f, 1.0f}, 1);
    renderer_->DrawAllUnderPanels(true);
    const Frame all = Render(engine, 360, 640);
    renderer_->DrawAllUnderPanels(false);
    const Frame some = Render(engine, 360, 640);
    EXPECT_GT(renderer_->LeftOutUnderPanel(), 0);
    EXPECT_LT(renderer_->LeftOutUnderPanel(), 25);
    ASSERT_EQ(all.rgba.size(), some.rgba.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < all.rgba.size(); ++i) differ += all.rgba[i] != some.rgba[i];
    EXPECT_EQ(differ, 0u);
}

// Writing into the atlas after the frame has drawn from it makes a software driver finish the
// whole frame so far first. New texts (a count-up behind a card, the overlay line) are made
// before the frame draws, and still come out where they are drawn.
TEST_F(GlRendererTest, NewTextsAreMadeBeforeTheFrameDrawsAnything) {
    Engine engine;
    AddCamera(engine, Color::Black());
    const auto addText = [&](const char* name, float y, int order) -> Text& {
        GameObject& o = engine.CreateObject(name);
        o.transform().SetPosition(Vector3(UIRect::kWidth / 2, y, 0.0f));
        o.AddComponent<UIRect>(Vector2(600.0f, 120.0f), order);
        Text& t = o.AddComponent<Text>("0", 80.0f);
        t.color = Color{1.0f, 1.0f, 0.0f, 1.0f};
        return t;
    };
    Text& under = addText("Under", 300.0f, 0);
    AddImage(engine, "Card", Vector3(UIRect::kWidth / 2, 640.0f, 0.0f), Vector2(400.0f, 200.0f), Color{0.0f, 0.0f, 1.0f, 1.0f}, 1);
    Text& over = addText("Over", 1000.0f, 2);
    for (int frame = 0; frame < 4; ++frame) {
        under.SetText(std::to_string(frame * 11));
        over.SetText(std::to_string(frame * 7 + 1));
        renderer_->SetOverlayLine("frame " + std::to_string(frame));
        const Frame f = Render(engine, 360, 640);
        // Both texts show, in their halves of the canvas (rows run top down, y up).
        int top = 0, bottom = 0;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                if (const std::uint8_t* p = f.At(x, y); p[0] > 200 && p[1] > 200 && p[2] < 60) ++(y < f.height / 2 ? top : bottom);
        EXPECT_GT(top, 50) << "frame " << frame;
        EXPECT_GT(bottom, 50) << "frame " << frame;
    }
    EXPECT_EQ(renderer_->TextsMadeWhileDrawing(), 0u);
}

// The browser's glyphs (stb_truetype) go through the same text textures and land where the
// desktop's (SDL2_ttf) do, at about the same size, outline included.
TEST_F(GlRendererTest, BothTextRasterizersDrawALabelAlike) {
    Engine engine;
    AddCamera(engine, Color::Black());
    GameObject& label = engine.CreateObject("Label");
    label.transform().SetPosition(Vector3(UIRect::kWidth / 2, UIRect::kHeight / 2, 0.0f));
    label.AddComponent<UIRect>(Vector2(600.0f, 160.0f));
    Text& text = label.AddComponent<Text>("SHUNT 42", 100.0f);
    text.SetBold(true);
    text.color = Color{1.0f, 1.0f, 0.0f, 1.0f};

    struct Box {
        int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1, yellow = 0, dark = 0;
    };
    auto measure = [](const Frame& f) {
        Box b;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                const std::uint8_t* p = f.At(x, y);
                if (p[0] > 200 && p[1] > 200 && p[2] < 60) {
                    ++b.yellow;
                    b.left = std::min(b.left, x);
                    b.right = std::max(b.right, x);
                    b.top = std::min(b.top, y);
                    b.bottom = std::max(b.bottom, y);
                }
                // The outline (tinted with the glyphs): dark, but not the black background.
                if (p[0] + p[1] + p[2] >= 12 && std::max({p[0], p[1], p[2]}) < 40) ++b.dark;
            }
        return b;
    };
    const Box ttf = measure(Render(engine, 360, 640));
    UseText(std::make_unique<StbTextRasterizer>());
    const Box stb = measure(Render(engine, 360, 640));
    ASSERT_GT(ttf.yellow, 200);
    ASSERT_GT(stb.yellow, 200);
    EXPECT_NEAR((stb.left + stb.right) / 2.0, (ttf.left + ttf.right) / 2.0, 4.0);
    EXPECT_NEAR((stb.top + stb.bottom) / 2.0, (ttf.top + ttf.bottom) / 2.0, 6.0);
    EXPECT_NEAR(stb.right - stb.left, ttf.right - ttf.left, 0.1 * (ttf.right - ttf.left));
    EXPECT_NEAR(stb.yellow, ttf.yellow, 0.25 * ttf.yellow);
    EXPECT_GT(stb.dark, 50);
    EXPECT_GT(ttf.dark, 50);
}

// An open panel is drawn cheaply by leaving out what its opaque card hides. The picture must
// be the one drawn in full: the same fixture with a card a hair short of opaque (which turns
// the shortcut off) gives the reference.
TEST_F(GlRendererTest, AnOpenPanelLooksTheSameAsOneDrawnInFull) {
    Engine engine;
    AddCamera(engine, Color{0.1f, 0.3f, 0.8f, 1.0f});
    AddCube(engine, 2, 2, Color{1.0f, 0.1f, 0.1f, 1.0f});  // behind the card, mostly
    AddCube(engine, 0, 4, Color{0.1f, 1.0f, 0.1f, 1.0f});
    const auto image = [&](const char* name, Vector3 at, Vector2 size, Color color, int order) -> Image& {
        return AddImage(engine, name, at, size, color, order);
    };
    const Vector3 centre(UIRect::kWidth / 2, UIRect::kHeight / 2, 0.0f);
    image("Hidden", centre, Vector2(300.0f, 300.0f), Color{1.0f, 0.0f, 1.0f, 1.0f}, 1);
    // Across the card's edge, and inside its rounded corner, where the card is see-through.
    image("Straddling", Vector3(360.0f, 260.0f, 0.0f), Vector2(200.0f, 140.0f), Color{0.0f, 1.0f, 0.0f, 1.0f}, 1);
    image("Corner", Vector3(78.0f, 1126.0f, 0.0f), Vector2(40.0f, 40.0f), Color{1.0f, 1.0f, 0.0f, 1.0f}, 1);
    GameObject& label = engine.CreateObject("Label");
    label.transform().SetPosition(Vector3(360.0f, 900.0f, 0.0f));
    label.AddComponent<UIRect>(Vector2(400.0f, 80.0f), 1);
    label.AddComponent<Text>("UNDER", 60.0f);
    // A panel as the game builds one: a backdrop that blocks presses, and the card on it.
    Image& backdrop = image("Backdrop", centre, Vector2(UIRect::kWidth, UIRect::kHeight),
                            Color{0.0f, 0.0f, 0.02f, 0.7f}, 10);
    backdrop.gameObject().AddComponent<Button>().interactable = false;
    Image& card = image("Card", centre, Vector2(600.0f, 900.0f), Color{0.1f, 0.1f, 0.16f, 1.0f}, 11);
    card.sprite = "panel";
    card.cornerRadius = 60.0f;
    card.edgeWidth = 5.0f;
    card.edgeOuter = Color{0.0f, 0.0f, 0.0f, 0.6f};
    card.edgeInner = Color{1.0f, 1.0f, 1.0f, 0.5f};
    GameObject& title = engine.CreateObject("Title");
    title.transform().SetPosition(Vector3(360.0f, 1000.0f, 0.0f));
    title.AddComponent<UIRect>(Vector2(500.0f, 80.0f), 12);
    title.AddComponent<Text>("ON TOP", 60.0f);

    const Frame shortcut = Render(engine, 360, 640);
    card.color.a = 0.998f;
    const Frame full = Render(engine, 360, 640);
    ASSERT_EQ(shortcut.rgba.size(), full.rgba.size());
    EXPECT_EQ(ChannelsApart(shortcut, full, 2), 0);
    // The fixture shows what it is about: the straddling image and the cube in front of the
    // card's edge show, dimmed by the backdrop; the hidden one does not.
    EXPECT_GT(Find(full, 0, 98, 0).count, 100);
    EXPECT_EQ(Find(full, 255, 0, 255).count, 0);
}

TEST_F(GlRendererTest, ALargeShapeDrawnInTwoPartsLooksAsDrawnWhole) {
    Engine engine;
    AddCamera(engine, Color{0.9f, 0.5f, 0.1f, 1.0f});
    AddCube(engine, 2, 2, Color{0.2f, 0.9f, 0.3f, 1.0f});
    // Stripes under the shapes: a seam drawn twice or left out shows against them.
    for (int i = 0; i < 8; ++i)
        AddImage(engine, "Stripe", Vector3(45.0f + 90.0f * static_cast<float>(i), 640.0f, 0.0f), Vector2(45.0f, 1280.0f),
                 Color{0.1f * static_cast<float>(i), 0.2f, 0.8f, 1.0f}, 1);
    const auto shape = [&](const char* sprite, Vector3 at, Vector2 size, Color color, float radius, float edge) {
        Image& image = AddImage(engine, sprite, at, size, color, 2);
        image.sprite = sprite;
        image.cornerRadius = radius;
        image.edgeWidth = edge;
        image.edgeOuter = Color{0.0f, 0.0f, 0.0f, 0.7f};
        image.edgeInner = Color{1.0f, 1.0f, 1.0f, 0.6f};
    };
    shape("panel", Vector3(360.0f, 900.0f, 0.0f), Vector2(560.0f, 300.0f), Color{0.2f, 0.3f, 0.9f, 0.6f}, 50.0f, 6.0f);
    shape("button", Vector3(360.0f, 560.0f, 0.0f), Vector2(400.0f, 140.0f), Color{1.0f, 0.6f, 0.2f, 1.0f}, 30.0f, 4.0f);
    shape("circle", Vector3(180.0f, 250.0f, 0.0f), Vector2(260.0f, 260.0f), Color{0.9f, 0.9f, 0.9f, 0.8f}, 0.0f, 5.0f);
    // The touch marker: a dot, and a ring whose face is clear.
    shape("hand", Vector3(520.0f, 250.0f, 0.0f), Vector2(320.0f, 320.0f), Color{1.0f, 1.0f, 0.2f, 0.9f}, 0.0f, 0.0f);
    // One the game's size, whose ring leaves out a middle too small to be worth a draw of its own.
    shape("hand", Vector3(610.3f, 430.6f, 0.0f), Vector2(110.0f, 110.0f), Color{0.2f, 1.0f, 1.0f, 0.9f}, 0.0f, 0.0f);
    // Opaque faces of one colour, their middles cleared: edges between pixels, and one past
    // the canvas's edge.
    shape("plain", Vector3(363.3f, 1130.7f, 0.0f), Vector2(501.1f, 150.3f), Color{0.3f, 0.7f, 0.6f, 1.0f}, 12.0f, 3.0f);
    shape("circle", Vector3(600.2f, 720.9f, 0.0f), Vector2(170.3f, 170.3f), Color{0.8f, 0.2f, 0.5f, 1.0f}, 0.0f, 0.0f);
    shape("plain", Vector3(30.0f, 40.0f, 0.0f), Vector2(260.0f, 140.0f), Color{0.9f, 0.9f, 0.3f, 1.0f}, 0.0f, 0.0f);

    const Frame parts = Render(engine, 360, 640);
    renderer_->DrawShapesWhole(true);
    const Frame whole = Render(engine, 360, 640);
    ASSERT_EQ(parts.rgba.size(), whole.rgba.size());
    EXPECT_EQ(ChannelsApart(parts, whole, 1), 0);
    // The opaque button's middle is its face colour, shaded darker towards its bottom.
    const std::uint8_t* middle = parts.At(180, 640 - 280);
    EXPECT_GT(middle[0], 200);
    EXPECT_LT(middle[2], 80);
}

// A burst's particles and the plain opaque cubes (blocks, tiles) are drawn as the three faces
// of each cube that face the viewer, the cube mirrored so that they do: the picture of whole
// cubes with their far faces culled.
TEST_F(GlRendererTest, CubesDrawnAsTheirNearFacesLookAsWholeCubes) {
    Engine engine;
    AddCamera(engine, Color{0.1f, 0.1f, 0.2f, 1.0f});
    AddCube(engine, 2, 2, Color{0.3f, 0.8f, 0.4f, 1.0f});
    // Lit plain cubes: a thin tile, a turned and stretched block, one mirrored by its scale.
    const auto plain = std::make_shared<Material>("plain", Color{0.6f, 0.5f, 0.9f, 1.0f});
    const struct {
        Vector3 at, scale, euler;
    } cubes[] = {{{0.0f, -0.5f, 4.0f}, {0.96f, 0.1f, 0.96f}, {0.0f, 0.0f, 0.0f}},
                 {{4.0f, 0.0f, 0.5f}, {1.4f, 0.6f, 0.8f}, {20.0f, 35.0f, -10.0f}},
                 {{0.5f, 0.3f, 0.5f}, {-0.8f, 0.8f, 0.8f}, {0.0f, 60.0f, 0.0f}}};
    for (const auto& c : cubes) {
        GameObject& o = engine.CreateObject("Plain");
        o.transform().SetPosition(c.at);
        o.transform().SetLocalScale(c.scale);
        o.transform().SetEulerAngles(c.euler);
        o.AddComponent<MeshRenderer>(MeshRenderer::Mesh::Cube, plain);
    }
    GameObject& burst = engine.CreateObject("Burst");
    burst.transform().SetPosition(Vector3(2.0f, 0.8f, 2.0f));
    ParticleSystem& ps = burst.AddComponent<ParticleSystem>();
    ps.count = 40;
    ps.size = 0.35f;  // large enough that each face covers pixels
    ps.color = Color{1.0f, 0.6f, 0.1f, 1.0f};
    engine.Frame(0.0);  // the burst starts playing
    for (int step = 0; step < 3; ++step) engine.Frame(0.05);
    const Frame near = Render(engine, 360, 640);
    renderer_->DrawCubesWhole(true);
    const Frame whole = Render(engine, 360, 640);
    ASSERT_EQ(near.rgba.size(), whole.rgba.size());
    EXPECT_EQ(ChannelsApart(near, whole, 1), 0);
    // The fixture shows particles: many pixels of their colour, lit on three sides.
    int orange = 0;
    for (int y = 0; y < near.height; ++y)
        for (int x = 0; x < near.width; ++x) {
            const std::uint8_t* p = near.At(x, y);
            if (p[0] > 120 && p[0] > p[1] + 40 && p[2] < 90) ++orange;
        }
    EXPECT_GT(orange, 200);
    // And the plain cubes: many pixels of theirs.
    EXPECT_GT(Find(near, 150, 125, 225).count, 1500);
}

TEST_F(GlRendererTest, ScrimsDimWhatIsUnderThemAsQuadsBlendedOverItWould) {
    // Two panels, one over the other, each with its scrim; under them the scene, a text, a
    // see-through button and (in the second case) an opaque full-canvas ground. Drawn once
    // with the scrims and once with each scrim as a see-through quad over the whole canvas
    // just under its panel.
    for (const bool ground : {false, true}) {
        SCOPED_TRACE(ground ? "on an opaque ground" : "over the scene");
        Frame withScrims;
        for (const bool asQuads : {false, true}) {
            Engine engine;
            AddCamera(engine, Color{0.9f, 0.6f, 0.1f, 1.0f});
            AddCube(engine, 2, 2, Color{0.2f, 0.9f, 0.9f, 1.0f});
            AddCube(engine, 0, 4, Color{1.0f, 1.0f, 1.0f, 1.0f});
            const auto image = [&](const char* name, Vector3 at, Vector2 size, Color color, int order) -> Image& {
                return AddImage(engine, name, at, size, color, order);
            };
            const Vector3 centre(UIRect::kWidth / 2, UIRect::kHeight / 2, 0.0f);
            const Vector2 canvas(UIRect::kWidth, UIRect::kHeight);
            if (ground) image("Ground", centre, canvas, Color{0.3f, 0.8f, 0.4f, 1.0f}, 0);
            GameObject& label = engine.CreateObject("Label");
            label.transform().SetPosition(Vector3(360.0f, 1150.0f, 0.0f));
            label.AddComponent<UIRect>(Vector2(400.0f, 80.0f), 1);
            label.AddComponent<Text>("UNDER", 60.0f);
            image("Button", Vector3(120.0f, 100.0f, 0.0f), Vector2(160.0f, 120.0f), Color{1.0f, 0.2f, 0.6f, 0.6f}, 1)
                .cornerRadius = 30.0f;
            const Color scrims[] = {{0.0f, 0.0f, 0.02f, 0.6f}, {0.3f, 0.1f, 0.0f, 0.45f}};
            for (int i = 0; i < 2; ++i) {
                if (asQuads) image("Scrim", centre, canvas, scrims[i], 10 + 2 * i);
                Image& card = image("Card", centre + Vector3(40.0f * i, -60.0f * i, 0.0f), Vector2(560.0f - 120.0f * i, 500.0f),
                                    Color{0.12f + 0.5f * i, 0.1f, 0.16f, 1.0f}, 11 + 2 * i);
                card.sprite = "panel";
                card.cornerRadius = 40.0f;
                if (!asQuads) card.scrim = scrims[i];
            }
            const Frame f = Render(engine, 360, 640);
            if (!asQuads) {
                withScrims = f;
                continue;
            }
            ASSERT_EQ(withScrims.rgba.size(), f.rgba.size());
            int differing = 0, worst = 0;
            for (std::size_t i = 0; i < f.rgba.size(); ++i) {
                const int d = std::abs(int(withScrims.rgba[i]) - int(f.rgba[i]));
                worst = std::max(worst, d);
                if (d > 2) ++differing;
            }
            EXPECT_EQ(differing, 0) << "worst " << worst;
            // The fixture shows what it is about: a corner of the canvas is dimmed by both.
            float expected[3] = {0.9f, 0.6f, 0.1f};
            if (ground) expected[0] = 0.3f, expected[1] = 0.8f, expected[2] = 0.4f;
            for (const Color& scrim : scrims) {
                const float over[3] = {scrim.r, scrim.g, scrim.b};
                for (int c = 0; c < 3; ++c) expected[c] = expected[c] * (1.0f - scrim.a) + over[c] * scrim.a;
            }
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(f.At(4, 4)[c], expected[c] * 255.0f, 2.0f) << "channel " << c;
        }
    }
}

TEST(TtfTextRasterizerTest, AWrappedTextGetsItsOutlineBakedLikeASingleLine) {
    TtfTextRasterizer ttf;
    if (!ttf.HasFont()) GTEST_SKIP() << "no DejaVu font here";
    TextPicture plain, stroked;
    ASSERT_TRUE(ttf.Rasterize("HI\nHO", 40, true, 1, 0, 0, plain));
    ASSERT_TRUE(ttf.Rasterize("HI\nHO", 40, true, 1, 3, 0xFF0000, stroked));
    EXPECT_EQ(stroked.width, plain.width + 6);
    EXPECT_EQ(stroked.height, plain.height + 6);
    // Red stroke and white glyphs in both lines.
    int red[2] = {0, 0}, white[2] = {0, 0};
    for (int y = 0; y < stroked.height; ++y)
        for (int x = 0; x < stroked.width; ++x) {
            const std::uint8_t* p = &stroked.rgba[(static_cast<std::size_t>(y) * stroked.width + x) * 4];
            const int line = y < stroked.height / 2 ? 0 : 1;
            if (p[3] > 200 && p[0] > 200 && p[1] < 60 && p[2] < 60) ++red[line];
            if (p[3] > 200 && p[0] > 230 && p[1] > 230 && p[2] > 230) ++white[line];
        }
    for (int line = 0; line < 2; ++line) {
        EXPECT_GT(red[line], 100) << "line " << line;
        EXPECT_GT(white[line], 100) << "line " << line;
    }
}

// Fonts are kept per weight and outline, each at the size it drew last: no setting made for
// one text may leak into another, and a text drawn again after many other sizes, and more
// weights and outlines than are kept, comes out the same.
TEST(TtfTextRasterizerTest, ATextComesOutTheSameWhateverWasRasterisedBeforeIt) {
    TtfTextRasterizer ttf;
    if (!ttf.HasFont()) GTEST_SKIP() << "no DejaVu font here";
    struct Ask {
        const char* text;
        int size;
        bool bold;
        int outline;
    };
    const Ask asks[] = {{"26", 100, true, 4}, {"LEVEL 3", 30, true, 0}, {"Best", 30, false, 2}, {"Best", 30, false, 0}};
    std::vector<TextPicture> first;
    TextPicture p;
    for (const Ask& a : asks) {
        ASSERT_TRUE(ttf.Rasterize(a.text, a.size, a.bold, 1, a.outline, 0x102030, p));
        first.push_back(p);
    }
    // The outline widens the line by its width on each side: the stroked and plain "Best"
    // did not share one font's setting.
    EXPECT_EQ(first[2].width, first[3].width + 4);
    EXPECT_EQ(first[2].height, first[3].height + 4);
    for (int size = 10; size < 60; size += 2) ASSERT_TRUE(ttf.Rasterize("filler", size, size % 4 == 0, 0, size % 3, 0, p));
    for (int round = 0; round < 2; ++round)
        for (std::size_t i = std::size(asks); i-- > 0;) {
            const Ask& a = asks[i];
            ASSERT_TRUE(ttf.Rasterize(a.text, a.size, a.bold, 1, a.outline, 0x102030, p));
            EXPECT_EQ(p.rgba, first[i].rgba) << a.text << " at " << a.size << ", outline " << a.outline << ", round " << round;
        }
}

// Whatever an earlier frame left in the depth buffer must never hide a piece of this one (a
// renderer that clears less than the whole buffer must clear around all it draws): a frame
// after a wall standing right in front of the camera looks like one after a wall far behind.
TEST_F(GlRendererTest, DepthLeftByAnEarlierFrameHidesNothing) {
    Engine engine;
    AddCamera(engine, Color::Black());
    Camera* cam = Camera::main(engine);
    const Vector3 forward = cam->transform().rotation() * Vector3(0, 0, 1);
    auto wall = [&](float along) -> GameObject& {
        GameObject& o = engine.CreateObject("Wall");
        o.transform().SetPosition(cam->transform().position() + forward * along);
        o.transform().SetRotation(cam->transform().rotation());
        o.transform().SetLocalScale(Vector3(80.0f, 80.0f, 0.1f));
        auto m = std::make_shared<Material>("wall", Color::Black());
        m->SetColor("_EmissionColor", Color{0.5f, 0.5f, 0.5f, 1.0f});
        o.AddComponent<MeshRenderer>(MeshRenderer::Mesh::Cube, m);
        return o;
    };
    GameObject& near = wall(1.0f);
    GameObject& far = wall(90.0f);
    // Each mesh, stretched and turned, so that its reach is not its unit size.
    struct Shape {
        MeshRenderer::Mesh mesh;
        Vector3 at, scale, euler;
    };
    const Shape shapes[] = {
        {MeshRenderer::Mesh::Cylinder, {2.0f, 0.5f, 2.0f}, {0.3f, 2.0f, 0.3f}, {0.0f, 45.0f, 80.0f}},
        {MeshRenderer::Mesh::Diamond, {2.0f, 0.5f, 2.0f}, {0.4f, 4.0f, 0.4f}, {0.0f, 45.0f, 80.0f}},
        {MeshRenderer::Mesh::Cube, {2.0f, 0.0f, 2.0f}, {4.0f, 0.3f, 0.3f}, {0.0f, 45.0f, 0.0f}},
        {MeshRenderer::Mesh::Sphere, {2.0f, 0.5f, 2.0f}, {3.0f, 3.0f, 3.0f}, {0.0f, 0.0f, 0.0f}},
        {MeshRenderer::Mesh::Quad, {2.0f, 0.2f, 2.0f}, {4.0f, 0.5f, 1.0f}, {0.0f, 45.0f, 0.0f}},
    };
    // One at a time: the box around several would hide a box too small for one of them.
    for (const Shape& shape : shapes) {
        GameObject& o = engine.CreateObject("Shape");
        o.transform().SetPosition(shape.at);
        o.transform().SetLocalScale(shape.scale);
        o.transform().SetEulerAngles(shape.euler);
        auto m = std::make_shared<Material>("shape", Color::Black());
        m->SetColor("_EmissionColor", Color{1.0f, 0.2f, 0.2f, 1.0f});
        o.AddComponent<MeshRenderer>(shape.mesh, m);
        SCOPED_TRACE(static_cast<int>(shape.mesh));
        // Each picture of the shape follows a frame that left one kind of depth: a wall far
        // behind it (which never hides anything: the reference), a wall in front of it, and
        // the shape itself (its own depth, which a second draw does not pass).
        auto after = [&](GameObject* wallShown, bool shapeShown) {
            near.SetActive(wallShown == &near);
            far.SetActive(wallShown == &far);
            o.SetActive(shapeShown);
            Render(engine, 360, 640);
            near.SetActive(false);
            far.SetActive(false);
            o.SetActive(true);
            return Render(engine, 360, 640);
        };
        const Frame reference = after(&far, false);
        EXPECT_GT(Find(reference, 255, 51, 51).count, 200);
        for (const Frame& f : {after(&near, false), after(nullptr, true)}) {
            ASSERT_EQ(f.rgba.size(), reference.rgba.size());
            EXPECT_EQ(ChannelsApart(f, reference, 2), 0);
        }
        engine.DestroyImmediate(o);
    }
}

// Blocks and tiles lit by a set count of point lights take a program of their own, which works
// out how squarely each light faces a face once a corner and the distance from a part linear
// across the face: the picture of the loop over the lights, for each count it is made for.
TEST_F(GlRendererTest, ASetCountOfPointLightsLightsBlocksAndTilesAsTheLoopDoes) {
    Engine engine;
    AddCamera(engine, Color{0.1f, 0.1f, 0.2f, 1.0f});
    const auto grey = std::make_shared<Material>("grey", Color{0.5f, 0.52f, 0.6f, 1.0f});
    for (int i = 0; i < 25; ++i) {
        GameObject& tile = engine.CreateObject("Tile");
        tile.transform().SetPosition(Vector3(static_cast<float>(i % 5), -0.5f, static_cast<float>(i / 5)));
        tile.transform().SetLocalScale(Vector3(0.96f, 0.1f, 0.96f));
        tile.AddComponent<MeshRenderer>(MeshRenderer::Mesh::Cube, grey);
    }
    const auto gold = std::make_shared<Material>("gold", Color{0.9f, 0.7f, 0.1f, 1.0f});
    for (const Vector3 at : {Vector3(1.0f, 0.0f, 1.0f), Vector3(3.0f, 0.0f, 2.0f), Vector3(2.0f, 0.0f, 4.0f)}) {
        GameObject& block = engine.CreateObject("Block");
        block.transform().SetPosition(at);
        block.transform().SetEulerAngles(Vector3(0.0f, at.x * 20.0f, 0.0f));
        block.AddComponent<MeshRenderer>(MeshRenderer::Mesh::Cube, gold);
    }
    // The lights of a clear share one colour (its blocks blink as one), up to all eight; then
    // one of them turns another colour, which the programs for one colour must leave to the loop.
    const Color orange{1.0f, 0.55f, 0.2f, 1.0f};
    const Frame dark = Render(engine, 360, 640);
    std::vector<Light*> lights;
    const auto compare = [&] {
        renderer_->CountPointLightsInALoop(false);
        const Frame set = Render(engine, 360, 640);
        renderer_->CountPointLightsInALoop(true);
        const Frame loop = Render(engine, 360, 640);
        renderer_->CountPointLightsInALoop(false);
        ASSERT_EQ(set.rgba.size(), loop.rgba.size());
        EXPECT_EQ(ChannelsApart(set, loop, 2), 0);
        int brighter = 0;
        for (std::size_t i = 0; i < set.rgba.size(); i += 4)
            if (set.rgba[i] + set.rgba[i + 1] + set.rgba[i + 2] > dark.rgba[i] + dark.rgba[i + 1] + dark.rgba[i + 2] + 24)
                ++brighter;
        EXPECT_GT(brighter, 3000);
    };
    for (int count = 1; count <= 8; ++count) {
        SCOPED_TRACE(count);
        GameObject& lamp = engine.CreateObject("Lamp");
        lamp.transform().SetPosition(Vector3(0.3f + 0.5f * count, 0.8f, 0.5f + 0.7f * (count % 3)));
        auto& light = lamp.AddComponent<Light>();
        light.type = Light::Type::Point;
        light.range = 2.5f;
        light.color = orange;
        lights.push_back(&light);
        compare();
    }
    SCOPED_TRACE("one of another colour");
    lights[5]->color = Color{0.2f, 0.6f, 1.0f, 1.0f};
    compare();
}

TEST_F(GlRendererTest, APointLightLightsAStretchedTurnedMeshItReachesOnlyAtOneEnd) {
    // Each draw gets only the point lights that reach its objects' bounds: a bound that misses
    // the mesh's stretch or turn leaves a reached end unlit.
    Engine engine;
    AddCamera(engine, Color::Black());
    GameObject& lamp = engine.CreateObject("Lamp");
    auto& light = lamp.AddComponent<Light>();
    light.type = Light::Type::Point;
    light.range = 0.9f;
    light.color = Color{1.0f, 0.3f, 0.1f, 1.0f};
    struct Shape {
        MeshRenderer::Mesh mesh;
        Vector3 scale, euler, tip;  // tip: a point at one end, in the mesh's own units
    };
    const Shape shapes[] = {
        {MeshRenderer::Mesh::Cube, {5.0f, 0.4f, 0.4f}, {0.0f, 45.0f, 0.0f}, {0.5f, 0.0f, 0.0f}},
        {MeshRenderer::Mesh::Cube, {0.4f, 0.4f, 5.0f}, {0.0f, -30.0f, 20.0f}, {0.0f, 0.0f, -0.5f}},
        {MeshRenderer::Mesh::Cylinder, {0.4f, 2.5f, 0.4f}, {0.0f, 45.0f, 80.0f}, {0.0f, 1.0f, 0.0f}},
        {MeshRenderer::Mesh::Diamond, {0.5f, 5.0f, 0.5f}, {0.0f, 45.0f, 70.0f}, {0.0f, -0.45f, 0.0f}},
        {MeshRenderer::Mesh::Quad, {5.0f, 0.6f, 1.0f}, {90.0f, 45.0f, 0.0f}, {-0.5f, 0.0f, 0.0f}},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(static_cast<int>(shape.mesh));
        GameObject& o = engine.CreateObject("Shape");
        o.transform().SetPosition(Vector3(2.0f, 0.0f, 2.0f));
        o.transform().SetLocalScale(shape.scale);
        o.transform().SetEulerAngles(shape.euler);
        o.AddComponent<MeshRenderer>(shape.mesh, std::make_shared<Material>("grey", Color{0.5f, 0.5f, 0.5f, 1.0f}));
        const Vector3 tip(o.transform().localToWorld() * glm::vec4(shape.tip, 1.0f));
        // Just off the end, so the light reaches the end and nothing of the rest.
        lamp.transform().SetPosition(tip + glm::normalize(tip - Vector3(2.0f, 0.0f, 2.0f)) * 0.3f);
        lamp.SetActive(false);
        const Frame dark = Render(engine, 360, 640);
        lamp.SetActive(true);
        const Frame lit = Render(engine, 360, 640);
        ASSERT_EQ(dark.rgba.size(), lit.rgba.size());
        int brighter = 0;
        for (std::size_t i = 0; i < lit.rgba.size(); i += 4)
            if (lit.rgba[i] > dark.rgba[i] + 8) ++brighter;
        EXPECT_GT(brighter, 20);
        engine.DestroyImmediate(o);
    }
}
