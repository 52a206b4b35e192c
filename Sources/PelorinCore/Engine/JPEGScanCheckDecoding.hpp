#pragma once
// The Huffman side of a JPEG decoder, without the rest: codes are read and their extra bits stepped
// over, so that the syntax of every block is checked while no coefficient is kept, scaled or
// transformed. Progressive scans keep one bit per coefficient and block (whether it has become
// non-zero), which is all their refinement scans need to be read.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "PelorinCore/Engine/LargePageBuffer.hpp"

namespace pelorin::JPEGScanCheck {

using Bytes = std::span<const std::uint8_t>;

// A table of canonical Huffman codes, looked up ten bits at a time where the code is that short.
class HuffmanTable {
public:
    // False for a table whose code lengths overflow the code space.
    bool define(Bytes counts, Bytes symbols);
    bool defined() const { return defined_; }

    // How a scan reads an AC table. Each way has a table of its own for the codes it looks up
    // several at a time or in a form of its own (shortCodes, firstScanCodes, refinementCode), made
    // once per definition by prepareFor, before the first scan that reads the table so.
    enum class Use : std::uint8_t { sequential = 1, firstScans = 2, refinements = 4 };
    void prepareFor(Use use);

    // The code the next bits (first bit highest, at least sixteen of them) begin with: its symbol
    // in the low byte, its length above it; 0 when no code matches.
    std::uint32_t lookUp(std::uint64_t next) const {
        const std::uint32_t fast = fast_[next >> (64 - fastBits)];
        return fast != 0 ? fast & 0xFFFF : lookUpLong(static_cast<std::uint32_t>(next >> 48));
    }

    // As lookUp, for an AC table: the code's symbol in bits 16 to 23 and its length in bits 24 to
    // 31, the bits of the code and its coefficient together in the low byte, and in bits 8 to 15
    // how far the code moves through the block: run + 1 for a coefficient, 16 for a run of
    // sixteen zeros, endOfBlock for a code with no coefficient. 0 when no code matches.
    static constexpr std::uint32_t endOfBlock = 128;
    std::uint32_t step(std::uint64_t next) const { return step(next, next); }
    // As step, with a code of at most ten bits, as most are, looked up in `first`, and a longer
    // one in `next`: the lookup need not wait for the bits after the first ten.
    std::uint32_t step(std::uint64_t first, std::uint64_t next) const {
        const std::uint32_t fast = fast_[first >> (64 - fastBits)];
        return fast != 0 ? std::rotl(fast, 16) : stepOf(lookUpLong(static_cast<std::uint32_t>(next >> 48)));
    }

    // As step, for a refinement scan, whose codes add coefficients of one bit: in `step`, the low
    // sixteen bits hold one bit set at the place of the code's run of zeros (none for an end of
    // bands), bits 16 to 20 the bits of the code and its sign, 21 to 24 the run, and the flags
    // below; 0 when no code matches or its coefficient has more than one bit. `place` holds those
    // low sixteen bits again, loaded from a table of their own so that they come straight from the
    // load.
    static constexpr std::uint32_t addsCoefficient = 1u << 25;
    static constexpr std::uint32_t endsBands = 1u << 26;
    struct RefinementCode {
        std::uint32_t step;
        std::uint32_t place;
    };
    RefinementCode refinementCode(std::uint64_t next) const {
        const auto at = next >> (64 - fastBits);
        if (const std::uint32_t fast = refinements_[at]; fast != 0) return {fast, refinementPlaces_[at]};
        // A long code, or one a refinement cannot have.
        const std::uint32_t step = refinementOf(lookUp(next));
        return {step, step & 0xFFFF};
    }

    // The codes the next shortCodeBits bits hold, as many as fit, each but the last with its
    // coefficient's bits and none after an end of block: bits 0 to 7 the bits of all of them, 8 to
    // 15 how far they move through the block, 20 to 27 how far those before the last move (0 for
    // one code, which may be an end of block). 0 where the twelve bits hold not even one whole code,
    // or where the first has a coefficient too large for a photo of eight bits a sample: the plain
    // step, which knows the photo's precision, takes such a code.
    static constexpr int shortCodeBits = 12;
    std::uint32_t shortCodes(std::uint64_t next) const { return shortCodes_[next >> (64 - shortCodeBits)]; }

    // As shortCodes, for the first scan of a progressive band: the codes the next ten bits hold,
    // each with its coefficient's bits, up to an end of block that ends this block alone, which is
    // taken too. Bits 0 to 7 the bits of all of them, 8 to 14 how far they move through the band
    // (at most 32; an end of block moves one, as the band must have room for it), bit 15 set
    // where the last ends the block, 32 to 63 the places of their coefficients, counted from where
    // the first code begins. 0 where the ten bits hold not even one whole code, or where the first
    // has a coefficient too large for eight bits a sample, as for shortCodes.
    static constexpr std::uint32_t endsBlock = 1u << 15;
    std::uint64_t firstScanCodes(std::uint64_t next) const { return firstScanCodes_[next >> (64 - fastBits)]; }

private:
    static constexpr int fastBits = 10;
    void defineShortCodes();
    void defineFirstScanCodes();
    void defineRefinements();
    std::uint32_t lookUpLong(std::uint32_t next16) const;
    // The step of the code lookUp gave, and its refinement step.
    static std::uint32_t stepOf(std::uint32_t code);
    static std::uint32_t refinementOf(std::uint32_t code);

    bool defined_ = false;
    std::uint8_t prepared_ = 0;  // the uses whose tables are made
    std::array<std::int32_t, 18> firstCode_{};
    std::array<std::int32_t, 18> firstIndex_{};
    std::array<std::int32_t, 18> lastCode_{};
    std::array<std::uint32_t, 1 << fastBits> fast_{};  // the step rotated by sixteen bits, so as lookUp has it below
    std::array<std::uint32_t, 1 << fastBits> refinements_{};
    std::array<std::uint16_t, 1 << fastBits> refinementPlaces_{};
    std::vector<std::uint8_t> symbols_;
    std::vector<std::uint32_t> shortCodes_;
    std::vector<std::uint64_t> firstScanCodes_;
};

// The bits of one stretch of entropy-coded data between markers, read from a copy with its stuffed
// zeros taken out (see unstuff) and followed by one bits, as a decoder pads. The next bits are
// kept in a register, refilled without a branch: a code's length moves the register along, so the
// next code does not wait for a load, and where the register still holds the bits of the next
// code, its lookup need not wait for the refill either. Past the end the padding gives ones.
class BitReader {
public:
    // Bytes of padding the copy must have after its data: more than one block of any scan reads,
    // so that checking for an overrun after every block keeps the reads inside the copy.
    static constexpr std::size_t padding = 512;

    // `data` is followed by `padding` bytes FF.
    explicit BitReader(Bytes data) : data_(data.data()), next_(data.data()), end_(data.size() * 8) {}

    // The next bitsAfterPeek bits or more, first bit highest.
    static constexpr std::uint64_t bitsAfterPeek = 56;
    std::uint64_t peek() {
        std::uint64_t word = 0;
        std::memcpy(&word, next_, 8);
        bits_ |= __builtin_bswap64(word) >> held_;
        next_ += (63 - held_) >> 3;  // the whole bytes that fitted
        held_ |= bitsAfterPeek;      // a whole number of bytes more, with the bits of a part byte kept
        return bits_;
    }
    // The register as it stands, without a refill: its first bits are the next ones, as many as
    // the peek before gave less those consumed since.
    std::uint64_t unrefilled() const { return bits_; }
    // Whether the register holds `count` bits or more without a refill.
    bool holds(std::uint64_t count) const { return held_ >= count; }
    // Up to 32 bits.
    std::uint32_t take(int count) {
        if (count == 0) return 0;
        const auto value = static_cast<std::uint32_t>(peek() >> (64 - count));
        skip(count);
        return value;
    }
    // `count` bits the register is known to hold, by the peek before or by holds: no check, no
    // load.
    void consume(std::uint64_t count) {
        bits_ <<= count;
        held_ -= count;
    }
    // Any number of bits; those the register holds without a load.
    void skip(std::uint64_t count) {
        if (count <= held_) {
            bits_ <<= count;
            held_ -= count;
        } else {
            moveTo(position() + count);
        }
    }
    bool overran() const { return position() > end_; }
    // Whether the data were used up to their last whole byte.
    bool usedUp() const { return position() <= end_ && end_ - position() < 8; }

private:
    std::uint64_t position() const { return static_cast<std::uint64_t>(next_ - data_) * 8 - held_; }
    // The register filled anew from bit `bits` on. Bytes past the padding are never loaded: a
    // position there has overrun the data anyway.
    void moveTo(std::uint64_t bits) {
        next_ = data_ + bits / 8;
        bits_ = 0;
        held_ = 0;
        if (bits / 8 + 8 <= end_ / 8 + padding) {
            peek();
            skip(bits % 8);
        }
    }

    const std::uint8_t* data_;
    const std::uint8_t* next_;  // the first byte whose bits the register has not taken in whole
    std::uint64_t end_;         // in bits
    std::uint64_t bits_ = 0;    // the next bits, first highest, `held_` of them; below them zeros or the bits after
    std::uint64_t held_ = 0;
};

// `stretch` without its stuffed zeros (every FF in it is followed by one), followed by
// BitReader::padding bytes FF, in `into`; the span holds the data alone.
Bytes unstuff(Bytes stretch, GrowingLargePageBuffer& into);

struct BlockLimits {
    int largestDC = 11;  // bits of a DC difference
    int largestAC = 10;  // bits of an AC coefficient
};
// Those of a photo of twelve bits a sample; the defaults are those of eight.
constexpr BlockLimits twelveBitLimits{15, 14};

// The tables of one block of an MCU.
struct BlockTables {
    const HuffmanTable* dc = nullptr;
    const HuffmanTable* ac = nullptr;
};

// `count` MCUs of a sequential scan, each made of the blocks `mcu` lists; false when their codes do
// not make them or run past the data.
bool readSequentialMCUs(BitReader& reader, std::span<const BlockTables> mcu, std::int64_t count, BlockLimits limits);

// `count` MCUs of a progressive DC scan: the first bits of each block's DC coefficient, or with
// `refinement` one more bit of it.
bool readProgressiveDCMCUs(BitReader& reader, std::span<const BlockTables> mcu, std::int64_t count,
                           BlockLimits limits, bool refinement);

// One band of AC coefficients of successive blocks of one component in a progressive scan, a bit
// per block in `seen` for the coefficients that earlier scans made non-zero; the scan adds its own.
struct ProgressiveBand {
    int first = 1;
    int last = 63;
    bool refinement = false;
};
bool readProgressiveACBlocks(BitReader& reader, const HuffmanTable& ac, ProgressiveBand band, BlockLimits limits,
                             std::span<std::uint64_t> seen);

}  // namespace pelorin::JPEGScanCheck
