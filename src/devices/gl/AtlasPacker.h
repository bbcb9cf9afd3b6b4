#pragma once
// Where pictures go in one shared texture: rows of slots (shelves) filled left to right, and
// the slots of pictures that were let go taken again by pictures that fit in them. Pure
// bookkeeping, no GL; nothing here allocates after construction.
#include <cstddef>
#include <optional>
#include <vector>

class AtlasPacker {
public:
    struct Slot {
        int x = 0, y = 0, width = 0, height = 0;
    };

    // `maxShelves` and `maxFree` bound the bookkeeping: a shelf or freed slot past them is
    // not kept (the space is lost until Reset).
    AtlasPacker(int width, int height, std::size_t maxShelves = 128, std::size_t maxFree = 256);

    int Width() const { return width_; }
    int Height() const { return height_; }

    // A slot of at least width x height; none when the texture has no room for it.
    std::optional<Slot> Place(int width, int height);
    // The slot's space may be given out again.
    void Release(const Slot& slot);
    // Everything free again.
    void Reset();

private:
    struct Shelf {
        int y = 0, height = 0, used = 0;
    };
    int width_, height_;
    std::size_t maxShelves_, maxFree_;
    std::vector<Shelf> shelves_;
    std::vector<Slot> free_;
    int top_ = 0;  // the first row below every shelf
};
