#include "devices/gl/AtlasPacker.h"

#include <algorithm>

AtlasPacker::AtlasPacker(int width, int height, std::size_t maxShelves, std::size_t maxFree)
    : width_(std::max(0, width)), height_(std::max(0, height)), maxShelves_(maxShelves), maxFree_(maxFree) {
    shelves_.reserve(maxShelves_);
    free_.reserve(maxFree_);
}

std::optional<AtlasPacker::Slot> AtlasPacker::Place(int width, int height) {
    if (width <= 0 || height <= 0 || width > width_ || height > height_) return std::nullopt;
    // A freed slot first, the snuggest that fits and wastes at most half its height: a line
    // whose text changes (a score) then keeps landing where its last picture was.
    std::size_t best = free_.size();
    for (std::size_t i = 0; i < free_.size(); ++i) {
        const Slot& f = free_[i];
        if (f.width < width || f.height < height || f.height > 2 * height) continue;
        if (best == free_.size() || f.width * f.height < free_[best].width * free_[best].height) best = i;
    }
    if (best < free_.size()) {
        const Slot s = free_[best];
        free_[best] = free_.back();
        free_.pop_back();
        return s;
    }
    // Then a shelf of about its height with room left.
    for (Shelf& shelf : shelves_)
        if (shelf.height >= height && shelf.height <= height + height / 4 + 2 && width_ - shelf.used >= width) {
            const Slot s{shelf.used, shelf.y, width, shelf.height};
            shelf.used += width;
            return s;
        }
    // Then a new shelf under the others.
    if (shelves_.size() >= maxShelves_ || height_ - top_ < height) return std::nullopt;
    shelves_.push_back({top_, height, width});
    top_ += height;
    return Slot{0, shelves_.back().y, width, height};
}

void AtlasPacker::Release(const Slot& slot) {
    if (slot.width <= 0 || slot.height <= 0) return;
    if (free_.size() < maxFree_) free_.push_back(slot);
}

void AtlasPacker::Reset() {
    shelves_.clear();
    free_.clear();
    top_ = 0;
}
