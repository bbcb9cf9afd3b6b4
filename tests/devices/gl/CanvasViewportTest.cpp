#include "devices/gl/CanvasViewport.h"

#include <gtest/gtest.h>

TEST(CanvasViewportTest, FitsTheLargestCentredPortraitRectangle) {
    struct Case {
        int w, h;
        int x, y, vw, vh;
    };
    const Case cases[] = {
        {720, 1280, 0, 0, 720, 1280},      // exactly 9:16: no bars
        {1280, 720, 437, 0, 405, 720},     // landscape: bars left and right
        {720, 2000, 0, 360, 720, 1280},    // tall phone: bars top and bottom
        {1000, 1000, 218, 0, 563, 1000},   // square
        {1, 1, 0, 0, 1, 1},                // never an empty canvas in a real window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const CanvasViewport v = CanvasViewport::Fit(c.w, c.h);
        EXPECT_EQ(v.x(), c.x);
        EXPECT_EQ(v.y(), c.y);
        EXPECT_EQ(v.width(), c.vw);
        EXPECT_EQ(v.height(), c.vh);
    }
    EXPECT_TRUE(CanvasViewport::Fit(0, 800).Empty());
}

TEST(CanvasViewportTest, MapsPixelsToCanvasThroughTheBars) {
    const CanvasViewport v = CanvasViewport::Fit(1280, 720);  // canvas 405 wide from x 437
    EXPECT_FLOAT_EQ(v.ToCanvas({437.0f, 0.0f}).x, 0.0f);
    EXPECT_FLOAT_EQ(v.ToCanvas({437.0f + 405.0f, 720.0f}).x, 720.0f);
    EXPECT_FLOAT_EQ(v.ToCanvas({437.0f + 405.0f, 720.0f}).y, 1280.0f);
    EXPECT_LT(v.ToCanvas({100.0f, 300.0f}).x, 0.0f);  // in the left bar: off the canvas
    const Vector2 back = v.ToPixels(v.ToCanvas({600.0f, 200.0f}));
    EXPECT_NEAR(back.x, 600.0f, 1e-3f);
    EXPECT_NEAR(back.y, 200.0f, 1e-3f);
}
