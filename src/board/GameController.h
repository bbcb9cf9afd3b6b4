#pragma once
// Owns the live board and runs one game (or, in the menu, the tutorial loop): the gate, the
// routines, the tweens and the sounds. Every rule decision (how far a slide goes, what it
// pushes, which lines are full, whether the piece can move, what the continue clears) is asked
// of a `Board` built from the live blocks at that moment.
//
// Cells are numbered as in `Board`. The piece's cell is always empty in `blocks`. The
// operations the rules name are public so that tests can drive them one by one; only the
// scene, the swipe event and the flow call them in play.
#include <memory>
#include <string>
#include <vector>

#include "board/Board.h"
#include "input/SwipeDirection.h"
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/GameObject.h"
#include "platform/Routine.h"
#include "platform/Types.h"

class MainCharacter;
class Hand;
class ScoreCounter;
class Item;
class Gem;
class ConstBlock;
class Block;
class AudioSource;

class GameController : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<GameController>(*this); }

    // ---- set in the scene -------------------------------------------------------------------
    Ref<MainCharacter> mainCharacter;
    Ref<Hand> hand;  // may be absent
    Ref<ScoreCounter> scoreUI;
    Ref<Item> itemPrefabs;
    Ref<Gem> gemPrefabs;
    Ref<Gem> bluegemPrefabs;
    Ref<ConstBlock> constBlockPrefab;
    std::vector<Ref<Block>> blockPrefabs;  // one template per cell, in cell order

    // ---- what the screens hear (the scene connects them; screens sit above the board) -------
    Event<> onContinueOffer;   // no move is left and the continue may be offered: show the offer
    Event<> onContinueClosed;  // at start, and when the offer is answered or the game ends: hide it
    Event<> onGameOver;        // the game is over: post the score, show the caption

    // ---- board state ------------------------------------------------------------------------
    std::vector<Ref<Block>> blocks;       // live block per cell, or none
    std::vector<Vector3> positionOrigins;  // world position of each cell
    std::vector<int> listConstBlock;       // owed fixed blocks (line crossings)
    std::vector<int> listTravel;           // cells the piece left or crossed since the last spawn
    std::vector<int> listExplode;          // cells emptied by explosions since the last spawn
    int nRow = 0;
    int moveCount = 0;
    int constBlockCount = 0;
    int continueCount = 0;
    bool isReady = false;

    // ---- engine steps -----------------------------------------------------------------------
    void Awake() override;
    void Start() override;

    // ---- game start -------------------------------------------------------------------------
    void StartGame();
    Routine InitGame();

    // ---- one move ---------------------------------------------------------------------------
    void OnSwipe(SwipeDirection direction);
    void MoveCharater(int step, int count, int limit);
    void OnMoveComplete();

    // A block a move pushes: from its cell to its new one, with its tween's timing.
    struct Push {
        Ref<Block> block;
        int from = 0;
        int to = 0;
        float duration = 0.0f;
        float delay = 0.0f;
    };
    // The blocks a move from cell b pushes (nearest first), as MoveCharater tweens them.
    PoolVector<Push> PlanPushes(int b, int step, int count, int limit) const;

    // ---- turn resolution --------------------------------------------------------------------
    bool CheckMatch();
    Routine CheckResult();

    // ---- spawning ---------------------------------------------------------------------------
    Routine GenerateBlock(float rate);
    Block* GenerateBlock(int i, Block* prefab);
    Routine GenerateItem(int i, bool blue);

    // ---- move test, continue, game over -----------------------------------------------------
    bool CanMove();
    bool CanMove(int index, int step, int limit);
    bool IsGameOver();
    // The answer to the continue offer (the offer's outcome, connected by the scene).
    void OnContinue(bool cont);
    Routine OnContinue();
    Routine OnGameOver();

    // ---- tutorial ---------------------------------------------------------------------------
    void StartTuto();
    void StopTuto();
    Routine Tuto();

    // ---- queries ----------------------------------------------------------------------------
    int CellCount() const { return static_cast<int>(blockPrefabs.size()); }
    // Whether the cell holds a live block (a destroyed one counts as empty).
    bool HasBlock(int cell) const;
    bool HasConstBlock(int cell) const;
    // The live blocks and the piece as the rules see them.
    Board CurrentBoard() const;
    // One character per cell from cell 0: '.' empty, 'B' block, 'C' fixed block, 'P' the piece.
    std::string BoardString() const;

private:
    void PlaceTutoBlock(int i);
    AudioSource* OwnAudio() const;
    bool VideoReady() const;
    void TraceBoard();
    void TraceDecision(const char* result);

    std::string traceCells_;  // reused by every traced board
};
