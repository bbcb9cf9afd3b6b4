/*
 * Builds and runs the full-screen ad card in both its forms, the interstitial and the animated
 * video. Build creates the object tree, stores references to the moving parts and lays out the
 * first frame through Animate. After that each Update adds to elapsed, from which Animate derives
 * every position and text, and then decides whether the card was watched or closed. The card
 * raises onWatched or onClose, at most one of them and once, and does not remove itself: that is
 * left to whoever bound the events.
 */
#include "devices/local/HouseAdsCard.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/InputState.h"
#include "platform/Text.h"
#include "platform/UIRect.h"

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kTrackWidth = 560.0f;
// Left end of the progress track: 360 - 280 = 80.
constexpr float kTrackLeft = 360.0f - kTrackWidth / 2.0f;
constexpr float kBlockY = 690.0f;

const Color kBlockColors[] = {
    {0.95f, 0.45f, 0.40f, 1.0f}, {0.97f, 0.72f, 0.28f, 1.0f}, {0.55f, 0.82f, 0.35f, 1.0f},
    {0.25f, 0.75f, 0.72f, 1.0f}, {0.32f, 0.52f, 0.92f, 1.0f}, {0.66f, 0.42f, 0.88f, 1.0f},
};

// The position is the element's centre in canvas units, not an offset from the parent.
GameObject& Element(Engine& engine, const char* name, GameObject& parent, Vector2 at, Vector2 size, int order) {
    GameObject& o = engine.CreateObject(name, &parent);
    o.transform().SetPosition(Vector3(at.x, at.y, 0.0f));
    o.AddComponent<UIRect>(size, order);
    return o;
}

// The box is 680 wide and 1.6 times the text size high, so size 50 gets a height of 80.
Text& Label(Engine& engine, const char* name, GameObject& parent, const char* words, Vector2 at, float size,
            int order, Color color = Color::White(), bool bold = false) {
    GameObject& o = Element(engine, name, parent, at, Vector2(680.0f, size * 1.6f), order);
    Text& text = o.AddComponent<Text>(words, size);
    text.color = color;
    text.SetBold(bold);
    return text;
}

Image& Rounded(GameObject& o, Color color, float radius) {
    Image& image = o.AddComponent<Image>(color, "panel");
    image.cornerRadius = radius;
    return image;
}
}  // namespace

HouseAdsCard& HouseAdsCard::Build(Engine& engine, Kind kind, double closeAfter, double length) {
    const bool video = kind == Kind::Video;
    GameObject& root = engine.CreateObject(video ? "HouseAds Video" : "HouseAds Interstitial");
    root.transform().SetPosition(Vector3(UIRect::kWidth / 2.0f, UIRect::kHeight / 2.0f, 0.0f));
    root.AddComponent<UIRect>(Vector2(UIRect::kWidth, UIRect::kHeight), kOrder);
    root.AddComponent<Image>(video ? Color{0.10f, 0.07f, 0.18f, 1.0f} : Color{0.06f, 0.09f, 0.15f, 1.0f});
    // Marks the root alone; the other elements are created as its children.
    engine.DontDestroyOnLoad(root);

    // Swallows presses: nothing under the card is pressed or dragged.
    GameObject& blocker = Element(engine, "HouseAds Blocker", root, {360.0f, 640.0f}, {UIRect::kWidth, UIRect::kHeight},
                                  kOrder + 1);
    // At kOrder + 1 it lies over the root but under the close button at kOrder + 3, which
    // therefore still gets its presses.
    blocker.AddComponent<Button>().interactable = false;

    GameObject& badge = Element(engine, "HouseAds Badge", root, {56.0f, 1228.0f}, {64.0f, 38.0f}, kOrder + 2);
    Rounded(badge, Color{0.98f, 0.80f, 0.25f, 1.0f}, 8.0f);
    Text& badgeText = badge.AddComponent<Text>("Ad", 26.0f);
    badgeText.color = Color{0.1f, 0.1f, 0.1f, 1.0f};
    badgeText.outlineWidth = 0.0f;  // dark on its own bright badge
    badgeText.SetBold(true);

    HouseAdsCard& card = root.AddComponent<HouseAdsCard>();
    // These three must be set before Animate runs at the end, as it picks its branch and its
    // countdown from them.
    card.kind = kind;
    card.closeAfter = closeAfter;
    card.length = length;

    GameObject& close = Element(engine, video ? "video_close" : "interstitial_close", root, {600.0f, 1212.0f},
                                {200.0f, 80.0f}, kOrder + 3);
    Rounded(close, Color{0.92f, 0.93f, 0.97f, 1.0f}, 20.0f).sprite = "button";
    Text& closeText = close.AddComponent<Text>("CLOSE", 34.0f);
    closeText.color = Color{0.12f, 0.12f, 0.18f, 1.0f};
    closeText.SetBold(true);
    card.Bind(close.AddComponent<Button>().onClick, &HouseAdsCard::Close);
    close.SetActive(card.CloseAvailable());
    card.closeButton_ = Ref<GameObject>(&close);

    const Color soft{0.82f, 0.85f, 0.95f, 1.0f};
    const Color gold{1.0f, 0.84f, 0.30f, 1.0f};
    if (video) {
        GameObject& title = Label(engine, "HouseAds Title", root, "WATCH TO CONTINUE", {360.0f, 1010.0f}, 50.0f,
                                  kOrder + 2, gold, true).gameObject();
        card.title_ = Ref<GameObject>(&title);
        Label(engine, "HouseAds Line", root, "Shunt Daily: one board a day", {360.0f, 920.0f}, 34.0f, kOrder + 2, soft);
        for (int i = 0; i < 5; ++i) {
            // Centres run from 120 to 600 in steps of 120, symmetrical about 360. Animate later
            // moves only y and the scale, so this x stays.
            GameObject& block = Element(engine, "HouseAds Block", root, {120.0f + 120.0f * static_cast<float>(i), kBlockY},
                                        {92.0f, 92.0f}, kOrder + 2);
            Rounded(block, kBlockColors[i], 16.0f);
            card.blocks_.push_back(Ref<GameObject>(&block));
        }
        GameObject& track = Element(engine, "HouseAds Track", root, {360.0f, 360.0f}, {kTrackWidth, 26.0f}, kOrder + 2);
        Rounded(track, Color{1.0f, 1.0f, 1.0f, 0.16f}, 13.0f);
        // Starts with no width at the track's left end; Animate widens it.
        GameObject& fill = Element(engine, "HouseAds Progress", root, {kTrackLeft, 360.0f}, {0.0f, 26.0f}, kOrder + 3);
        Rounded(fill, gold, 13.0f);
        card.progressFill_ = Ref<GameObject>(&fill);
        card.caption_ = Ref<Text>(&Label(engine, "HouseAds Caption", root, "Reward in 5 s", {360.0f, 290.0f}, 38.0f, kOrder + 2, soft));
    } else {
        Label(engine, "HouseAds Title", root, "SHUNT DAILY", {360.0f, 930.0f}, 84.0f, kOrder + 2, gold, true);
        Label(engine, "HouseAds Line", root, "One board a day.", {360.0f, 820.0f}, 42.0f, kOrder + 2, soft);
        Label(engine, "HouseAds Line", root, "The same board for everyone.", {360.0f, 764.0f}, 38.0f, kOrder + 2, soft);
        // A board of the day, three by three.
        for (int i = 0; i < 9; ++i) {
            // Column is i % 3 and row i / 3, counted downwards: i = 5 lands at x 480, y 460.
            const float x = 240.0f + 120.0f * static_cast<float>(i % 3);
            const float y = 580.0f - 120.0f * static_cast<float>(i / 3);
            GameObject& block = Element(engine, "HouseAds Block", root, {x, y}, {100.0f, 100.0f}, kOrder + 2);
            // The middle block is white. For the rest, i * 5 % 6 steps backwards through the six
            // colours: 0, 5, 4, 3, then 1, 0, 5, 4 after the middle.
            Rounded(block, i == 4 ? Color::White() : kBlockColors[(i * 5) % 6], 18.0f);
        }
        Label(engine, "HouseAds Line", root, "Coming soon", {360.0f, 190.0f}, 40.0f, kOrder + 2, gold, true);
        card.caption_ = Ref<Text>(&Label(engine, "HouseAds Caption", root, "Close in 2", {360.0f, 1212.0f}, 30.0f, kOrder + 2, soft));
    }
    // Lays the card out for elapsed 0 before it is first drawn, replacing the placeholder caption.
    card.Animate();
    return card;
}

void HouseAdsCard::Update() {
    // Unscaled time, so the card keeps running when the game has set its time scale to zero.
    elapsed += static_cast<double>(engine().time().unscaledDeltaTime());
    Animate();
    // The epsilon absorbs rounding in the summed frame steps, which could leave elapsed a hair
    // under 5 and cost one more frame. A length of 0 does not count as watched.
    if (kind == Kind::Video && !watched_ && !closed_ && length > 0.0 && elapsed + kTimeEpsilon >= length) {
        watched_ = true;
        onWatched.Raise();
        // The listener may already have scheduled this card for destruction, so the keys are not
        // read any more this frame.
        return;
    }
    const InputState& input = engine().input();
    // Keys take the same path as the button, so they cannot skip the interstitial's waiting time.
    if (input.GetKeyDown(KeyCode::Enter) || input.GetKeyDown(KeyCode::Escape)) Close();
}

void HouseAdsCard::Close() {
    // The object can outlive its event until the end of the frame; the two flags stop a second
    // press from raising again. closed_ is set before Raise so that a call from inside a listener
    // is stopped too.
    if (closed_ || watched_ || !CloseAvailable()) return;
    closed_ = true;
    onClose.Raise();
}

void HouseAdsCard::Animate() {
    if (GameObject* close = closeButton_.Get()) close->SetActive(CloseAvailable());
    const float t = static_cast<float>(elapsed);
    if (kind == Kind::Interstitial) {
        if (Text* caption = caption_.Get()) {
            // Rounds up to whole seconds: 0.5 s into a 2 s wait shows 2, and 1.2 s in shows 1. The
            // epsilon keeps a remainder just above 1 from showing as 2, and the max below avoids
            // "Close in 0" while the button is still hidden.
            const int left = static_cast<int>(std::ceil(closeAfter - elapsed - kTimeEpsilon));
            caption->enabled = !CloseAvailable();
            if (caption->enabled) caption->SetText("Close in " + std::to_string(std::max(left, 1)));
        }
        return;
    }
    // The blocks hop in a wave, as if the piece were shunting them along.
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        GameObject* block = blocks_[i].Get();
        if (!block) continue;
        // 0.9 cycles a second, each block 0.7 radians behind its left neighbour, or about 0.12 s.
        const float phase = 2.0f * kPi * 0.9f * t - 0.7f * static_cast<float>(i);
        // The negative half of the sine is cut off, so a block rests on the ground for half of
        // each cycle.
        const float hop = std::max(0.0f, std::sin(phase));
        Vector3 p = block->transform().position();
        // Set from the resting height instead of added to the current one, so no drift builds up.
        // At the top, hop 1, the block is at 760, 8% wider and 8% flatter.
        p.y = kBlockY + 70.0f * hop;
        block->transform().SetPosition(p);
        block->transform().SetLocalScale(Vector3(1.0f + 0.08f * hop, 1.0f - 0.08f * hop, 1.0f));
    }
    if (GameObject* title = title_.Get()) title->transform().SetLocalScale(Vector3(1.0f + 0.03f * std::sin(3.0f * t)));
    // Guards the division; a length of 0 counts as done.
    const double done = length > 0.0 ? std::clamp(elapsed / length, 0.0, 1.0) : 1.0;
    if (GameObject* fill = progressFill_.Get()) {
        const float width = kTrackWidth * static_cast<float>(done);
        Vector3 p = fill->transform().position();
        // The fill is placed by its centre, so it must shift by half its width to keep its left
        // end at 80: half done gives width 280 and centre 220.
        p.x = kTrackLeft + width / 2.0f;
        fill->transform().SetPosition(p);
        if (UIRect* rect = fill->GetComponent<UIRect>()) rect->size.x = width;
    }
    if (Text* caption = caption_.Get()) {
        // Uses the same epsilon as Update, so "Reward earned!" appears in the frame that counts as
        // watched. At 4.3 of 5 s the remaining 0.7 rounds up to 1.
        const int left = static_cast<int>(std::ceil(length - elapsed - kTimeEpsilon));
        caption->SetText(left > 0 ? "Reward in " + std::to_string(left) + " s" : "Reward earned!");
    }
}
