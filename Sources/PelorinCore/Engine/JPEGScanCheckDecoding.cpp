#include "PelorinCore/Engine/JPEGScanCheckDecoding.hpp"

#include <bit>

namespace pelorin::JPEGScanCheck {

bool HuffmanTable::define(Bytes counts, Bytes symbols) {
    int code = 0;
    int index = 0;
    fast_.fill(0);
    for (int length = 1; length <= 16; ++length) {
        const int count = counts[static_cast<std::size_t>(length - 1)];
        if (code + count > 1 << length) return false;
        firstCode_[static_cast<std::size_t>(length)] = code;
        firstIndex_[static_cast<std::size_t>(length)] = index;
        for (int i = 0; i < count; ++i, ++code, ++index) {
            if (length > fastBits) continue;
            const int shift = fastBits - length;
            const auto entry = static_cast<std::uint16_t>(length << 8 | symbols[static_cast<std::size_t>(index)]);
            for (int fill = 0; fill < 1 << shift; ++fill) fast_[static_cast<std::size_t>(code << shift | fill)] = entry;
        }
        lastCode_[static_cast<std::size_t>(length)] = count > 0 ? code - 1 : -1;
        code <<= 1;
    }
    symbols_.assign(symbols.begin(), symbols.end());
    defined_ = true;
    return true;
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

bool BitReader::usedUp() const {
    if (bits_ - padding_ >= 8) return false;
    return at_ >= end_;
}

namespace {

// The code at the reader's position, stepped over: its symbol, or nothing when no code matches.
[[gnu::always_inline]] inline bool nextSymbol(BitReader& reader, const HuffmanTable& table, int& symbol) {
    reader.fill();
    const std::uint32_t entry = table.lookUp(reader.peek16());
    if (entry == 0) return false;
    reader.skip(static_cast<int>(entry >> 8));
    symbol = static_cast<int>(entry & 0xFF);
    return true;
}

constexpr int lastCoefficient = 63;

}  // namespace

bool readSequentialBlock(BitReader& reader, const HuffmanTable& dc, const HuffmanTable& ac, BlockLimits limits) {
    int symbol = 0;
    if (!nextSymbol(reader, dc, symbol) || symbol > limits.largestDC) return false;
    reader.skip(symbol);
    for (int k = 1; k <= lastCoefficient;) {
        if (!nextSymbol(reader, ac, symbol)) return false;
        const int run = symbol >> 4;
        const int size = symbol & 15;
        if (size == 0) {
            if (run != 15) return true;  // end of block
            k += 16;
            if (k > lastCoefficient + 1) return false;
            continue;
        }
        k += run;
        if (k > lastCoefficient || size > limits.largestAC) return false;
        reader.skip(size);
        ++k;
    }
    return true;
}

bool readProgressiveDCBlock(BitReader& reader, const HuffmanTable& dc, BlockLimits limits) {
    int symbol = 0;
    if (!nextSymbol(reader, dc, symbol) || symbol > limits.largestDC) return false;
    reader.skip(symbol);
    return true;
}

namespace {

bool readFirstBand(BitReader& reader, const HuffmanTable& ac, ProgressiveBand band, BlockLimits limits,
                   std::uint64_t& seen, std::uint32_t& endOfBands) {
    if (endOfBands > 0) {
        --endOfBands;
        return true;
    }
    int symbol = 0;
    for (int k = band.first; k <= band.last;) {
        if (!nextSymbol(reader, ac, symbol)) return false;
        const int run = symbol >> 4;
        const int size = symbol & 15;
        if (size == 0) {
            if (run < 15) {
                endOfBands = (1u << run) + reader.take(run) - 1;
                return true;
            }
            k += 16;
            if (k > band.last + 1) return false;
            continue;
        }
        k += run;
        if (k > band.last || size > limits.largestAC) return false;
        reader.skip(size);
        seen |= std::uint64_t{1} << k;
        ++k;
    }
    return true;
}

// Counted without a library call on processors the build does not assume have an instruction for it.
int bitsSet(std::uint64_t bits) {
    bits -= (bits >> 1) & 0x5555555555555555;
    bits = (bits & 0x3333333333333333) + ((bits >> 2) & 0x3333333333333333);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0F;
    return static_cast<int>((bits * 0x0101010101010101) >> 56);
}

// The bits of coefficients `first` to `last`.
std::uint64_t coefficients(int first, int last) {
    return (~std::uint64_t{0} >> (lastCoefficient - last)) & (~std::uint64_t{0} << first);
}

bool readRefiningBand(BitReader& reader, const HuffmanTable& ac, ProgressiveBand band, std::uint64_t& seen,
                      std::uint32_t& endOfBands) {
    int k = band.first;
    if (endOfBands == 0) {
        int symbol = 0;
        for (; k <= band.last; ++k) {
            if (!nextSymbol(reader, ac, symbol)) return false;
            int run = symbol >> 4;
            const int size = symbol & 15;
            if (size > 1) return false;  // a refinement adds coefficients of one bit
            if (size == 1) {
                reader.skip(1);  // its sign
            } else if (run != 15) {
                endOfBands = (1u << run) + reader.take(run);
                break;
            }
            // Over `run` coefficients still zero, to the next one still zero; those already set on
            // the way each carry a correction bit.
            std::uint64_t zeros = ~seen & coefficients(k, band.last);
            for (; run > 0 && zeros != 0; --run) zeros &= zeros - 1;
            const int stop = zeros != 0 ? std::countr_zero(zeros) : band.last + 1;
            if (stop > k) reader.skipMany(bitsSet(seen & coefficients(k, stop - 1)));
            k = stop;
            if (size == 1) {
                if (k > band.last) return false;
                seen |= std::uint64_t{1} << k;
            }
        }
    }
    if (endOfBands > 0) {
        if (k <= band.last) reader.skipMany(bitsSet(seen & coefficients(k, band.last)));
        --endOfBands;
    }
    return true;
}

}  // namespace

bool readProgressiveACBlock(BitReader& reader, const HuffmanTable& ac, ProgressiveBand band, BlockLimits limits,
                            std::uint64_t& seen, std::uint32_t& endOfBands) {
    return band.refinement ? readRefiningBand(reader, ac, band, seen, endOfBands)
                           : readFirstBand(reader, ac, band, limits, seen, endOfBands);
}

}  // namespace pelorin::JPEGScanCheck
