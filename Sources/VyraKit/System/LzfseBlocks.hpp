#pragma once
// The block decoders behind lzfseDecode. Each appends exactly the block's raw size to `out`;
// matches may reach back into the output of earlier blocks.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vyra::lzfse {

inline constexpr std::size_t literalSymbols = 256;
inline constexpr std::size_t lSymbols = 20;
inline constexpr std::size_t mSymbols = 20;
inline constexpr std::size_t dSymbols = 64;
inline constexpr std::uint32_t literalStates = 1024;
inline constexpr std::uint32_t lStates = 64;
inline constexpr std::uint32_t mStates = 64;
inline constexpr std::uint32_t dStates = 256;
inline constexpr std::uint32_t maxLiteralsPerBlock = 40000;
inline constexpr std::uint32_t maxMatchesPerBlock = 10000;

// Extra bits and base values of the literal-length (L), match-length (M) and distance (D) symbols.
inline constexpr std::array<std::uint8_t, lSymbols> lExtraBits{0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                               0, 0, 0, 0, 0, 0, 2, 3, 5, 8};
inline constexpr std::array<std::int32_t, lSymbols> lBaseValue{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                                               10, 11, 12, 13, 14, 15, 16, 20, 28, 60};
inline constexpr std::array<std::uint8_t, mSymbols> mExtraBits{0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                               0, 0, 0, 0, 0, 0, 3, 5, 8, 11};
inline constexpr std::array<std::int32_t, mSymbols> mBaseValue{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                                               10, 11, 12, 13, 14, 15, 16, 24, 56, 312};
inline constexpr std::array<std::uint8_t, dSymbols> dExtraBits{
    0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7,
    8, 8, 8, 8, 9, 9, 9, 9, 10, 10, 10, 10, 11, 11, 11, 11, 12, 12, 12, 12, 13, 13, 13, 13, 14, 14, 14, 14, 15, 15, 15, 15};
inline constexpr std::array<std::int32_t, dSymbols> dBaseValue{
    0,      1,      2,      3,     4,     6,     8,     10,    12,    16,    20,    24,    28,    36,    44,    52,
    60,     76,     92,     108,   124,   156,   188,   220,   252,   316,   380,   444,   508,   636,   764,   892,
    1020,   1276,   1532,   1788,  2044,  2556,  3068,  3580,  4092,  5116,  6140,  7164,  8188,  10236, 12284, 14332,
    16380,  20476,  24572,  28668, 32764, 40956, 49148, 57340, 65532, 81916, 98300, 114684, 131068, 163836, 196604, 229372};

// The fields of a finite-state-entropy block, whichever of the two header layouts carried them.
struct FseBlockHeader {
    std::uint32_t rawBytes = 0;
    std::uint32_t literalCount = 0;
    std::uint32_t matchCount = 0;
    std::uint32_t literalPayloadBytes = 0;
    std::uint32_t lmdPayloadBytes = 0;
    std::int32_t literalBits = 0;  // −7…0: minus the unused high bits of the last payload byte
    std::array<std::uint16_t, 4> literalState{};
    std::int32_t lmdBits = 0;
    std::uint16_t lState = 0;
    std::uint16_t mState = 0;
    std::uint16_t dState = 0;
    std::array<std::uint16_t, lSymbols> lFreq{};
    std::array<std::uint16_t, mSymbols> mFreq{};
    std::array<std::uint16_t, dSymbols> dFreq{};
    std::array<std::uint16_t, literalSymbols> literalFreq{};
};

void decodeLzvnBlock(std::span<const std::uint8_t> payload, std::uint32_t rawBytes, std::vector<std::uint8_t>& out);

// `payload` holds the literal payload followed by the L/M/D payload.
void decodeFseBlock(const FseBlockHeader& header, std::span<const std::uint8_t> payload,
                    std::vector<std::uint8_t>& out);

// Output of one block, which must come out at exactly its raw size.
class BlockOutput {
public:
    BlockOutput(std::vector<std::uint8_t>& out, std::uint32_t rawBytes);

    void appendLiterals(std::span<const std::uint8_t> literals);
    // Copies `length` bytes from `distance` bytes back; the two ranges may overlap.
    void appendMatch(std::size_t length, std::size_t distance);
    // Throws unless the block produced exactly its raw size.
    void finish() const;

private:
    std::vector<std::uint8_t>& out_;
    std::size_t end_;
};

}  // namespace vyra::lzfse
