/*
 * Resolves slides, clears and the move test on a flat array of cells, with the piece held apart as
 * an index. Planning and doing are separate: PlanSlide and FullLines only read and return what
 * would happen, Apply and Clear write it. A plan holds cell numbers, so it is valid only for the
 * board it was made on, until that board changes. Reads outside the board give Empty and writes
 * there are dropped, so the walks rely on their own end cells to stop.
 */
#include "board/Board.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace {
// Far beyond any board the game draws; keeps nRow * nRow well inside an int.
constexpr long long kMaxRows = 1000;

bool Contains(std::span<const int> list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

void Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}
}  // namespace

// With nRow 5, 25 / 2 rounds down to 12, which is row 2, column 2. With nRow 0 there are no cells,
// so the piece's index 0 fails OnBoard and the board cannot move.
Board::Board(int nRow)
    : nRow_(nRow), piece_(nRow * nRow / 2), cells_(static_cast<std::size_t>(nRow * nRow), Cell::Empty) {}

// ---- text and JSON ------------------------------------------------------------------------

std::optional<Board> Board::FromString(std::string_view cells, std::string* error) {
    // Finds the largest n whose square fits, in whole numbers: 25 cells give 5; 24 give 4, and 16
    // != 24 refuses them. Empty text leaves n at 0 and is refused too.
    int n = 0;
    while ((n + 1) * (n + 1) <= static_cast<int>(cells.size())) ++n;
    if (n == 0 || n * n != static_cast<int>(cells.size())) {
        Fail(error, "board: " + std::to_string(cells.size()) + " cells is not a square board");
        return std::nullopt;
    }
    Board board(n);
    // The constructor put the piece in the middle; taking it off lets a text without 'P' stay
    // without a piece, and makes the test for a second 'P' work.
    board.piece_ = -1;
    for (int i = 0; i < board.CellCount(); ++i) {
        const char ch = cells[static_cast<std::size_t>(i)];
        switch (ch) {
            case '.': break;
            case 'B': board.Set(i, Cell::Block); break;
            case 'C': board.Set(i, Cell::Fixed); break;
            case 'P':
                if (board.piece_ >= 0) {
                    Fail(error, "board: a second piece on cell " + std::to_string(i) + " (the first is on " +
                                    std::to_string(board.piece_) + ")");
                    return std::nullopt;
                }
                // The cell under the piece is left Empty; only the index records it.
                board.piece_ = i;
                break;
            default:
                Fail(error, "board: unknown cell '" + std::string(1, ch) + "' at " + std::to_string(i) +
                                " (expected one of . B C P)");
                return std::nullopt;
        }
    }
    return board;
}

std::string Board::ToString() const {
    std::string out;
    ToString(out);
    return out;
}

void Board::ToString(std::string& out) const {
    out.assign(cells_.size(), '.');
    // The Cell values are the trace characters themselves, so a cast is the whole conversion. The
    // piece is written last, over its cell.
    for (std::size_t i = 0; i < cells_.size(); ++i) out[i] = static_cast<char>(cells_[i]);
    if (OnBoard(piece_)) out[static_cast<std::size_t>(piece_)] = 'P';
}

nlohmann::json Board::ToJson() const { return {{"nRow", nRow_}, {"cells", ToString()}}; }

std::optional<Board> Board::FromJson(const nlohmann::json& document, std::string* error) {
    if (!document.is_object()) {
        Fail(error, "board: expected an object with nRow and cells, got " + std::string(document.type_name()));
        return std::nullopt;
    }
    const auto nRow = document.find("nRow");
    // The type test has to come first, as get throws on a value that is not a number. The upper
    // bound keeps n * n below small too: at most 1,000,000.
    if (nRow == document.end() || !nRow->is_number_integer() || nRow->get<long long>() < 1 ||
        nRow->get<long long>() > kMaxRows) {
        Fail(error, "board: nRow must be an integer from 1 to " + std::to_string(kMaxRows));
        return std::nullopt;
    }
    const auto cells = document.find("cells");
    if (cells == document.end() || !cells->is_string()) {
        Fail(error, "board: cells must be a string, one character per cell");
        return std::nullopt;
    }
    const long long n = nRow->get<long long>();
    const std::string& text = cells->get_ref<const std::string&>();
    // The two fields must agree: nRow 5 with 16 cells is refused, although 16 cells alone would
    // make a valid 4 x 4 board.
    if (static_cast<long long>(text.size()) != n * n) {
        Fail(error, "board: nRow " + std::to_string(n) + " needs " + std::to_string(n * n) + " cells, got " +
                        std::to_string(text.size()));
        return std::nullopt;
    }
    return FromString(text, error);
}

// ---- cells --------------------------------------------------------------------------------

Board::Cell Board::At(int cell) const {
    if (!OnBoard(cell)) return Cell::Empty;
    return cells_[static_cast<std::size_t>(cell)];
}

void Board::Set(int cell, Cell value) {
    if (OnBoard(cell)) cells_[static_cast<std::size_t>(cell)] = value;
}

// ---- the move -----------------------------------------------------------------------------

int Board::Step(SwipeDirection direction) const {
    switch (direction) {
        case SwipeDirection::TOP_LEFT: return nRow_;
        case SwipeDirection::BOTTOM_RIGHT: return -nRow_;
        case SwipeDirection::TOP_RIGHT: return 1;
        case SwipeDirection::BOTTOM_LEFT: return -1;
        case SwipeDirection::NONE: break;
    }
    return 0;
}

Board::Slide Board::PlanSlide(SwipeDirection direction) const {
    Slide slide;
    slide.direction = direction;
    // Every early return below leaves this resting slide: count 0, step 0 and all three cells on
    // the piece, so Moves() is false.
    slide.from = slide.to = slide.limit = piece_;
    if (!OnBoard(piece_)) return slide;

    const int b = piece_;
    const int n = nRow_;
    const int column = b % n;
    int edge = 0;  // the last cell of the run if nothing cuts it
    switch (direction) {
        case SwipeDirection::TOP_LEFT:
            if (b >= CellCount() - n) return slide;
            edge = column + n * (n - 1);
            break;
        case SwipeDirection::BOTTOM_RIGHT:
            if (b < n) return slide;
            edge = column;
            break;
        case SwipeDirection::TOP_RIGHT:
            if (column == n - 1) return slide;
            edge = b - column + n - 1;
            break;
        case SwipeDirection::BOTTOM_LEFT:
            if (column == 0) return slide;
            edge = b - column;
            break;
        case SwipeDirection::NONE:
            return slide;
    }
    const int step = Step(direction);
    if (step == 0) return slide;  // a value outside the enumeration
    slide.step = step;

    int count = 0;
    int limit = b;
    // Nothing in the loop head bounds c. The edge tests above returned if the piece already stood
    // on the edge, so stepping from b must land on edge exactly; starting beyond it would never
    // end, as cells off the board read as Empty.
    for (int c = b + step;; c += step) {
        limit = c;
        if (HasConstBlock(c)) break;
        if (!HasBlock(c)) ++count;
        if (c == edge) break;
    }
    slide.limit = limit;
    slide.count = count;
    // Example on 5 x 5, TOP_RIGHT from 10, with a block on 11 and a fixed one on 14: 12 and 13 are
    // empty, so count is 2, limit 14, the piece stops on 12 and the block goes from 11 to 13.
    slide.to = b + count * step;
    if (count > 0) slide.pushed = Pushes(b, step, count, limit);
    return slide;
}

PoolVector<Board::Push> Board::Pushes(int from, int step, int count, int limit) const {
    PoolVector<Push> pushes;
    if (step == 0) return pushes;
    const int to = from + count * step;
    // The limit cell is left out: it is either a fixed block or the edge, where a block has
    // nowhere to go.
    for (int c = from + step; c != limit && OnBoard(c); c += step) {
        if (!HasBlock(c)) continue;
        const int k = static_cast<int>(pushes.size());
        // The block met k-th, from 0, lands k + 1 strides beyond the piece. One that was already
        // packed gets a pair with from equal to to.
        pushes.push_back({c, to + (k + 1) * step});
    }
    return pushes;
}

void Board::Apply(const Slide& slide) {
    if (!slide.Moves()) return;
    // All old cells are emptied before any new one is filled, because one block's target can be
    // the next one's old cell. With 11, 12 and 13 each moving one cell on, a single pass would
    // wipe out the blocks it had just placed.
    for (const Push& p : slide.pushed) Set(p.from, Cell::Empty);
    for (const Push& p : slide.pushed) Set(p.to, Cell::Block);
    piece_ = slide.to;
}

// ---- the clear ----------------------------------------------------------------------------

bool Board::RowFull(int row) const {
    for (int c = 0; c < nRow_; ++c)
        if (!Filled(row * nRow_ + c)) return false;
    // Without cells the loop finds nothing unfilled, so this keeps an empty board from counting as
    // full.
    return nRow_ > 0;
}

bool Board::ColumnFull(int column) const {
    for (int i = column; i < CellCount(); i += nRow_)
        if (!Filled(i)) return false;
    return nRow_ > 0;
}

Board::Clearing Board::FullLines() const {
    const int n = nRow_;
    Clearing out;
    for (int r = 0; r < n; ++r) {
        if (!RowFull(r)) continue;
        for (int c = 0; c < n; ++c) out.cells.push_back(r * n + c);
    }
    for (int c = 0; c < n; ++c) {
        if (!ColumnFull(c)) continue;
        for (int i = c; i < CellCount(); i += n) {
            // Rows are listed first, so a cell found here belongs to a full row as well. With row
            // 0 and column 2 full on 5 x 5, cells holds 0 to 4, then 7, 12, 17 and 22, and
            // crossings holds 2.
            if (Contains(out.cells, i))
                out.crossings.push_back(i);
            else
                out.cells.push_back(i);
        }
    }
    for (int cell : out.cells)
        if (HasConstBlock(cell)) out.fixed.push_back(cell);
    return out;
}

bool Board::HasFullLine() const {
    for (int k = 0; k < nRow_; ++k)
        if (RowFull(k) || ColumnFull(k)) return true;
    return false;
}

void Board::Clear(std::span<const int> cells) {
    for (int cell : cells) Set(cell, Cell::Empty);
}

PoolVector<int> Board::RowAndColumn() const {
    PoolVector<int> out;
    if (!OnBoard(piece_)) return out;
    const int n = nRow_;
    const int b = piece_;
    const int c = b % n;
    // Row and column share only the piece's own cell, which both loops skip, so no cell is listed
    // twice. Fixed blocks are included.
    for (int i = b - c; i < b - c + n; ++i)
        if (i != b && HasBlock(i)) out.push_back(i);
    for (int i = c; i < CellCount(); i += n)
        if (i != b && HasBlock(i)) out.push_back(i);
    return out;
}

// ---- the move test ------------------------------------------------------------------------

bool Board::CanMove() const {
    if (!OnBoard(piece_)) return false;
    const int b = piece_;
    const int n = nRow_;
    const int c = b % n;
    // Each walk starts next to the piece. If the piece is on that edge the start lies past the
    // limit and the walk fails at once: from 4 on 5 x 5, the walk right starts at 5 with limit 4.
    return CanMove(b - 1, -1, b - c) || CanMove(b + 1, 1, b - c + n - 1) || CanMove(b - n, -n, c) ||
           CanMove(b + n, n, c + n * (n - 1));
}

bool Board::CanMove(int index, int step, int limit) const {
    if (step == 0) return false;
    while (step < 0 ? index >= limit : index <= limit) {
        if (index == limit) return !HasBlock(index);
        // Movable blocks are walked over, since an empty cell behind them gives them room to be
        // pushed into; a fixed block first means no room.
        if (!HasBlock(index)) return true;
        if (HasConstBlock(index)) return false;
        index += step;
    }
    return false;
}
