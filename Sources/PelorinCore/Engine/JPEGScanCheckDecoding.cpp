#include "PelorinCore/Engine/JPEGScanCheckDecoding.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace pelorin::JPEGScanCheck {

constexpr std::uint32_t lastCoefficient = 63;
// The tables of codes read several at a time leave larger coefficients to the plain step, which
// knows the photo's precision.
constexpr std::uint32_t largestEightBitAC = BlockLimits{}.largestAC;

bool HuffmanTable::define(Bytes counts, Bytes symbols) {
    int code = 0;
    int index = 0;
    fast_.fill(0);
    // The tables a kind of scan reads are made when one first does: until then every lookup in
    // them finds no code there and takes the plain path.
    refinements_.fill(0);
    refinementPlaces_.fill(0);
    shortCodes_.assign(std::size_t{1} << shortCodeBits, 0);
    firstScanCodes_.assign(std::size_t{1} << fastBits, 0);
    prepared_ = 0;
    for (int length = 1; length <= 16; ++length) {
        const int count = counts[static_cast<std::size_t>(length - 1)];
        if (code + count > 1 << length) return false;
        firstCode_[static_cast<std::size_t>(length)] = code;
        firstIndex_[static_cast<std::size_t>(length)] = index;
        for (int i = 0; i < count; ++i, ++code, ++index) {
            if (length > fastBits) continue;
            const int shift = fastBits - length;
            const auto found = static_cast<std::uint32_t>(length << 8 | symbols[static_cast<std::size_t>(index)]);
            const std::uint32_t entry = std::rotr(stepOf(found), 16);
            for (int fill = 0; fill < 1 << shift; ++fill) fast_[static_cast<std::size_t>(code << shift | fill)] = entry;
        }
        lastCode_[static_cast<std::size_t>(length)] = count > 0 ? code - 1 : -1;
        code <<= 1;
    }
    symbols_.assign(symbols.begin(), symbols.end());
    defined_ = true;
    return true;
}

void HuffmanTable::prepareFor(Use use) {
    const auto bit = static_cast<std::uint8_t>(use);
    if ((prepared_ & bit) != 0) return;
    prepared_ |= bit;
    switch (use) {
        case Use::sequential: defineShortCodes(); break;
        case Use::firstScans: defineFirstScanCodes(); break;
        case Use::refinements: defineRefinements(); break;
    }
}

void HuffmanTable::defineShortCodes() {
    for (std::uint64_t bits = 0; bits < shortCodes_.size(); ++bits) {
        std::uint64_t next = bits << (64 - shortCodeBits);
        std::uint32_t taken = 0;    // bits of the codes before the last, with their coefficients'
        std::uint32_t passed = 0;   // how far they move through the block
        std::uint32_t entry = 0;
        for (;;) {
            const std::uint32_t code = step(next);
            if (code == 0 || taken + (code >> 24) > shortCodeBits || (code >> 16 & 15) > largestEightBitAC) break;
            entry = (taken + (code & 0xFF)) | (passed + (code >> 8 & 0xFF)) << 8 | passed << 20;
            const std::uint32_t codeBits = code & 0xFF;
            taken += codeBits;
            passed += code >> 8 & 0xFF;
            // No code follows an end of block, nor one past the block's last coefficient.
            if ((code >> 8 & 0xFF) == endOfBlock || passed > lastCoefficient || taken >= shortCodeBits) break;
            next <<= codeBits;
        }
        shortCodes_[bits] = entry;
    }
}

void HuffmanTable::defineFirstScanCodes() {
    constexpr std::uint32_t farthest = 31;
    for (std::uint64_t bits = 0; bits < firstScanCodes_.size(); ++bits) {
        std::uint64_t next = bits << (64 - fastBits);
        std::uint32_t taken = 0;   // bits of the codes so far, with their coefficients'
        std::uint32_t passed = 0;  // how far they move through the band
        std::uint64_t places = 0;
        std::uint64_t entry = 0;
        for (;;) {
            const std::uint32_t code = step(next);
            if (code == 0 || taken + (code >> 24) > fastBits || (code >> 16 & 15) > largestEightBitAC) break;
            const std::uint32_t run = code >> 20 & 15;
            const std::uint32_t codeSize = code >> 16 & 15;
            if (codeSize == 0 && run != 15) {
                // An end of block, which needs a coefficient left in the band after the codes
                // before it: it counts as moving one further. One that covers later blocks too has
                // bits of its own to read.
                if (run == 0) {
                    entry = places << 32 | endsBlock | (passed + 1) << 8 | (taken + (code & 0xFF));
                }
                break;
            }
            const std::uint32_t moved = passed + (codeSize != 0 ? run + 1 : 16);
            if (moved > farthest) break;
            if (codeSize != 0) places |= std::uint64_t{1} << (passed + run);
            passed = moved;
            taken += code & 0xFF;
            entry = places << 32 | passed << 8 | taken;
            if (taken >= fastBits) break;
            next <<= code & 0xFF;
        }
        firstScanCodes_[bits] = entry;
    }
}

void HuffmanTable::defineRefinements() {
    for (std::size_t bits = 0; bits < refinements_.size(); ++bits) {
        const std::uint32_t step = std::rotl(fast_[bits], 16);
        refinements_[bits] = step == 0 ? 0 : refinementOf((step >> 24) << 8 | (step >> 16 & 0xFF));
        refinementPlaces_[bits] = static_cast<std::uint16_t>(refinements_[bits]);
    }
}

std::uint32_t HuffmanTable::lookUpLong(std::uint32_t next16) const {
    for (int length = fastBits + 1; length <= 16; ++length) {
        const auto code = static_cast<std::int32_t>(next16 >> (16 - length));
        const auto at = static_cast<std::size_t>(length);
        if (code <= lastCode_[at]) {
            const auto symbol = symbols_[static_cast<std::size_t>(firstIndex_[at] + code - firstCode_[at])];
            return static_cast<std::uint32_t>(length) << 8 | symbol;
        }
    }
    return 0;
}

std::uint32_t HuffmanTable::stepOf(std::uint32_t code) {
    if (code == 0) return 0;
    const std::uint32_t length = code >> 8;
    const std::uint32_t symbol = code & 0xFF;
    const std::uint32_t run = symbol >> 4;
    const std::uint32_t size = symbol & 15;
    const std::uint32_t advance = size != 0 ? run + 1 : run == 15 ? 16 : endOfBlock;
    return (length + size) | advance << 8 | symbol << 16 | length << 24;
}

std::uint32_t HuffmanTable::refinementOf(std::uint32_t code) {
    const std::uint32_t length = code >> 8;
    const std::uint32_t run = code >> 4 & 15;
    const std::uint32_t size = code & 15;
    if (code == 0 || size > 1) return 0;
    const bool ends = size == 0 && run != 15;
    return (ends ? 0 : 1u << run) | (length + size) << 16 | run << 21 | (size == 1 ? addsCoefficient : 0) |
           (ends ? endsBands : 0);
}

Bytes unstuff(Bytes stretch, GrowingLargePageBuffer& into) {
    std::uint8_t* const start = into.holding(stretch.size() + BitReader::padding);
    std::uint8_t* out = start;
    for (std::size_t at = 0; at < stretch.size();) {
        const auto* ff = static_cast<const std::uint8_t*>(std::memchr(stretch.data() + at, 0xFF, stretch.size() - at));
        const std::size_t upTo = ff == nullptr ? stretch.size() : static_cast<std::size_t>(ff - stretch.data()) + 1;
        std::memcpy(out, stretch.data() + at, upTo - at);
        out += upTo - at;
        at = upTo + 1;  // over the stuffed zero
    }
    const auto length = static_cast<std::size_t>(out - start);
    std::memset(out, 0xFF, BitReader::padding);
    return {start, length};
}

namespace {

// Between the codes of a sequential or DC scan, the register keeps the bits of a short code, so
// that its lookup can begin before the register is refilled: a peek gives bitsAfterPeek bits, and
// no code takes more than a long code with the widest coefficient, or two lookups of short codes
// (below).
constexpr int longestCode = 16;
static_assert(longestCode + twelveBitLimits.largestDC + HuffmanTable::shortCodeBits <= BitReader::bitsAfterPeek);

// The DC code of a block and its extra bits.
[[gnu::always_inline]] inline bool readDC(BitReader& reader, const HuffmanTable& dc, BlockLimits limits) {
    // Read as an AC step with no run: its low byte the bits of the code and the difference.
    const std::uint64_t first = reader.unrefilled();
    const std::uint32_t step = dc.step(first, reader.peek());
    if (step == 0 || static_cast<int>(step >> 16 & 0xFF) > limits.largestDC) return false;
    reader.consume(step & 0xFF);
    return true;
}

// A lookup of short codes takes the bits of its codes, at most shortCodeBits, and of the last
// one's coefficient: two lookups fit in the bits one peek gives, and leave the register the bits
// the next lookup reads, which is made while the register is refilled.
static_assert(2 * (HuffmanTable::shortCodeBits + largestEightBitAC) + HuffmanTable::shortCodeBits <=
              BitReader::bitsAfterPeek);

// The AC codes of a block of a sequential scan, up to its end of block or its last coefficient.
// The steps add up to 64 when the last coefficient ends the block, to more than endOfBlock when a
// code ends it; anything else overran the block.
[[gnu::always_inline]] inline bool readACOfBlock(BitReader& reader, const HuffmanTable& ac, BlockLimits limits) {
    std::uint32_t k = 1;
    bool tooLarge = false;
    // Short codes several at once, unless those before the last run past the block.
    const auto takeShortCodes = [&](std::uint32_t codes) {
        if (codes == 0 || k + (codes >> 20) > lastCoefficient) return false;
        reader.consume(codes & 0xFF);
        k += codes >> 8 & 0xFF;
        return true;
    };
    while (k <= lastCoefficient) {
        // Two lookups to a refill, neither waiting for it: the register holds the bits a lookup
        // reads, and the first codes are taken from it once refilled.
        const std::uint32_t codes = ac.shortCodes(reader.unrefilled());
        const std::uint64_t next = reader.peek();
        if (takeShortCodes(codes)) {
            if (k <= lastCoefficient) takeShortCodes(ac.shortCodes(reader.unrefilled()));
            continue;
        }
        const std::uint32_t step = ac.step(next);
        if (step == 0) return false;
        reader.consume(step & 0xFF);
        k += step >> 8 & 0xFF;
        tooLarge |= static_cast<int>(step >> 16 & 15) > limits.largestAC;
    }
    return !tooLarge && (k == lastCoefficient + 1 || k > HuffmanTable::endOfBlock);
}

// The blocks of a first scan of a band, read from lookup to lookup rather than block to block: a
// block ends after as many codes as it has, and the next one is taken up without a branch, so that
// the processor need not guess where. `block` holds the coefficient bits of the block being read,
// each lookup's stored at once.
[[gnu::always_inline]] inline bool readFirstBands(BitReader& reader, const HuffmanTable& ac, ProgressiveBand band,
                                                  BlockLimits limits, std::span<std::uint64_t> seen) {
    const std::size_t count = seen.size();
    if (count == 0) return true;
    BitReader bits = reader;  // kept in registers, which the stores to `seen` would not let a reference be
    const auto first = static_cast<std::uint32_t>(band.first);
    const auto last = static_cast<std::uint32_t>(band.last);
    std::size_t at = 0;
    std::uint32_t k = first;
    std::uint64_t block = seen[0];
    // The block after `blocks` more have ended.
    const auto moveOn = [&](std::size_t blocks) {
        at = std::min(count, at + blocks);
        block = seen[std::min(at, count - 1)];
        k = first;
    };
    while (at < count) {
        const std::uint64_t next = bits.peek();
        // Short codes several at once, unless they run past the band.
        if (const std::uint64_t codes = ac.firstScanCodes(next);
            codes != 0 && k + (codes >> 8 & 0x7F) <= last + 1) [[likely]] {
            bits.consume(codes & 0xFF);
            block |= (codes >> 32) << k;
            seen[at] = block;
            k += static_cast<std::uint32_t>(codes >> 8 & 0x7F);
            // Worked out as masks: the compiler would make a branch of a choice.
            const std::uint64_t ends = static_cast<std::uint64_t>((codes & HuffmanTable::endsBlock) != 0 || k > last);
            const std::uint64_t endsMask = 0 - ends;
            at += ends;
            const std::uint64_t following = seen[std::min(at, count - 1)];
            block = (following & endsMask) | (block & ~endsMask);
            k += (first - k) & static_cast<std::uint32_t>(endsMask);
        } else {
            const std::uint32_t step = ac.step(next);
            if (step == 0) return false;
            const std::uint32_t run = step >> 20 & 15;
            const auto size = static_cast<int>(step >> 16 & 15);
            bits.consume(step & 0xFF);
            if (size == 0 && run < 15) {
                // An end of bands: this block's and those of as many more as its run says.
                moveOn((std::size_t{1} << run) + bits.take(static_cast<int>(run)));
            } else if (size == 0) {
                k += 16;
                if (k > last + 1) return false;
                if (k > last) moveOn(1);
            } else {
                k += run;
                if (k > last || size > limits.largestAC) return false;
                block |= std::uint64_t{1} << k;
                seen[at] = block;
                if (++k > last) moveOn(1);
            }
        }
        if (bits.overran()) return false;
    }
    reader = bits;
    return true;
}

// The processor's bit instructions the refinement scans use, which nearly every code of theirs
// needs: a count of the bits set (popcnt), and the place of the n-th bit set (pdep, then tzcnt).
enum class BitInstructions { none, count, countAndDeposit };

// The bits set in `bits`.
template <BitInstructions use>
[[gnu::always_inline]] inline int bitsSet(std::uint64_t bits) {
    if constexpr (use != BitInstructions::none) {
        return __builtin_popcountll(bits);
    } else {
        bits -= (bits >> 1) & 0x5555555555555555;
        bits = (bits & 0x3333333333333333) + ((bits >> 2) & 0x3333333333333333);
        bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0F;
        return static_cast<int>((bits * 0x0101010101010101) >> 56);
    }
}

#if defined(__x86_64__)
// The low bits of `source` put in the places of the bits set in `mask`, by pdep: written out, as
// the compiler's own function for it cannot be inlined into code built for every processor.
[[gnu::always_inline]] inline std::uint64_t deposit(std::uint64_t source, std::uint64_t mask) {
    std::uint64_t deposited = 0;
    asm("pdep %2, %1, %0" : "=r"(deposited) : "r"(source), "rm"(mask));
    return deposited;
}
#endif

// For `rank` with one bit set, at place n, the (n + 1)-th bit set in `bits`, alone; none where
// `bits` has fewer, or `rank` none.
template <BitInstructions use>
[[gnu::always_inline]] inline std::uint64_t bitOfRank(std::uint64_t bits, std::uint64_t rank) {
#if defined(__x86_64__)
    if constexpr (use == BitInstructions::countAndDeposit) return deposit(rank, bits);
#endif
    if (rank == 0) return 0;
    for (int skipped = std::countr_zero(rank); skipped > 0 && bits != 0; --skipped) bits &= bits - 1;
    return bits & -bits;
}

// The bits of coefficients `first` (above 0) to `last`; none where `last` is below `first`.
std::uint64_t coefficients(int first, int last) {
    return (~std::uint64_t{0} >> (lastCoefficient - last)) & (~std::uint64_t{0} << first);
}

// The bits above the one bit `bit`; none where `bit` is none.
std::uint64_t bitsAbove(std::uint64_t bit) { return ~(bit | (bit - 1)); }

// The longest code of a refinement with its sign: what the register must hold for one.
constexpr std::uint64_t longestRefinementCode = longestCode + 1;

// The codes of one block's band in a refinement scan. The coefficients of the band are kept as
// bits, those not yet passed in `ahead`, so that a code moves through the block without a branch:
// its run of zeros ends at the (run + 1)-th coefficient ahead that is still zero.
template <BitInstructions use>
[[gnu::always_inline]] inline bool readRefiningBand(BitReader& reader, const HuffmanTable& ac, ProgressiveBand band,
                                                    std::uint64_t& seen, std::uint32_t& endOfBands) {
    std::uint64_t ahead = coefficients(band.first, band.last);
    if (endOfBands == 0) {
        // The register holds a whole code at each lookup; it is refilled once the code is taken,
        // while the code's place in the band is found.
        reader.peek();
        while (ahead != 0) {
            // A refinement adds coefficients of one bit, whose sign follows the code.
            const auto [code, place] = ac.refinementCode(reader.unrefilled());
            if (code == 0) return false;
            reader.consume(code >> 16 & 31);
            reader.peek();
            if ((code & HuffmanTable::endsBands) != 0) {
                const auto run = static_cast<int>(code >> 21 & 15);
                endOfBands = (1u << run) + reader.take(run);
                break;
            }
            // Coefficients already set on the way each carry a correction bit: as many as the
            // places passed less the run of zeros, since the band ahead is one stretch of places.
            // Past the band, every one set ahead.
            const std::uint64_t stop = bitOfRank<use>(~seen & ahead, place);  // none past the band
            if (stop != 0) [[likely]] {
                const auto passedZeros = static_cast<int>(code >> 21 & 15);
                reader.skip(
                    static_cast<std::uint64_t>(std::countr_zero(stop) - (std::countr_zero(ahead) + passedZeros)));
            } else {
                reader.skip(bitsSet<use>(seen & ahead));
            }
            // Few codes pass so many set coefficients that the next code needs a refill of its own.
            if (!reader.holds(longestRefinementCode)) [[unlikely]] reader.peek();
            ahead &= bitsAbove(stop);
            if ((code & HuffmanTable::addsCoefficient) != 0) {
                if (stop == 0) return false;
                seen |= stop;
            }
        }
    }
    if (endOfBands > 0) {
        reader.skip(bitsSet<use>(seen & ahead));
        --endOfBands;
    }
    return true;
}

// In a refinement, each block's coefficient bits are worked on in a register and stored once.
template <BitInstructions use>
[[gnu::always_inline]] inline bool readACBlocks(BitReader& reader, const HuffmanTable& ac, ProgressiveBand band,
                                                BlockLimits limits, std::span<std::uint64_t> seen) {
    if (!band.refinement) return readFirstBands(reader, ac, band, limits, seen);
    BitReader bits = reader;
    std::uint32_t endOfBands = 0;
    for (std::uint64_t& block : seen) {
        std::uint64_t nonZero = block;
        if (!readRefiningBand<use>(bits, ac, band, nonZero, endOfBands) || bits.overran()) return false;
        block = nonZero;
    }
    reader = bits;
    return true;
}

#if defined(__x86_64__)
// Built three times, for processors with both instructions, with the count alone, and with neither.
[[gnu::target("popcnt,bmi,bmi2")]] bool readACBlocksDepositing(BitReader& reader, const HuffmanTable& ac,
                                                               ProgressiveBand band, BlockLimits limits,
                                                               std::span<std::uint64_t> seen) {
    return readACBlocks<BitInstructions::countAndDeposit>(reader, ac, band, limits, seen);
}

[[gnu::target("popcnt")]] bool readACBlocksCounting(BitReader& reader, const HuffmanTable& ac, ProgressiveBand band,
                                                    BlockLimits limits, std::span<std::uint64_t> seen) {
    return readACBlocks<BitInstructions::count>(reader, ac, band, limits, seen);
}

bool readACBlocksPlain(BitReader& reader, const HuffmanTable& ac, ProgressiveBand band, BlockLimits limits,
                       std::span<std::uint64_t> seen) {
    return readACBlocks<BitInstructions::none>(reader, ac, band, limits, seen);
}

// pdep is fast on Intel's processors that have it, and on AMD's since Zen 3 (family 19h); on AMD's
// before, it is microcoded and tens of times slower. Other makers' are taken to be as slow.
bool depositIsFast() {
    if (__builtin_cpu_supports("bmi2") == 0) return false;
    if (__builtin_cpu_is("intel") != 0) return true;
    if (__builtin_cpu_is("amd") == 0) return false;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
    const unsigned family = (eax >> 8 & 15) + (eax >> 20 & 255);
    return family >= 0x19;
}
#endif

}  // namespace

bool readSequentialMCUs(BitReader& reader, std::span<const BlockTables> mcu, std::int64_t count, BlockLimits limits) {
    BitReader bits = reader;
    bits.peek();
    for (std::int64_t i = 0; i < count; ++i) {
        for (const BlockTables& block : mcu) {
            if (!readDC(bits, *block.dc, limits) || !readACOfBlock(bits, *block.ac, limits) || bits.overran()) {
                return false;
            }
        }
    }
    reader = bits;
    return true;
}

bool readProgressiveDCMCUs(BitReader& reader, std::span<const BlockTables> mcu, std::int64_t count,
                           BlockLimits limits, bool refinement) {
    if (refinement) {
        // One bit a block, of which nothing can be wrong but the count.
        reader.skip(static_cast<std::uint64_t>(count) * mcu.size());
        return !reader.overran();
    }
    BitReader bits = reader;
    bits.peek();
    for (std::int64_t i = 0; i < count; ++i) {
        for (const BlockTables& block : mcu) {
            if (!readDC(bits, *block.dc, limits) || bits.overran()) return false;
        }
    }
    reader = bits;
    return true;
}

bool readProgressiveACBlocks(BitReader& reader, const HuffmanTable& ac, ProgressiveBand band, BlockLimits limits,
                             std::span<std::uint64_t> seen) {
#if defined(__x86_64__)
    static const auto reading = depositIsFast()                          ? readACBlocksDepositing
                                : __builtin_cpu_supports("popcnt") != 0 ? readACBlocksCounting
                                                                        : readACBlocksPlain;
    return reading(reader, ac, band, limits, seen);
#else
    // Other processors count the bits set with an instruction every one of them has.
    return readACBlocks<BitInstructions::count>(reader, ac, band, limits, seen);
#endif
}

}  // namespace pelorin::JPEGScanCheck
