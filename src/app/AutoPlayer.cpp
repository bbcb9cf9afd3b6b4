#include "app/AutoPlayer.h"

#include <array>
#include <iterator>
#include <vector>

#include "board/GameController.h"
#include "board/LevelUp.h"
#include "input/SwipeControl.h"
#include "pieces/MainCharacter.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/InputState.h"
#include "platform/AdClient.h"
#include "screens/ContinueMenu.h"
#include "screens/StartGameButton.h"
#include "services/Admob.h"

namespace {
// Keeps the player's sequence apart from the game's, which is seeded with the same number.
constexpr std::uint32_t kSeedMix = 0x9E3779B9u;
// Seconds on the menu before pressing start: long enough to see the demonstration begin.
constexpr double kMenuPause = 2.0;
// Seconds of a continue offer before taking it, and of the resume button before pressing it:
// long enough to see each.
constexpr double kOfferPause = 1.5;
constexpr double kResumePause = 0.5;

// The order the directions are tried in; the draw among several picks by this order.
constexpr SwipeDirection kDirections[] = {SwipeDirection::TOP_LEFT, SwipeDirection::BOTTOM_RIGHT,
                                          SwipeDirection::TOP_RIGHT, SwipeDirection::BOTTOM_LEFT};

int KeyOf(SwipeDirection direction) {
    switch (direction) {
        case SwipeDirection::TOP_LEFT: return KeyCode::W;
        case SwipeDirection::BOTTOM_RIGHT: return KeyCode::S;
        case SwipeDirection::TOP_RIGHT: return KeyCode::D;
        case SwipeDirection::BOTTOM_LEFT: return KeyCode::A;
        case SwipeDirection::NONE: break;
    }
    return 0;
}
}  // namespace

AutoPlayer::AutoPlayer(std::uint32_t seed) : random_(seed ^ kSeedMix) {}

SwipeDirection AutoPlayer::Choose(const Board& board) {
    // At most one of each direction: fixed arrays, so a choice costs no heap trip.
    std::array<SwipeDirection, std::size(kDirections)> moving{}, clearing{};
    std::size_t movingCount = 0, clearingCount = 0;
    for (SwipeDirection direction : kDirections) {
        const Board::Slide slide = board.PlanSlide(direction);
        if (!slide.Moves()) continue;
        moving[movingCount++] = direction;
        Board after = board;
        after.Apply(slide);
        if (after.HasFullLine()) clearing[clearingCount++] = direction;
    }
    const auto& pick = clearingCount == 0 ? moving : clearing;
    const std::size_t count = clearingCount == 0 ? movingCount : clearingCount;
    if (count == 0) return SwipeDirection::NONE;
    if (count == 1) return pick.front();
    return pick[static_cast<std::size_t>(random_.Index(static_cast<int>(count)))];
}

bool AutoPlayer::HandleOffersAndAds(Engine& engine) {
    ContinueMenu* offer = engine.FindObjectOfType<ContinueMenu>();
    if (engine.ads().IsShowingFullScreenAd()) {
        // The video of a continue is watched to its end; anything else is closed as soon as
        // it lets itself be (Enter works once its close button is up).
        if (offer == nullptr) engine.input().PressKey(KeyCode::Enter);
        return true;
    }
    if (offer == nullptr) {
        offer_ = nullptr;
        return false;
    }
    const double now = engine.time().timePrecise();
    if (Ref<ContinueMenu>(offer) != offer_) {
        offer_ = Ref<ContinueMenu>(offer);
        offerSeen_ = now;
        resumeSeen_ = -1.0;
    }
    GameObject* resume = offer->resumeButton.Get();
    GameObject* more = offer->continueButton.Get();
    if (resume && resume->activeInHierarchy()) {
        if (resumeSeen_ < 0.0) resumeSeen_ = now;
        if (now - resumeSeen_ >= kResumePause)
            if (Button* button = resume->GetComponent<Button>()) button->Click();
    } else if (more && more->activeInHierarchy() && now - offerSeen_ >= kOfferPause) {
        const Admob* ads = Admob::Instance(engine);
        if (ads && ads->IsVideoLoaded())
            if (Button* button = more->GetComponent<Button>()) button->Click();
    }
    return true;
}

void AutoPlayer::BeforeFrame(Engine& engine) {
    if (HandleOffersAndAds(engine)) {
        pressed_ = false;
        return;
    }
    if (StartGameButton* starter = engine.FindObjectOfType<StartGameButton>()) {
        if (Ref<StartGameButton>(starter) != menuButton_) {
            menuButton_ = Ref<StartGameButton>(starter);
            menuSeen_ = engine.time().timePrecise();
        }
        if (engine.time().timePrecise() - menuSeen_ >= kMenuPause)
            if (Button* button = starter->gameObject().GetComponent<Button>()) button->Click();
        return;
    }

    // A panel over the board (the game paused): nothing to press until it closes.
    if (SwipeControl::held(engine)) {
        pressed_ = false;
        return;
    }
    GameController* controller = engine.FindObjectOfType<GameController>();
    SwipeControl* swipe = engine.FindObjectOfType<SwipeControl>();
    MainCharacter* piece = controller ? controller->mainCharacter.Get() : nullptr;
    const bool open = controller && piece && swipe && swipe->enable && controller->isReady && !LevelUp::isRun(engine) &&
                      controller->nRow > 0;
    if (!open) {
        pressed_ = false;
        return;
    }
    if (pressed_) return;

    const SwipeDirection direction = Choose(controller->CurrentBoard());
    if (direction == SwipeDirection::NONE) return;
    engine.input().PressKey(KeyOf(direction));
    pressed_ = true;
}
