/*
 * Turns a percentage range of a source into a window of bytes, cuts it into cells and answers
 * where each step of a scan reads. plan() fills the fields first; cellAt() then maps a step to a
 * cell, and cellStart() and cellEnd() map that cell to offsets. They check no index, so steps and
 * cells must stay below `cells`.
 */
#include "DrevonCore/Engine/SurfaceScanGeometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace drevon {
namespace {

constexpr std::uint64_t MiB = 1024 * 1024;

// Negative and NaN results give 0, and the upper comparison keeps a total rounded up as a double
// from passing the end.
std::uint64_t bytesAtPercent(double percent, std::uint64_t totalBytes) {
    const double bytes = std::floor(percent / 100.0 * static_cast<double>(totalBytes));
    if (!(bytes > 0)) return 0;
    if (bytes >= static_cast<double>(totalBytes)) return totalBytes;
    return static_cast<std::uint64_t>(bytes);
}

std::uint64_t readCap(SurfaceScanMode mode) {
    switch (mode) {
        case SurfaceScanMode::quickZones: return MiB;
        case SurfaceScanMode::randomSeek: return 64 * 1024;
        case SurfaceScanMode::butterflySeek: return 128 * 1024;
        default: return 4 * MiB;
    }
}

}  // namespace

SurfaceScanGeometry SurfaceScanGeometry::plan(std::uint64_t totalBytes, std::int64_t blockSize, SurfaceScanMode mode,
                                              int gridCellCount, double rangeStartPercent,
                                              double rangeEndPercent) {
    SurfaceScanGeometry g;
    g.startPercent = std::min(rangeStartPercent, 99.0);
    // The negated comparison also catches NaN, which std::min lets through.
    if (!(g.startPercent >= 0)) g.startPercent = 0;
    g.endPercent = std::min(rangeEndPercent, 100.0);
    if (!(g.endPercent >= g.startPercent + 1)) g.endPercent = g.startPercent + 1;
    g.block = blockSize <= 0 ? 4096 : blockSize <= 512 ? 512 : static_cast<std::uint64_t>(blockSize);

    if (totalBytes < g.block) {
        // The window arithmetic needs one whole block; a smaller source is read in one short read.
        g.lo = 0;
        g.hi = totalBytes;
        g.rangeLength = totalBytes;
        g.cells = 1;
        g.stride = totalBytes;
        g.readSize = g.block;
        return g;
    }

    g.lo = bytesAtPercent(g.startPercent, totalBytes) / g.block * g.block;
    // A start too close to the end moves back, so lo + block never passes the source's end.
    g.lo = std::min(g.lo, totalBytes - g.block);
    g.hi = std::max(bytesAtPercent(g.endPercent, totalBytes), g.lo + g.block);
    g.rangeLength = std::max(g.block, g.hi - g.lo);
    g.cells = static_cast<std::size_t>(std::clamp(gridCellCount, 16, 512));
    // With a 64 KiB window, 4 KiB blocks and 512 cells, the stride is 4096 and cells from 16 on
    // all start at the last block.
    g.stride = std::max<std::uint64_t>(g.block, g.rangeLength / g.cells);

    const std::uint64_t wanted = mode == SurfaceScanMode::randomSeek ? std::max(g.block, g.rangeLength) : g.stride;
    // Rounds down to whole blocks: 10000 wanted bytes with 4096-byte blocks give 8192. A block
    // above the cap is still read whole.
    g.readSize = std::max(g.block, std::min(wanted, readCap(mode)) / g.block * g.block);
    return g;
}

std::size_t SurfaceScanGeometry::cellAt(std::size_t step, SurfaceScanMode mode) const {
    switch (mode) {
        // Five cells are visited as 0, 4, 1, 3, 2.
        case SurfaceScanMode::butterflySeek: return step % 2 == 0 ? step / 2 : cells - 1 - step / 2;
        case SurfaceScanMode::reverseLinear: return cells - 1 - step;
        default: return step;
    }
}

std::uint64_t SurfaceScanGeometry::cellStart(std::size_t cell) const {
    return std::min(lo + cell * stride / block * block, lastBlockStart());
}

std::uint64_t SurfaceScanGeometry::cellEnd(std::size_t cell) const {
    // The last cell also takes the bytes left over by the stride's division.
    if (cell + 1 == cells) return hi;
    return std::min(lo + stride * (cell + 1), hi);
}

}  // namespace drevon
