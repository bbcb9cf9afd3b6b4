#pragma once
// The board as the rules see it: nRow x nRow cells, each empty or holding a block or a fixed
// block, and the piece's cell. This is where the rules of the slide, the clear, the move test
// and the continue's clear are written; the controller, the built-in player and the tests all
// ask it rather than working them out themselves. Plain data, no engine.
//
// Cells are numbered row by row: index = row * nRow + column. TOP_LEFT steps +nRow,
// BOTTOM_RIGHT -nRow, TOP_RIGHT +1, BOTTOM_LEFT -1. The piece's cell is kept empty; a line
// through the piece is never full.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "input/SwipeDirection.h"
#include "platform/PoolAllocator.h"

class Board {
public:
    // The characters are those of the trace's board line.
    enum class Cell : char { Empty = '.', Block = 'B', Fixed = 'C' };

    // A block a slide pushes, from its old cell to its new one (the move trace's pairs).
    struct Push {
        int from = 0;
        int to = 0;
        friend bool operator==(const Push&, const Push&) = default;
    };

    // One slide of the piece as the move rule resolves it.
    struct Slide {
        SwipeDirection direction = SwipeDirection::NONE;
        int step = 0;              // cell stride of the direction; 0 at the edge or for NONE
        int from = 0;              // the piece's cell
        int to = 0;                // where the piece stops: from + count * step
        int count = 0;             // empty cells in the run; 0 when the piece cannot go
        int limit = 0;             // the run's end: the first fixed block, else the edge cell
        PoolVector<Push> pushed;  // nearest first
        bool Moves() const { return count > 0; }
    };

    // What one clearing pass takes off the board.
    struct Clearing {
        PoolVector<int> cells;      // full rows row by row, then the full columns' other cells
        PoolVector<int> fixed;      // those of `cells` that held fixed blocks, in that order
        PoolVector<int> crossings;  // cells of a full row that a full column crosses
        bool Empty() const { return cells.empty(); }
    };

    Board() = default;
    // An empty board with the piece on the middle cell, where a game starts.
    explicit Board(int nRow);

    // From one character per cell as the trace's board line has them: '.' empty, 'B' block,
    // 'C' fixed block, 'P' the piece (at most one; none leaves the board without a piece).
    // The length must be a square. Nothing, and a one-line reason in `error`, when not.
    static std::optional<Board> FromString(std::string_view cells, std::string* error = nullptr);
    // The same characters back; 'P' on the piece's cell.
    std::string ToString() const;
    // The same into `out`, which keeps its storage.
    void ToString(std::string& out) const;

    // {"nRow": 5, "cells": "....P...."}, the cells as ToString writes them.
    nlohmann::json ToJson() const;
    static std::optional<Board> FromJson(const nlohmann::json& document, std::string* error = nullptr);

    int nRow() const { return nRow_; }
    int CellCount() const { return static_cast<int>(cells_.size()); }
    bool OnBoard(int cell) const { return cell >= 0 && cell < CellCount(); }

    // The piece's cell; -1 for a board without a piece, which never moves.
    int Piece() const { return piece_; }
    void SetPiece(int cell) { piece_ = cell; }

    // Empty outside the board.
    Cell At(int cell) const;
    void Set(int cell, Cell value);
    // A block of either kind.
    bool HasBlock(int cell) const { return At(cell) != Cell::Empty; }
    bool HasConstBlock(int cell) const { return At(cell) == Cell::Fixed; }

    // ---- the move --------------------------------------------------------------------------
    // The cell stride of a direction on this board; 0 for NONE.
    int Step(SwipeDirection direction) const;
    // The slide a swipe that way makes: the run goes from the piece to the edge, cut at the first
    // fixed block; the piece moves by the run's empty cells and the blocks before the cut end
    // packed against its far end in their order.
    Slide PlanSlide(SwipeDirection direction) const;
    // The blocks a move of `count` cells from cell `from` with `step` pushes, up to `limit`.
    PoolVector<Push> Pushes(int from, int step, int count, int limit) const;
    // Plays a slide planned on this board.
    void Apply(const Slide& slide);

    // ---- the clear -------------------------------------------------------------------------
    // The full rows and columns; a cell on both is cleared once and is a crossing.
    Clearing FullLines() const;
    // Whether FullLines would clear anything, without listing it.
    bool HasFullLine() const;
    void Clear(std::span<const int> cells);
    // The cells a continue blows clear: the piece's row, then its column, each in increasing
    // order, without the piece's cell, those that hold a block.
    PoolVector<int> RowAndColumn() const;

    // ---- the move test ---------------------------------------------------------------------
    // Whether some swipe moves the piece.
    bool CanMove() const;
    // The per-direction test: walking from `index` by `step` to `limit` (included), an empty
    // cell comes before any fixed block.
    bool CanMove(int index, int step, int limit) const;
    bool IsGameOver() const { return !CanMove(); }

    friend bool operator==(const Board&, const Board&) = default;

private:
    bool Filled(int cell) const { return cell != piece_ && HasBlock(cell); }
    bool RowFull(int row) const;
    bool ColumnFull(int column) const;

    int nRow_ = 0;
    int piece_ = -1;
    PoolVector<Cell> cells_;  // boards are copied on every move test: kept off the heap
};
