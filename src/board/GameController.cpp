/*
 * Plays the game turn by turn. OnSwipe plans a slide on a Board built from the live blocks,
 * MoveCharater animates and records it, and the end of the piece's tween starts CheckResult, which
 * clears lines, spawns and then reopens input, offers a continue or ends the game. isReady is the
 * gate: it closes when a move starts and opens again when the turn or the continue is over. Three
 * cell lists carry where the piece went and what was cleared to the next random spawn, which
 * empties them. Start must run first, as it sizes the per-cell arrays.
 */
#include "board/GameController.h"

#include <algorithm>
#include <cmath>

#include "board/Hand.h"
#include "board/LevelUp.h"
#include "pieces/Block.h"
#include "pieces/BlueGem.h"
#include "pieces/ConstBlock.h"
#include "pieces/Gem.h"
#include "pieces/Item.h"
#include "pieces/LevelManager.h"
#include "pieces/MainCharacter.h"
#include "pieces/MainCharacterHead.h"
#include "pieces/ScoreCounter.h"
#include "platform/AudioSource.h"
#include "platform/Engine.h"
#include "platform/MathUtil.h"
#include "platform/TweenRunner.h"
#include "services/Admob.h"
#include "services/SFX.h"
#include "services/Tutorial.h"

namespace {
// Shared by the piece and the blocks it pushes, which keeps them in step: a slide of 3 cells takes
// 0.15 s.
constexpr float kSecondsPerCell = 0.05f;
constexpr float kSpawnPause = 0.125f;
constexpr float kExplosionWait = 0.8f;
// Counted from the clear, so it ends 0.05 s after kExplosionWait. OnContinue also uses it as its
// closing wait.
constexpr float kItemDelay = 0.85f;
// A game opens on this many blocks, one at a time.
constexpr int kOpeningBlocks = 9;
// How a pickup is drawn from one draw r in [0, 1]: below the first bound a blue gem, below the
// second a gem, else an item. A crossing (a blue pickup) pays better.
constexpr float kBlueGemBelow = 0.025f, kGemBelow = 0.1f;
// Out of 100 draws about 33 give a blue gem, 44 a gem and 23 an item, against 2.5, 7.5 and 90 with
// the plain bounds. CheckMatch asks for these odds on cells that held a fixed block.
constexpr float kCrossingBlueGemBelow = 0.33f, kCrossingGemBelow = 0.77f;
// A new block goes where the piece went or where blocks exploded, each half of the time.
constexpr float kTravelChance = 0.5f, kExplodedChance = 0.5f;
// The continue drops the piece back onto its cell from this high.
constexpr float kContinueDropHeight = 5.0f;
// The demonstration's blocks on the 5 × 5 board: a run of cells for each of its two passes,
// which the piece's two swipes then pack into a full line.
struct CellRun {
    int first, last;
};
constexpr CellRun kTutoFirstPass{19, 23}, kTutoSecondPass{1, 5};

void RemoveFirst(std::vector<int>& list, int value) {
    auto it = std::find(list.begin(), list.end(), value);
    if (it != list.end()) list.erase(it);
}

bool Contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// GenerateBlock draws evenly over list entries, so a cell listed twice would be twice as likely.
void AppendOnce(std::vector<int>& list, int value) {
    if (!Contains(list, value)) list.push_back(value);
}
}  // namespace

// ---- engine steps -------------------------------------------------------------------------

void GameController::Awake() { RegisterRoutine("Tuto", &GameController::Tuto); }

void GameController::Start() {
    LevelManager::SetCurrentLevelIndex(engine(), 0);
    engine().time().SetTargetFrameRate(60);

    const int n = CellCount();
    positionOrigins.assign(static_cast<std::size_t>(n), Vector3(0.0f));
    blocks.assign(static_cast<std::size_t>(n), Ref<Block>());
    // Room for every cell up front: the lists then never grow in play.
    for (std::vector<int>* list : {&listConstBlock, &listTravel, &listExplode})
        list->reserve(list->size() + static_cast<std::size_t>(2 * n));
    for (int i = 0; i < n; ++i) {
        Block* prefab = blockPrefabs[static_cast<std::size_t>(i)].Get();
        // The prefab of cell i stands on cell i in the scene. Its position is kept as the target
        // for tweens and pickups, and the prefab is hidden, staying on as the template for that
        // cell's blocks.
        positionOrigins[static_cast<std::size_t>(i)] = prefab->transform().position();
        prefab->gameObject().SetActive(false);
    }
    constBlockPrefab->gameObject().SetActive(false);

    // Rounded because the root is a float; the cell count is expected to be a square. 25 cells
    // give 5 rows, and the piece starts on 12, as in Board's constructor.
    nRow = Mathf::RoundToInt(std::sqrt(static_cast<float>(n)));
    mainCharacter->blockIndex = n / 2;

    onContinueClosed.Raise();
    if (Hand* h = hand.Get()) h->gameObject().SetActive(false);

    if (SFX* sfx = SFX::Instance(engine())) sfx->Load();
    if (AudioSource* audio = OwnAudio())
        if (audio->clip) audio->clip->LoadAudioData(engine());
}

// ---- game start ---------------------------------------------------------------------------

void GameController::StartGame() { StartRoutine(InitGame(), "InitGame"); }

Routine GameController::InitGame() {
    // Each spawn is awaited before the next, and isReady is set only after the last, so swipes are
    // refused while the board fills. Nine spawns take at least 9 * 0.125 = 1.125 s.
    for (int k = 0; k < kOpeningBlocks; ++k) co_await GenerateBlock(1.0f);
    TraceBoard();
    isReady = true;
}

// ---- one move -----------------------------------------------------------------------------

void GameController::OnSwipe(SwipeDirection direction) {
    const auto traceSwipe = [&](const char* result) {
        if (engine().Tracing())
            engine().TraceEvent("swipe", {{"dir", SwipeDirectionName(direction)}, {"result", result}});
    };
    // A swipe made during a slide, a turn's resolution or a level-up is dropped, not kept for
    // later.
    if (!isReady || LevelUp::isRun(engine())) {
        traceSwipe("closed");
        return;
    }

    const Board::Slide slide = CurrentBoard().PlanSlide(direction);
    // A blocked swipe changes nothing: it counts as no move and brings no new block.
    if (!slide.Moves()) {
        traceSwipe("blocked");
        return;
    }
    traceSwipe("moved");
    MoveCharater(slide.step, slide.count, slide.limit);
}

// Must be called while blocks and blockIndex still describe the board before the move, as it takes
// both the plan and the block references from them.
PoolVector<GameController::Push> GameController::PlanPushes(int b, int step, int count, int limit) const {
    PoolVector<Push> pushes;
    for (const Board::Push& pair : CurrentBoard().Pushes(b, step, count, limit)) {
        Push p;
        p.block = blocks[static_cast<std::size_t>(pair.from)];
        p.from = pair.from;
        p.to = pair.to;
        const int k = static_cast<int>(pushes.size());
        // Cells travelled and empty cells between the piece and the block, at the piece's speed.
        p.duration = static_cast<float>(p.to - p.from) * kSecondsPerCell / static_cast<float>(step);
        // The cells between piece and block, less the k blocks among them, are the empty cells
        // crossed before the push is felt. With the piece on 10, 11 empty and blocks on 12 and 13,
        // both get 1 cell, 0.05 s, and start together.
        p.delay = static_cast<float>((p.from - b) / step - 1 - k) * kSecondsPerCell;
        pushes.push_back(p);
    }
    return pushes;
}

// Expects a slide that moves, so count is at least 1. Input stays closed from here until
// CheckResult, or the continue after it, opens it again.
void GameController::MoveCharater(int step, int count, int limit) {
    isReady = false;
    MainCharacter& piece = *mainCharacter;
    piece.touchedItem = false;
    ++moveCount;

    const int b = piece.blockIndex;
    // Lists the cells the piece leaves, from b up to but not including t. Pushed blocks end up
    // beyond t, so these are all free after the move.
    for (int k = 0; k < count; ++k) listTravel.push_back(b + k * step);
    const int t = b + count * step;

    // Only the piece's tween reports its end. For a pushed block, delay plus duration also comes
    // to count cells, so the blocks arrive at the same moment and the turn can be resolved then.
    Tween::MoveTo(piece.gameObject(), positionOrigins[static_cast<std::size_t>(t)],
                  TweenOptions{.duration = static_cast<float>(count) * kSecondsPerCell,
                               .ease = Ease::Linear,
                               .onComplete = Call(this, &GameController::OnMoveComplete)});

    const PoolVector<Push> pushes = PlanPushes(b, step, count, limit);
    for (const Push& p : pushes) {
        Block* block = p.block.Get();
        Tween::MoveTo(block->gameObject(), positionOrigins[static_cast<std::size_t>(p.to)],
                      TweenOptions{.duration = p.duration, .ease = Ease::Linear, .delay = p.delay});
        // Written from the reference held in the push, not read back from blocks, because an
        // earlier turn of this loop may have overwritten the block's old entry.
        blocks[static_cast<std::size_t>(p.to)] = p.block;
    }
    // Old entries beyond t have been overwritten by the packed blocks; those up to t are still
    // there and are dropped here. With blocks on 11, 12 and 13 each moving one on, 12 to 14 are
    // refilled and 11, where the piece stops, is emptied.
    for (int c = b; c != t; c += step) blocks[static_cast<std::size_t>(c)] = nullptr;
    blocks[static_cast<std::size_t>(t)] = nullptr;
    piece.blockIndex = t;

    if (engine().Tracing()) {
        // On the stack for any board the game draws, so a traced move allocates nothing.
        std::array<std::array<int, 2>, 16> few{};
        std::vector<std::array<int, 2>> many;
        std::span<std::array<int, 2>> pushed(few.data(), std::min(few.size(), pushes.size()));
        if (pushes.size() > few.size()) {
            many.resize(pushes.size());
            pushed = many;
        }
        for (std::size_t k = 0; k < pushes.size(); ++k) pushed[k] = {pushes[k].from, pushes[k].to};
        engine().TraceEvent("move", {{"from", b},
                                     {"to", t},
                                     {"count", count},
                                     {"limit", limit},
                                     {"pushed", std::span<const std::array<int, 2>>(pushed)}});
    }
}

void GameController::OnMoveComplete() {
    // The flag is cleared when a move starts; if it was set on the way, the move sound is left
    // out.
    if (!mainCharacter->touchedItem)
        if (SFX* sfx = SFX::Instance(engine())) sfx->Move();
    StartRoutine(CheckResult(), "CheckResult");
}

// ---- turn resolution ----------------------------------------------------------------------

bool GameController::CheckMatch() {
    // This snapshot is taken before any block is removed, so the HasConstBlock question in the
    // loop is still answered for the board as it was.
    const Board board = CurrentBoard();
    const Board::Clearing clearing = board.FullLines();
    if (clearing.Empty()) return false;
    // Only noted here: the next random spawn turns these cells into fixed blocks.
    listConstBlock.insert(listConstBlock.end(), clearing.crossings.begin(), clearing.crossings.end());

    if (SFX* sfx = SFX::Instance(engine())) sfx->Pop();
    constBlockCount -= static_cast<int>(clearing.fixed.size());
    // The list names each cell once, even a crossing. A repeat would find the empty reference left
    // by its first visit and call Explode on nothing.
    for (int a : clearing.cells) {
        blocks[static_cast<std::size_t>(a)]->Explode();
        blocks[static_cast<std::size_t>(a)] = nullptr;
        // Not awaited: each pickup runs its own delay beside CheckResult. The tutorial gets none.
        if (!Tutorial::isTuto(engine())) StartRoutine(GenerateItem(a, board.HasConstBlock(a)));
        AppendOnce(listExplode, a);
    }
    if (engine().Tracing())
        engine().TraceEvent("clear",
                            {{"cells", clearing.cells}, {"fixed", clearing.fixed}, {"crossings", clearing.crossings}});
    return true;
}

// Clears first and spawns afterwards, so the new block lands on the board that the player's own
// lines have left. The waits let the explosions play before the next step.
Routine GameController::CheckResult() {
    if (CheckMatch()) co_await WaitForSeconds{kExplosionWait};
    co_await WaitForEndOfFrame{};

    if (!Tutorial::isTuto(engine())) {
        co_await GenerateBlock(LevelManager::CurrentLevel(engine()).rate);
        // The new block can complete a line itself, so the board is checked again. No further
        // spawn follows in this turn: what this clear lists waits for the next turn's spawn.
        if (CheckMatch()) co_await WaitForSeconds{kExplosionWait};
        co_await WaitForEndOfFrame{};
    }

    TraceBoard();
    if (CanMove()) {
        TraceDecision("ready");
        // The only outcome that reopens input here. In the other two isReady stays false, and
        // after an offer OnContinue sets it.
        isReady = true;
    } else if (continueCount != 0 || !VideoReady()) {
        TraceDecision("gameover");
        StartRoutine(OnGameOver(), "OnGameOver");
    } else {
        TraceDecision("offer");
        // Counted when the offer is made, not when it is accepted, so the next dead end goes
        // straight to game over while the count stands.
        ++continueCount;
        if (AudioSource* audio = OwnAudio()) audio->Pause();
        onContinueOffer.Raise();
    }
}

// ---- spawning -----------------------------------------------------------------------------

Routine GameController::GenerateBlock(float rate) {
    while (LevelUp::isRun(engine())) co_await WaitForEndOfFrame{};

    const int piece = mainCharacter->blockIndex;
    // Cells listed by a turn's second clear are still here after the next move, which may have put
    // the piece on one. Removing it matters for this list most: left with only the piece's cell,
    // it would still choose the crossing branch and spawn nothing.
    RemoveFirst(listConstBlock, piece);
    RemoveFirst(listTravel, piece);
    RemoveFirst(listExplode, piece);

    // A listed cell can have been filled since it was listed (a later move pushed a block into
    // it): such a cell is passed over, so a live block is never replaced.
    const auto free = [&](int cell) { return cell != piece && !HasBlock(cell); };

    bool created = false;
    if (!listConstBlock.empty()) {
        for (int cell : listConstBlock) {
            // Asked afresh for each cell, so a cell listed twice is already filled at its second
            // turn and is passed over.
            if (!free(cell)) continue;
            ++constBlockCount;
            GenerateBlock(cell, constBlockPrefab.Get());
            created = true;
        }
    } else {
        Random& random = engine().random();
        if (random.Range(0.0f, 1.0f) < rate) {
            PoolVector<int> travel, explode;
            for (int cell : listTravel)
                if (free(cell)) travel.push_back(cell);
            for (int cell : listExplode)
                if (free(cell)) explode.push_back(cell);

            int cell = -1;
            // With both lists filled, a path cell is chosen half of the time, an exploded cell a
            // quarter and any free cell the last quarter. An empty list is skipped without a draw,
            // so the board's state decides how many random numbers are used; changing that changes
            // how a given seed plays out.
            if (!travel.empty() && random.Range(0.0f, 1.0f) < kTravelChance) {
                cell = travel[static_cast<std::size_t>(random.Index(static_cast<int>(travel.size())))];
            } else if (!explode.empty() && random.Range(0.0f, 1.0f) < kExplodedChance) {
                cell = explode[static_cast<std::size_t>(random.Index(static_cast<int>(explode.size())))];
            } else {
                PoolVector<int> empty;
                for (int i = 0; i < CellCount(); ++i)
                    if (free(i)) empty.push_back(i);
                // Only a full board (never after a move) leaves nowhere to go.
                if (!empty.empty()) cell = empty[static_cast<std::size_t>(random.Index(static_cast<int>(empty.size())))];
            }

            if (cell >= 0) {
                Block* prefab = blockPrefabs[static_cast<std::size_t>(cell)].Get();
                // The place is settled before the kind, so a fixed block can land on any cell a
                // plain one can.
                if (random.Range(0.0f, 1.0f) < LevelManager::CurrentLevel(engine()).blockRate) {
                    prefab = constBlockPrefab.Get();
                    ++constBlockCount;
                }
                GenerateBlock(cell, prefab);
                created = true;
            }
        }
    }

    // Emptied even when nothing was spawned, so old paths do not influence a later turn.
    listConstBlock.clear();
    listTravel.clear();
    listExplode.clear();

    if (created) {
        co_await WaitForSeconds{kSpawnPause};
        co_await WaitForEndOfFrame{};
    }
}

// Expects cell i to be free, since its entry is overwritten. Position, rotation and parent come
// from the cell's own prefab even when the block copied is the fixed one, which has a single
// template for all cells.
Block* GameController::GenerateBlock(int i, Block* prefab) {
    const Transform& cell = blockPrefabs[static_cast<std::size_t>(i)]->transform();
    Transform* parent = cell.parent();
    Block& copy = engine().Instantiate(*prefab, cell.position(), cell.rotation(),
                                       parent ? &parent->gameObject() : nullptr);
    // Start switches the templates off, so the copy is switched on before it is told to appear.
    copy.gameObject().SetActive(true);
    copy.OnAppear();
    blocks[static_cast<std::size_t>(i)] = Ref<Block>(copy);
    if (engine().Tracing())
        engine().TraceEvent("spawn",
                            {{"cell", i}, {"kind", dynamic_cast<ConstBlock*>(&copy) ? "fixed" : "block"}});
    return &copy;
}

Routine GameController::GenerateItem(int i, bool blue) {
    co_await WaitForSeconds{kItemDelay};
    const float r = engine().random().Range(0.0f, 1.0f);
    const Vector3 at = positionOrigins[static_cast<std::size_t>(i)];
    GameObject* made = nullptr;
    const char* kind = "item";
    // The same draw can pay differently: r = 0.05 is a gem under the plain bounds and a blue gem
    // when blue is set.
    if (r < (blue ? kCrossingBlueGemBelow : kBlueGemBelow)) {
        made = &engine().Instantiate(bluegemPrefabs->gameObject(), at, gemPrefabs->transform().rotation());
        kind = "bluegem";
    } else if (r < (blue ? kCrossingGemBelow : kGemBelow)) {
        made = &engine().Instantiate(gemPrefabs->gameObject(), at, gemPrefabs->transform().rotation());
        kind = "gem";
    } else {
        made = &engine().Instantiate(itemPrefabs->gameObject(), at, itemPrefabs->transform().rotation());
    }
    made->SetActive(true);
    if (engine().Tracing()) engine().TraceEvent("pickup", {{"cell", i}, {"kind", kind}});
}

// ---- move test, continue, game over -------------------------------------------------------

bool GameController::CanMove() { return CurrentBoard().CanMove(); }

bool GameController::CanMove(int index, int step, int limit) { return CurrentBoard().CanMove(index, step, limit); }

bool GameController::IsGameOver() { return !CanMove(); }

// The answer to onContinueOffer. Accepting starts the routine of the same name without arguments;
// refusing ends the game.
void GameController::OnContinue(bool cont) {
    if (engine().Tracing()) engine().TraceEvent("continue", {{"accepted", cont}});
    if (cont) {
        isReady = false;
        StartRoutine(OnContinue(), "OnContinue");
    } else {
        StartRoutine(OnGameOver(), "OnGameOver");
    }
}

Routine GameController::OnContinue() {
    co_await WaitForEndOfFrame{};
    onContinueClosed.Raise();
    co_await WaitForSeconds{0.5f};

    if (AudioSource* audio = OwnAudio()) audio->UnPause();
    GameObject& piece = mainCharacter->gameObject();
    const Vector3 p = piece.transform().position();
    piece.transform().SetPosition(p + Vector3(0.0f, kContinueDropHeight, 0.0f));
    // The fall takes 1 s, and the two waits after it add up to 0.75 + 0.25 = 1 s, so the blocks
    // burst as the piece lands, with the sound a quarter of a second ahead. blockIndex is
    // untouched: only the picture leaves the cell.
    Tween::MoveTo(piece, p, TweenOptions{.duration = 1.0f});
    co_await WaitForSeconds{0.75f};

    if (SFX* sfx = SFX::Instance(engine())) sfx->Explosion();
    co_await WaitForSeconds{0.25f};

    const PoolVector<int> cleared = CurrentBoard().RowAndColumn();
    for (int cell : cleared) {
        blocks[static_cast<std::size_t>(cell)]->Explode();
        blocks[static_cast<std::size_t>(cell)] = nullptr;
        // Makes these cells candidates for the next turn's spawn. No pickups are created for them,
        // unlike in CheckMatch.
        AppendOnce(listExplode, cell);
    }
    if (engine().Tracing()) engine().TraceEvent("continue_clear", {{"cells", cleared}});
    co_await WaitForSeconds{kItemDelay};

    // Opened without asking CanMove: the piece's row and column have just been emptied, so a
    // neighbouring cell is free.
    isReady = true;
}

Routine GameController::OnGameOver() {
    co_await WaitForEndOfFrame{};
    // Raised on this path whether or not a continue had been offered.
    onContinueClosed.Raise();
    co_await WaitForSeconds{0.75f};

    onGameOver.Raise();
    if (AudioSource* audio = OwnAudio()) audio->Stop();
}

// ---- tutorial -----------------------------------------------------------------------------

void GameController::StartTuto() { StartRoutine("Tuto"); }

void GameController::StopTuto() {
    // Works by the name registered in Awake. A CheckResult started by the demonstration's last
    // swipe has its own name and is not ended by this call.
    StopRoutine("Tuto");
    if (Hand* h = hand.Get()) h->gameObject().SetActive(false);
}

Routine GameController::Tuto() {
    // Written for a 5 x 5 board with the piece starting on cell 12: each pass fills row 4 and
    // row 0 and clears them again, ending with the piece on cell 5 and an empty board.
    const auto gesture = [this](SwipeDirection direction) {
        Hand& h = *hand;
        h.SetEnabled(true);
        h.SetDirection(direction);
    };
    const auto swipe = [this](SwipeDirection direction) {
        hand->SetEnabled(false);
        // Goes through the same gate and rules as a player's swipe, so a swipe sent while isReady
        // is false would be refused and the script would lose its place.
        OnSwipe(direction);
        mainCharacter->Head()->Swipe(direction);
    };
    for (;;) {
        // Nothing else has opened the gate when the demonstration starts on a fresh board; later,
        // CheckResult reopens it after each swipe.
        isReady = true;
        for (int i = kTutoFirstPass.first; i <= kTutoFirstPass.last; ++i) {
            PlaceTutoBlock(i);
            co_await WaitForSeconds{kSpawnPause};
        }
        hand->gameObject().SetActive(true);
        gesture(SwipeDirection::TOP_RIGHT);
        co_await WaitForSeconds{1.0f};
        // The piece runs from 12 to 14, or from 5 to 9 in later rounds. That takes at most 0.2 s,
        // so the turn is over well within the second that follows.
        swipe(SwipeDirection::TOP_RIGHT);
        co_await WaitForSeconds{1.0f};
        gesture(SwipeDirection::TOP_LEFT);
        co_await WaitForSeconds{1.0f};
        // The piece pushes the block on 19 to 24 and stops on 19; row 4 then holds 20 to 24 and
        // clears. The 2 s cover the slide and the 0.8 s explosion wait.
        swipe(SwipeDirection::TOP_LEFT);
        co_await WaitForSeconds{2.0f};

        for (int i = kTutoSecondPass.first; i <= kTutoSecondPass.last; ++i) {
            PlaceTutoBlock(i);
            co_await WaitForSeconds{kSpawnPause};
        }
        gesture(SwipeDirection::BOTTOM_LEFT);
        co_await WaitForSeconds{1.0f};
        // From 19 the piece runs along the empty row to 15, above the block on 5.
        swipe(SwipeDirection::BOTTOM_LEFT);
        co_await WaitForSeconds{1.0f};
        gesture(SwipeDirection::BOTTOM_RIGHT);
        co_await WaitForSeconds{1.0f};
        // From 15 the piece crosses 10, pushes the block on 5 to 0 and stops on 5. Row 0 is then
        // full, and its clear leaves the board ready for the next round.
        swipe(SwipeDirection::BOTTOM_RIGHT);
        co_await WaitForSeconds{2.0f};
    }
}

void GameController::PlaceTutoBlock(int i) {
    // A pass restarted mid-way (StopTuto, then StartTuto) can find the cell taken; the block
    // already there stays rather than being replaced.
    if (HasBlock(i) || i == mainCharacter->blockIndex) return;
    GenerateBlock(i, blockPrefabs[static_cast<std::size_t>(i)].Get());
}

// ---- queries ------------------------------------------------------------------------------

bool GameController::HasBlock(int cell) const {
    if (cell < 0 || cell >= static_cast<int>(blocks.size())) return false;
    return blocks[static_cast<std::size_t>(cell)].Get() != nullptr;
}

bool GameController::HasConstBlock(int cell) const {
    if (cell < 0 || cell >= static_cast<int>(blocks.size())) return false;
    // Fixed blocks are told apart by their type alone; no separate flag has to be kept in step.
    return dynamic_cast<ConstBlock*>(blocks[static_cast<std::size_t>(cell)].Get()) != nullptr;
}

Board GameController::CurrentBoard() const {
    Board board(nRow);
    // Keeps the loop within both sizes, so a call before Start has sized blocks reads nothing.
    const int n = std::min(board.CellCount(), static_cast<int>(blocks.size()));
    for (int i = 0; i < n; ++i) {
        // Fixed is tested first because HasBlock is true for both kinds.
        if (HasConstBlock(i))
            board.Set(i, Board::Cell::Fixed);
        else if (HasBlock(i))
            board.Set(i, Board::Cell::Block);
    }
    const MainCharacter* piece = mainCharacter.Get();
    // Replaces the middle cell set by the constructor. Without a piece, -1 gives a board on which
    // no move is possible.
    board.SetPiece(piece ? piece->blockIndex : -1);
    return board;
}

std::string GameController::BoardString() const { return CurrentBoard().ToString(); }

bool GameController::VideoReady() const {
    const Admob* ads = Admob::Instance(engine());
    // Without the ad service there is no video, and CheckResult then ends the game without an
    // offer.
    return ads != nullptr && ads->IsVideoLoaded();
}

AudioSource* GameController::OwnAudio() const { return gameObject().GetComponent<AudioSource>(); }

void GameController::TraceBoard() {
    if (!engine().Tracing()) return;
    const ScoreCounter* score = scoreUI.Get();
    // Written into a member string so that its storage is reused from one trace to the next.
    CurrentBoard().ToString(traceCells_);
    engine().TraceEvent("board", {{"cells", traceCells_},
                                  {"score", score ? score->Value() : 0},
                                  {"level", LevelManager::CurrentLevelIndex(engine())}});
}

void GameController::TraceDecision(const char* result) {
    if (engine().Tracing()) engine().TraceEvent("decision", {{"result", result}});
}
