#pragma once
// Where a raw surface scan reads: the clamped window of the source, its grid of cells and the
// size of one read, and the order in which the cells are visited.

#include <cstddef>
#include <cstdint>

#include "DrevonCore/Models/SurfaceScanModels.hpp"

namespace drevon {

struct SurfaceScanGeometry {
    double startPercent = 0;
    double endPercent = 100;
    std::uint64_t block = 4096;  // alignment of every read
    std::uint64_t lo = 0;        // first byte of the window
    std::uint64_t hi = 0;        // end of the window
    std::uint64_t rangeLength = 0;
    std::size_t cells = 16;
    std::uint64_t stride = 0;    // bytes per cell
    std::uint64_t readSize = 0;  // bytes per read, a multiple of `block`

    // `totalBytes` must be above 0. A source smaller than one block is one cell read once.
    static SurfaceScanGeometry plan(std::uint64_t totalBytes, std::int64_t blockSize, SurfaceScanMode mode,
                                    int gridCellCount, double rangeStartPercent, double rangeEndPercent);

    // The cell visited at `step`: butterfly from both ends inwards, reverse from the end, else in order.
    std::size_t cellAt(std::size_t step, SurfaceScanMode mode) const;
    std::uint64_t cellStart(std::size_t cell) const;
    std::uint64_t cellEnd(std::size_t cell) const;
    // The last offset at which a whole block still fits in the window.
    std::uint64_t lastBlockStart() const { return hi >= lo + block ? hi - block : lo; }
    // The same window `base` bytes further on: a range of a larger source planned as a source of its own.
    void shift(std::uint64_t base) {
        lo += base;
        hi += base;
    }
};

// Whole-cell modes read every byte of a cell in chunks; the others read once per cell.
inline bool readsWholeCells(SurfaceScanMode mode) {
    return mode == SurfaceScanMode::fullLinear || mode == SurfaceScanMode::reverseLinear;
}

// The xorshift64* generator behind the random-seek order; the same seed gives the same offsets.
inline std::uint64_t nextRandom(std::uint64_t& state) {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1DULL;
}

}  // namespace drevon
