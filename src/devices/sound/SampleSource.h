#pragma once
// Samples made as they are played, for a clip too long to keep whole (the music loop). Render
// is a pure function of the position: one source serves every voice that plays it, from the
// audio thread, with nothing to lock.
#include <cstddef>
#include <cstdint>

class SampleSource {
public:
    virtual ~SampleSource() = default;
    // Samples in one pass; a looping voice starts again at 0 after them.
    virtual std::size_t Length() const = 0;
    // Writes samples [position, position + count) of the pass; position + count <= Length().
    virtual void Render(std::size_t position, std::int16_t* out, std::size_t count) const = 0;
};
