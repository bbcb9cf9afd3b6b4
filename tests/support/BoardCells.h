#pragma once
// Boards for tests, written as the trace's board line: one character per cell from cell 0,
// '.' empty, 'B' block, 'C' fixed block, 'P' the piece.
#include <cstddef>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>

#include "board/Board.h"

// A 5 x 5 board from the cells that differ from `fill`.
inline std::string Cells(std::initializer_list<std::pair<int, char>> cells, char fill = '.') {
    std::string s(25, fill);
    for (auto [cell, ch] : cells) s[static_cast<std::size_t>(cell)] = ch;
    return s;
}

// Pushes print as the move trace writes them.
inline void PrintTo(const Board::Push& push, std::ostream* os) { *os << "[" << push.from << "," << push.to << "]"; }
