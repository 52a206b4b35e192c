#pragma once
// The Huffman side of a JPEG decoder, without the rest: codes are read and their extra bits stepped
// over, so that the syntax of every block is checked while no coefficient is kept, scaled or
// transformed. Progressive scans keep one bit per coefficient and block (whether it has become
// non-zero), which is all their refinement scans need to be read.

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace pelorin::JPEGScanCheck {

using Bytes = std::span<const std::uint8_t>;

// A table of canonical Huffman codes, looked up nine bits at a time where the code is that short.
class HuffmanTable {
public:
    // False for a table whose code lengths overflow the code space.
    bool define(Bytes counts, Bytes symbols);
    bool defined() const { return defined_; }

    // The code the next sixteen bits begin with: its symbol in the low byte, its length above it;
    // 0 when no code matches.
    std::uint32_t lookUp(std::uint32_t next16) const {
        const std::uint16_t fast = fast_[next16 >> (16 - fastBits)];
        return fast != 0 ? fast : lookUpLong(next16);
    }

private:
    static constexpr int fastBits = 9;
    std::uint32_t lookUpLong(std::uint32_t next16) const;

    bool defined_ = false;
    std::array<std::int32_t, 18> firstCode_{};
    std::array<std::int32_t, 18> firstIndex_{};
    std::array<std::int32_t, 18> lastCode_{};
    std::array<std::uint16_t, 1 << fastBits> fast_{};
    std::vector<std::uint8_t> symbols_;
};

// The bits of one stretch of entropy-coded data between markers; every FF in it is a stuffed zero.
// Past its end it gives one bits, as a decoder pads, and remembers that it did.
class BitReader {
public:
    explicit BitReader(Bytes data) : at_(data.data()), end_(data.data() + data.size()) {}

    // At least 32 bits are ready after this.
    void fill() {
        if (bits_ >= 32) return;
        if (end_ - at_ >= 8) {
            // Eight bytes at once where none of them is FF, the common case.
            std::uint64_t word = 0;
            std::memcpy(&word, at_, 8);
            const std::uint64_t inverted = ~word;
            if (((inverted - 0x0101010101010101) & ~inverted & 0x8080808080808080) == 0) {
                const int whole = (64 - bits_) / 8;
                const std::uint64_t next = __builtin_bswap64(word);  // first byte highest
                buffer_ |= (next >> (64 - 8 * whole)) << (64 - 8 * whole - bits_);
                at_ += whole;
                bits_ += 8 * whole;
                return;
            }
        }
        while (bits_ <= 56) {
            std::uint64_t byte = 0xFF;
            if (at_ < end_) {
                byte = *at_;
                at_ += byte == 0xFF ? 2 : 1;  // FF 00 stands for FF
            } else {
                padding_ += 8;
            }
            buffer_ |= byte << (56 - bits_);
            bits_ += 8;
        }
    }
    std::uint32_t peek16() const { return static_cast<std::uint32_t>(buffer_ >> 48); }
    // Up to 32 bits, after a fill.
    std::uint32_t take(int count) {
        if (count == 0) return 0;
        const auto value = static_cast<std::uint32_t>(buffer_ >> (64 - count));
        skip(count);
        return value;
    }
    void skip(int count) {
        buffer_ <<= count;
        bits_ -= count;
    }
    // Any number of bits.
    void skipMany(int count) {
        while (count > 0) {
            fill();
            const int step = count < 32 ? count : 32;
            skip(step);
            count -= step;
        }
    }
    bool overran() const { return padding_ > bits_; }
    // Whether the data were used up to their last whole byte.
    bool usedUp() const;

private:
    const std::uint8_t* at_;
    const std::uint8_t* end_;
    std::uint64_t buffer_ = 0;  // the next bits, first bit highest
    int bits_ = 0;
    int padding_ = 0;
};

struct BlockLimits {
    int largestDC = 11;  // bits of a DC difference
    int largestAC = 10;  // bits of an AC coefficient
};

// One block of a sequential scan; false when its codes do not make a block.
bool readSequentialBlock(BitReader& reader, const HuffmanTable& dc, const HuffmanTable& ac, BlockLimits limits);

// The first bits of the DC coefficients of one block.
bool readProgressiveDCBlock(BitReader& reader, const HuffmanTable& dc, BlockLimits limits);

// One band of AC coefficients of one block in a progressive scan. `seen` has a bit per coefficient
// that earlier scans made non-zero; the scan adds its own. `endOfBands` counts blocks whose band
// holds nothing more, carried from block to block.
struct ProgressiveBand {
    int first = 1;
    int last = 63;
    bool refinement = false;
};
bool readProgressiveACBlock(BitReader& reader, const HuffmanTable& ac, ProgressiveBand band, BlockLimits limits,
                            std::uint64_t& seen, std::uint32_t& endOfBands);

}  // namespace pelorin::JPEGScanCheck
