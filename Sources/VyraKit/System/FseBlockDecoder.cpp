// Finite-state-entropy blocks: literals coded by four interleaved states, then (literal count,
// match length, distance) triples coded by three states. Both bit streams are read backwards from
// their end, the way the encoder wrote them.
#include <bit>
#include <numeric>

#include "VyraKit/System/LzfseBlocks.hpp"
#include "VyraKit/System/LzfseDecoder.hpp"

namespace vyra::lzfse {
namespace {

class BackwardBitReader {
public:
    // `finalBits` (−7…0) is minus the number of unused high bits of the last byte; they must be 0.
    BackwardBitReader(std::span<const std::uint8_t> bytes, std::int32_t finalBits) : bytes_(bytes) {
        if (finalBits < -7 || finalBits > 0) throw LzfseDecodeError("LZFSE bit count is out of range");
        const std::size_t total = bytes.size() * 8;
        const auto unused = static_cast<std::size_t>(-finalBits);
        if (unused > total) throw LzfseDecodeError("LZFSE bit stream is truncated");
        if (unused > 0 && (bytes.back() >> (8 - unused)) != 0) throw LzfseDecodeError("LZFSE bit stream is damaged");
        remaining_ = total - unused;
    }

    // The `count` (≤ 32) most recently written bits, as the encoder wrote them.
    std::uint32_t pull(unsigned count) {
        if (count > remaining_) throw LzfseDecodeError("LZFSE bit stream is truncated");
        remaining_ -= count;
        if (count == 0) return 0;
        const std::size_t first = remaining_ / 8;
        const std::size_t last = (remaining_ + count - 1) / 8;
        std::uint64_t window = 0;
        for (std::size_t i = last + 1; i-- > first;) window = (window << 8) | bytes_[i];
        return static_cast<std::uint32_t>((window >> (remaining_ % 8)) & ((std::uint64_t{1} << count) - 1));
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t remaining_ = 0;
};

// One decoder state: the bits to read, the base of the next state, and the symbol's value.
struct StateEntry {
    std::uint8_t stateBits = 0;
    std::uint8_t valueBits = 0;
    std::uint16_t nextBase = 0;
    std::int32_t valueBase = 0;
};

// States are handed out to symbols in symbol order, `freq[s]` consecutive states each. A state's
// next state is nextBase plus stateBits read bits; together a symbol's states cover every state.
template <std::size_t N>
std::vector<StateEntry> buildTable(std::uint32_t states, const std::array<std::uint16_t, N>& freq,
                                   const std::uint8_t* extraBits, const std::int32_t* baseValues) {
    const std::uint32_t total = std::accumulate(freq.begin(), freq.end(), std::uint32_t{0});
    if (total > states) throw LzfseDecodeError("LZFSE frequency table is damaged");
    std::vector<StateEntry> table(states);
    const int statesZeros = std::countl_zero(states);
    std::size_t next = 0;
    for (std::size_t symbol = 0; symbol < N; ++symbol) {
        const std::uint32_t f = freq[symbol];
        if (f == 0) continue;
        const int k = std::countl_zero(f) - statesZeros;
        const std::uint32_t j0 = ((2 * states) >> k) - f;
        for (std::uint32_t j = 0; j < f; ++j) {
            StateEntry& entry = table[next++];
            entry.valueBits = extraBits ? extraBits[symbol] : 0;
            entry.valueBase = baseValues ? baseValues[symbol] : static_cast<std::int32_t>(symbol);
            if (j < j0) {
                entry.stateBits = static_cast<std::uint8_t>(k);
                entry.nextBase = static_cast<std::uint16_t>(((f + j) << k) - states);
            } else {
                entry.stateBits = static_cast<std::uint8_t>(k - 1);
                entry.nextBase = static_cast<std::uint16_t>((j - j0) << (k - 1));
            }
        }
    }
    return table;
}

class StateDecoder {
public:
    StateDecoder(std::vector<StateEntry> table, std::uint16_t initial) : table_(std::move(table)), state_(initial) {
        if (state_ >= table_.size()) throw LzfseDecodeError("LZFSE initial state is out of range");
    }

    // State bits and value bits are read as one group, the value bits lowest.
    std::int32_t decode(BackwardBitReader& bits) {
        const StateEntry& entry = table_[state_];
        const std::uint32_t group = bits.pull(entry.stateBits + entry.valueBits);
        state_ = static_cast<std::uint16_t>(entry.nextBase + (group >> entry.valueBits));
        return entry.valueBase + static_cast<std::int32_t>(group & ((1u << entry.valueBits) - 1));
    }

private:
    std::vector<StateEntry> table_;
    std::uint16_t state_;
};

std::vector<std::uint8_t> decodeLiterals(const FseBlockHeader& header, std::span<const std::uint8_t> payload) {
    const auto table = buildTable(literalStates, header.literalFreq, nullptr, nullptr);
    std::vector<StateDecoder> decoders;
    for (const std::uint16_t initial : header.literalState) decoders.emplace_back(table, initial);
    BackwardBitReader bits(payload, header.literalBits);
    // The encoder pads the literals to a multiple of four, one per state.
    std::vector<std::uint8_t> literals((header.literalCount + 3) & ~3u);
    for (std::size_t i = 0; i < literals.size(); ++i) {
        literals[i] = static_cast<std::uint8_t>(decoders[i % 4].decode(bits));
    }
    literals.resize(header.literalCount);
    return literals;
}

}  // namespace

void decodeFseBlock(const FseBlockHeader& header, std::span<const std::uint8_t> payload,
                    std::vector<std::uint8_t>& out) {
    if (header.literalCount > maxLiteralsPerBlock || header.matchCount > maxMatchesPerBlock) {
        throw LzfseDecodeError("LZFSE block is too large");
    }
    const auto literals = decodeLiterals(header, payload.first(header.literalPayloadBytes));

    StateDecoder lDecoder(buildTable(lStates, header.lFreq, lExtraBits.data(), lBaseValue.data()), header.lState);
    StateDecoder mDecoder(buildTable(mStates, header.mFreq, mExtraBits.data(), mBaseValue.data()), header.mState);
    StateDecoder dDecoder(buildTable(dStates, header.dFreq, dExtraBits.data(), dBaseValue.data()), header.dState);
    BackwardBitReader bits(payload.subspan(header.literalPayloadBytes), header.lmdBits);

    BlockOutput output(out, header.rawBytes);
    std::span<const std::uint8_t> pending(literals);
    std::size_t distance = 0;  // none yet; a distance of 0 repeats the previous one
    for (std::uint32_t i = 0; i < header.matchCount; ++i) {
        const auto literalLength = static_cast<std::size_t>(lDecoder.decode(bits));
        const auto matchLength = static_cast<std::size_t>(mDecoder.decode(bits));
        const auto newDistance = static_cast<std::size_t>(dDecoder.decode(bits));
        if (newDistance != 0) distance = newDistance;
        if (literalLength > pending.size()) throw LzfseDecodeError("LZFSE block uses more literals than it has");
        output.appendLiterals(pending.first(literalLength));
        pending = pending.subspan(literalLength);
        output.appendMatch(matchLength, distance);
    }
    output.finish();
}

}  // namespace vyra::lzfse
