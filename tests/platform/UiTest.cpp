/*
 * Covers the hit area of UI rectangles, the version number of texts and the click rule of buttons,
 * using small object trees in an engine that is never stepped. Hit areas and clicks are checked
 * from tables whose rows become separately named tests. Text changes and button copies are
 * followed step by step, because there the outcome depends on what happened before.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Text.h"
#include "platform/UIRect.h"

namespace {

// ---- UIRect::Contains ------------------------------------------------------------------------

struct ContainsCase {
    // Becomes the test's name through the generator at the end of the table, so it must be unique
    // there and use only letters, digits or underscores.
    const char* name;
    Vector3 parentScale;
    Vector3 scale;
    Vector2 point;
    bool inside;
};

class UIRectContainsTest : public ::testing::TestWithParam<ContainsCase> {};

// A 200 × 100 rect centred on (360, 640), under a parent at (60, 40) so the world position
// (not the local one) has to be used.
TEST_P(UIRectContainsTest, WorldPositionAndScale) {
    const ContainsCase& c = GetParam();
    Engine engine;
    GameObject& panel = engine.CreateObject("panel");
    panel.transform().SetPosition({60.0f, 40.0f, 0.0f});
    panel.transform().SetLocalScale(c.parentScale);
    GameObject& element = engine.CreateObject("element", &panel);
    // Set in world space after the parent has its scale, so the centre stays at (360, 640) in
    // every row; scaling the panel afterwards would move it.
    element.transform().SetPosition({360.0f, 640.0f, 0.0f});
    element.transform().SetLocalScale(c.scale);
    UIRect& rect = element.AddComponent<UIRect>(Vector2{200.0f, 100.0f});
    EXPECT_EQ(rect.Contains(c.point), c.inside);
}

const Vector3 kOne{1.0f, 1.0f, 1.0f};

// At scale 1 the area is x from 260 up to but not including 460, and y from 590 up to 690, so one
// corner counts and the opposite one does not. Doubling stretches it to 160 to 560 and 540 to 740,
// which takes in (540, 720). Halving the element or its parent in x ends it at 410, short of 420.
// One zero axis is enough to empty it.
INSTANTIATE_TEST_SUITE_P(
    Table, UIRectContainsTest,
    ::testing::Values(ContainsCase{"centre", kOne, kOne, {360, 640}, true},
                      ContainsCase{"nearRightEdge", kOne, kOne, {459, 640}, true},
                      ContainsCase{"pastRightEdge", kOne, kOne, {461, 640}, false},
                      ContainsCase{"pastTopEdge", kOne, kOne, {360, 691}, false},
                      ContainsCase{"bottomLeftCorner", kOne, kOne, {260, 590}, true},
                      ContainsCase{"topRightCorner", kOne, kOne, {460, 690}, false},
                      ContainsCase{"doubledReachesFurther", kOne, {2, 2, 1}, {540, 720}, true},
                      ContainsCase{"halvedShrinks", kOne, {0.5f, 0.5f, 1}, {420, 640}, false},
                      ContainsCase{"parentScaleCounts", {0.5f, 1, 1}, kOne, {420, 640}, false},
                      ContainsCase{"negativeScaleMirrors", kOne, {-1, 1, 1}, {440, 640}, true},
                      ContainsCase{"zeroScaleHoldsNothing", kOne, {0, 0, 1}, {360, 640}, false},
                      ContainsCase{"zeroWidthHoldsNothing", kOne, {0, 1, 1}, {360, 640}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The canvas edges are half-open too: 0 is on it in both directions, while x = 720 is already off.
TEST(UIRectTest, CanvasBounds) {
    EXPECT_TRUE(UIRect::OnCanvas({0.0f, 0.0f}));
    EXPECT_TRUE(UIRect::OnCanvas({719.0f, 1279.0f}));
    EXPECT_FALSE(UIRect::OnCanvas({720.0f, 640.0f}));
    EXPECT_FALSE(UIRect::OnCanvas({360.0f, -1.0f}));
}

// ---- Text ----------------------------------------------------------------------------------

TEST(TextTest, VersionFollowsWhatIsRasterised) {
    Engine engine;
    Text& t = engine.CreateObject("score").AddComponent<Text>("0");
    std::vector<std::uint64_t> seen{t.Version()};
    // Compares with the last version noted and then notes the new one, so a call answers for the
    // changes since the previous call and must follow every change under test.
    auto changed = [&] {
        const bool fresh = t.Version() != seen.back();
        if (fresh) seen.push_back(t.Version());
        return fresh;
    };
    t.SetText("10");
    EXPECT_TRUE(changed());
    t.SetText("10");
    EXPECT_FALSE(changed());
    t.SetFontSize(64.0f);
    EXPECT_TRUE(changed());
    t.SetFontSize(64.0f);
    EXPECT_FALSE(changed());
    t.SetBold(true);
    EXPECT_TRUE(changed());
    t.SetBold(true);
    EXPECT_FALSE(changed());
    t.color = Color::Black();  // drawn as a tint: the raster stays
    t.align = Text::Align::Left;
    EXPECT_FALSE(changed());
    t.SetText("0");  // back to an earlier text: still a new version
    EXPECT_TRUE(changed());
    EXPECT_EQ(t.text(), "0");
    EXPECT_EQ(t.fontSize(), 64.0f);
    EXPECT_TRUE(t.bold());
    // A version never comes back, so a cache keyed by it cannot show a stale raster.
    EXPECT_EQ(std::set<std::uint64_t>(seen.begin(), seen.end()).size(), seen.size());
}

TEST(TextTest, VersionsAreUniqueAcrossTexts) {
    Engine engine;
    Text& a = engine.CreateObject("a").AddComponent<Text>("same");
    Text& b = engine.CreateObject("b").AddComponent<Text>("same");
    EXPECT_NE(a.Version(), b.Version());
    b.SetText("other");
    EXPECT_NE(a.Version(), b.Version());
}

// ---- Button::Click -----------------------------------------------------------------------------

struct ClickCase {
    const char* name;
    bool interactable;
    bool parentActive;
    int clicks;
};

class ButtonClickTest : public ::testing::TestWithParam<ClickCase> {};

TEST_P(ButtonClickTest, RaisesOnlyWhenUsable) {
    const ClickCase& c = GetParam();
    Engine engine;
    GameObject& menu = engine.CreateObject("menu");
    Button& button = engine.CreateObject("start", &menu).AddComponent<Button>();
    int clicks = 0;
    const Subscription listening = button.onClick.Bind([&clicks] { ++clicks; });
    button.interactable = c.interactable;
    // The button itself stays switched on; only its parent changes, so the inactive row shows that
    // the state is inherited.
    menu.SetActive(c.parentActive);
    button.Click();
    EXPECT_EQ(clicks, c.clicks);
}

INSTANTIATE_TEST_SUITE_P(Table, ButtonClickTest,
                         ::testing::Values(ClickCase{"usable", true, true, 1},
                                           ClickCase{"notInteractable", false, true, 0},
                                           ClickCase{"inactive", true, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ButtonTest, CopyKeepsSettingsAndBindings) {
    Engine engine;
    GameObject& templ = engine.CreateObject("button");
    Button& original = templ.AddComponent<Button>();
    original.interactable = false;
    int clicks = 0;
    const Subscription listening = original.onClick.Bind([&clicks] { ++clicks; });
    // Made while the original is not interactable, so the copied setting blocks the first click.
    // The handler was bound on the original alone, and the single count after enabling the copy
    // shows that the binding came along exactly once.
    Button& copy = engine.Instantiate(original, Vector3{0.0f}, glm::quat{1, 0, 0, 0});
    EXPECT_FALSE(copy.interactable);
    copy.Click();
    EXPECT_EQ(clicks, 0);
    copy.interactable = true;
    copy.Click();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(original.interactable);
}

}  // namespace
