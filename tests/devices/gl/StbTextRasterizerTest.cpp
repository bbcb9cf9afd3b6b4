// The browser's text: pictures of the right shape from the DejaVu faces, no GL needed.
#include "devices/gl/StbTextRasterizer.h"

#include <gtest/gtest.h>

#include <string>

#include "devices/gl/TextCache.h"
#include "platform/Log.h"

namespace {
// Inclusive bounds of the inked pixels and their count. The box starts inside out, with left and
// top at 2^30 and right and bottom at -1, so the first inked pixel sets all four sides through min
// and max. With no ink it stays inside out and `pixels` is 0, so check `pixels` before trusting
// the sides.
struct Ink {
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    int pixels = 0;
};

// Where the picture has any alpha; rows [y0, y1).
Ink InkOf(const TextPicture& p, int y0 = 0, int y1 = -1) {
    // A negative y1 stands for the picture's full height. The rows found are counted from the top
    // of the picture, not from y0.
    if (y1 < 0) y1 = p.height;
    Ink ink;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4 + 3] > 0) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                ++ink.pixels;
            }
    return ink;
}

class StbTextRasterizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, so a machine without the font
        // reports a skip, not failures.
        if (TextCache::FontPath(false).empty()) GTEST_SKIP() << "no DejaVu font (fonts-dejavu-core)";
    }
    // Uses EXPECT because gtest's ASSERT macros need a void function; a failed draw is recorded
    // and the test goes on. The size check matters to InkOf, which indexes rgba by width and
    // height.
    TextPicture Draw(const std::string& text, int size, bool bold = false, int align = 1, int outline = 0,
                     std::uint32_t color = 0) {
        TextPicture p;
        EXPECT_TRUE(text_.Rasterize(text, size, bold, align, outline, color, p)) << text;
        EXPECT_EQ(p.rgba.size(), static_cast<std::size_t>(p.width) * p.height * 4) << text;
        return p;
    }
    StbTextRasterizer text_;
};

TEST_F(StbTextRasterizerTest, WhiteGlyphsSizedByTheEmWithAClearMargin) {
    ASSERT_TRUE(text_.HasFont());
    struct Case {
        const char* text;
        int size;
    };
    for (const Case c : {Case{"SCORE", 32}, Case{"0", 16}, Case{"BEST 1234", 64}, Case{"é ü ×", 40}}) {
        SCOPED_TRACE(c.text);
        const TextPicture p = Draw(c.text, c.size);
        // DejaVu's line is about 1.16 em high.
        EXPECT_GE(p.height, c.size * 11 / 10);
        // Integer arithmetic: size 16 allows heights from 17 to 22, the extra 2 leaving room for a
        // clear row at top and bottom.
        EXPECT_LE(p.height, c.size * 13 / 10 + 2);
        const Ink ink = InkOf(p);
        ASSERT_GT(ink.pixels, 0);
        // GLES clamps to the edge: the outermost pixels must be see-through.
        EXPECT_GE(ink.left, 1);
        EXPECT_GE(ink.top, 1);
        // The bounds are inclusive and the last column is width - 1, so width - 2 leaves one clear
        // column.
        EXPECT_LE(ink.right, p.width - 2);
        EXPECT_LE(ink.bottom, p.height - 2);
        // The shader tints: every inked pixel is white, and the strokes' cores are opaque.
        int opaque = 0;
        for (std::size_t i = 0; i < p.rgba.size(); i += 4) {
            // The colour of a fully clear pixel is left unchecked.
            if (p.rgba[i + 3] == 0) continue;
            EXPECT_EQ(p.rgba[i], 255);
            EXPECT_EQ(p.rgba[i + 1], 255);
            EXPECT_EQ(p.rgba[i + 2], 255);
            if (p.rgba[i + 3] == 255) ++opaque;
        }
        EXPECT_GT(opaque, 0);
    }
}

TEST_F(StbTextRasterizerTest, WidthFollowsTheTextTheSizeAndTheFace) {
    const int one = Draw("W", 32).width, three = Draw("WWW", 32).width;
    // Not three times as wide, because the side margins are counted once per picture, however long
    // the text.
    EXPECT_GT(three, 2 * one);
    const int small = Draw("LEVEL", 20).width, big = Draw("LEVEL", 60).width;
    // Taking off one margin pixel per side leaves the text alone, which should scale as 60 / 20 =
    // 3; the tolerance absorbs rounding.
    EXPECT_NEAR(static_cast<double>(big - 2) / (small - 2), 3.0, 0.3);
    EXPECT_GT(Draw("LEVEL", 40, true).width, Draw("LEVEL", 40, false).width);  // the bold face is wider
    EXPECT_LT(Draw("iiii", 40).width, Draw("mmmm", 40).width);                 // advances, not a fixed pitch
}

TEST_F(StbTextRasterizerTest, LinesStackAndAlign) {
    const int oneLine = Draw("W", 30).height;
    for (int align : {0, 1, 2}) {
        SCOPED_TRACE(align);
        const TextPicture p = Draw("I\nWWWWWW", 30, false, align);
        EXPECT_GT(p.height, 2 * oneLine - 8);
        // Cutting at half height puts the "I" in one half and the wide line in the other, which
        // relies on both lines being equally high.
        const Ink top = InkOf(p, 0, p.height / 2), bottom = InkOf(p, p.height / 2);
        ASSERT_GT(top.pixels, 0);
        // How far the narrow "I" sits inside each end of the wide line: near 0 on the left for
        // align 0, near 0 on the right for align 2, equal for align 1.
        const int leftRoom = top.left - bottom.left, rightRoom = bottom.right - top.right;
        if (align == 0) {
            EXPECT_LT(leftRoom, 4);
        } else if (align == 2) {
            EXPECT_LT(rightRoom, 4);
        } else {
            EXPECT_NEAR(leftRoom, rightRoom, 4);
        }
        if (align != 0) {
            EXPECT_GT(leftRoom, 20);
        }
    }
}

TEST_F(StbTextRasterizerTest, AnOutlineGrowsThePictureAndStrokesInItsColour) {
    const TextPicture plain = Draw("GO", 40);
    const TextPicture out = Draw("GO", 40, true, 1, 3, 0x102030);
    const TextPicture boldPlain = Draw("GO", 40, true);
    // An outline of 3 adds 3 pixels on each side, so 6 in both directions. The comparison is with
    // the bold picture because the outlined one is bold too.
    EXPECT_EQ(out.width, boldPlain.width + 6);
    EXPECT_EQ(out.height, boldPlain.height + 6);
    EXPECT_GT(InkOf(out).pixels, InkOf(boldPlain).pixels);
    int stroke = 0, white = 0;
    for (std::size_t i = 0; i < out.rgba.size(); i += 4) {
        // Only opaque pixels are compared, since a partly covered edge need not hold either pure
        // colour.
        if (out.rgba[i + 3] != 255) continue;
        if (out.rgba[i] == 0x10 && out.rgba[i + 1] == 0x20 && out.rgba[i + 2] == 0x30) ++stroke;
        if (out.rgba[i] == 255 && out.rgba[i + 1] == 255 && out.rgba[i + 2] == 255) ++white;
    }
    EXPECT_GT(stroke, 50);
    EXPECT_GT(white, 50);
    EXPECT_GT(plain.width, 0);
}

TEST_F(StbTextRasterizerTest, BrokenUtf8StillDraws) {
    // A byte that UTF-8 never uses, a two-byte lead with nothing after it, and a three-byte
    // character cut short. "B" is a separate literal because the \x escape would otherwise swallow
    // it as a hex digit.
    for (const std::string& bad : {std::string("A\xff" "B"), std::string("\xc3"), std::string("x\xe2\x82")}) {
        const TextPicture p = Draw(bad, 24);
        EXPECT_GT(p.width, 2);
    }
}

// A character the font lacks is one warning, however often it is drawn; the text still draws.
TEST_F(StbTextRasterizerTest, AMissingGlyphIsOneWarning) {
    LogCapture log;
    const std::string lacking = "A\xF0\x9F\x80\x80" "B";  // U+1F000, a mahjong tile: not in DejaVu Sans
    Draw(lacking, 24);
    // A second size must not repeat the warning, and the plain "AB" after it must add none.
    Draw(lacking, 32);
    Draw("AB", 24);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].text.find("U+1F000"), std::string::npos) << log.Lines()[0].text;
}

TEST(StbTextRasterizerNoFontTest, AMissingFontIsOneWarningAndNoText) {
    // The capture has to exist before the rasterizer, because the warning is expected before
    // anything is drawn.
    LogCapture log;
    StbTextRasterizer text("/nonexistent/DejaVuSans.ttf", "/nonexistent/DejaVuSans-Bold.ttf");
    EXPECT_FALSE(text.HasFont());
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    TextPicture p;
    EXPECT_FALSE(text.Rasterize("SCORE", 32, false, 1, 0, 0, p));
}
}  // namespace
