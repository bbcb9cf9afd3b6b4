#include "app/AutoPlayer.h"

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

int StepOf(int direction, int nRow) {
    switch (direction) {
        case 1: return nRow;   // TOP_LEFT
        case 2: return -nRow;  // BOTTOM_RIGHT
        case 3: return 1;      // TOP_RIGHT
        case 4: return -1;     // BOTTOM_LEFT
        default: return 0;
    }
}

int KeyOf(int direction) {
    switch (direction) {
        case 1: return KeyCode::W;
        case 2: return KeyCode::S;
        case 3: return KeyCode::D;
        case 4: return KeyCode::A;
        default: return 0;
    }
}

// Whether `next` is the following cell of a run from `cell` with `step` (not over an edge).
bool InBoard(int cell, int step, int nRow) {
    const int n = nRow * nRow;
    const int next = cell + step;
    if (next < 0 || next >= n) return false;
    if (step == 1 || step == -1) return next / nRow == cell / nRow;
    return true;
}
}  // namespace

AutoPlayer::AutoPlayer(std::uint32_t seed) : random_(seed ^ kSeedMix) {}

bool AutoPlayer::Slide(const Board& board, int direction, Board& after) {
    const int step = StepOf(direction, board.nRow);
    if (step == 0) return false;
    // The run: the cells up to the edge, cut off before the first fixed block.
    std::vector<int> run;
    int blocksInRun = 0;
    for (int c = board.piece; InBoard(c, step, board.nRow);) {
        c += step;
        if (board.cells[static_cast<std::size_t>(c)] == kFixed) break;
        run.push_back(c);
        if (board.cells[static_cast<std::size_t>(c)] == kBlock) ++blocksInRun;
    }
    const int count = static_cast<int>(run.size()) - blocksInRun;
    if (count == 0) return false;
    // Piece and blocks end packed against the far end of the run, in their order.
    after = board;
    after.cells[static_cast<std::size_t>(board.piece)] = kEmpty;
    for (std::size_t k = 0; k < run.size(); ++k)
        after.cells[static_cast<std::size_t>(run[k])] =
            static_cast<int>(k) >= count ? kBlock : kEmpty;
    after.piece = run[static_cast<std::size_t>(count - 1)];
    return true;
}

bool AutoPlayer::CompletesLine(const Board& board) {
    const int n = board.nRow;
    auto full = [&](int first, int stride) {
        for (int k = 0; k < n; ++k) {
            const int c = first + k * stride;
            if (c == board.piece || board.cells[static_cast<std::size_t>(c)] == kEmpty) return false;
        }
        return true;
    };
    for (int r = 0; r < n; ++r)
        if (full(r * n, 1)) return true;
    for (int c = 0; c < n; ++c)
        if (full(c, n)) return true;
    return false;
}

int AutoPlayer::Choose(const Board& board) {
    std::vector<int> moving;
    std::vector<int> clearing;
    for (int direction = 1; direction <= 4; ++direction) {
        Board after;
        if (!Slide(board, direction, after)) continue;
        moving.push_back(direction);
        if (CompletesLine(after)) clearing.push_back(direction);
    }
    const std::vector<int>& pick = clearing.empty() ? moving : clearing;
    if (pick.empty()) return 0;
    if (pick.size() == 1) return pick.front();
    return pick[static_cast<std::size_t>(random_.Index(static_cast<int>(pick.size())))];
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

    Board board;
    board.nRow = controller->nRow;
    board.piece = piece->blockIndex;
    board.cells.assign(static_cast<std::size_t>(controller->CellCount()), kEmpty);
    for (int i = 0; i < controller->CellCount(); ++i) {
        if (controller->HasConstBlock(i))
            board.cells[static_cast<std::size_t>(i)] = kFixed;
        else if (controller->HasBlock(i))
            board.cells[static_cast<std::size_t>(i)] = kBlock;
    }
    const int direction = Choose(board);
    if (direction == 0) return;
    engine.input().PressKey(KeyOf(direction));
    pressed_ = true;
}
