/*
 * Turns a parse of some data into LZFSE blocks for the decoder's tests. `greedyParse` finds the
 * steps; `fseBlock` gathers their literals, counts symbols, scales the counts into frequency
 * tables and builds the state coders from those tables. Symbols are then encoded last to first,
 * and the states left at the end go into the header, since the decoder starts from them. The block
 * functions return separate byte strings, which `concat` joins into a stream that `endOfStream`
 * closes.
 */
#include "LzfseTestEncoder.hpp"

#include <algorithm>
#include <array>
#include <numeric>
#include <stdexcept>

#include "VyraKit/System/LzfseBlocks.hpp"

namespace lzfsetest {
namespace {

namespace lz = vyra::lzfse;

constexpr std::uint32_t kMaxLiteralRun = 315;
constexpr std::uint32_t kMaxMatch = 2359;
constexpr std::uint32_t kMaxDistance = 262139;

// Writes the low `size` bytes, lowest first: 0x0102 with size 2 gives 02 01. Higher bytes are
// dropped without a check.
void putLittle(Bytes& out, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

Bytes magic(char tag) { return {'b', 'v', 'x', static_cast<std::uint8_t>(tag)}; }

// Bits are appended least significant first, as the decoder expects to read them back.
class BitWriter {
public:
    void write(std::uint64_t value, unsigned count) {
        for (unsigned i = 0; i < count; ++i) bits_.push_back(((value >> i) & 1) != 0);
    }
    // The bytes, and minus the number of unused high bits of the last byte.
    std::pair<Bytes, std::int32_t> finish() const {
        // Rounds up to whole bytes, so 13 bits take 2 bytes. 13 % 8 is 5 used bits in the last
        // byte, and the second result is 5 - 8 = -3.
        Bytes out((bits_.size() + 7) / 8, 0);
        for (std::size_t i = 0; i < bits_.size(); ++i) {
            if (bits_[i]) out[i / 8] = static_cast<std::uint8_t>(out[i / 8] | (1u << (i % 8)));
        }
        const auto used = static_cast<std::int32_t>(bits_.size() % 8);
        return {out, used == 0 ? 0 : used - 8};
    }

private:
    std::vector<bool> bits_;
};

// Scales counts so that the frequencies add up to `states`. Counts {2, 1} with 8 states give 16 /
// 3 = 5 and 8 / 3 = 2, a sum of 7, and the largest takes the missing 1 to become 6.
template <std::size_t N>
std::array<std::uint16_t, N> normalize(const std::array<std::uint32_t, N>& counts, std::uint32_t states) {
    std::array<std::uint16_t, N> freq{};
    const std::uint64_t total = std::accumulate(counts.begin(), counts.end(), std::uint64_t{0});
    // With nothing counted, as for a parse without literals, the table stays all zero and the
    // division below is avoided.
    if (total == 0) return freq;
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < N; ++i) {
        if (counts[i] == 0) continue;
        // A symbol that occurs keeps at least frequency 1; with 0 it would have no state and
        // `encode` would throw.
        freq[i] = static_cast<std::uint16_t>(std::max<std::uint64_t>(1, counts[i] * states / total));
        sum += freq[i];
    }
    // The largest entry absorbs the rounding error, where it distorts the proportions least. The
    // difference is negative when many rare symbols were raised to 1.
    auto& largest = *std::max_element(freq.begin(), freq.end());
    largest = static_cast<std::uint16_t>(largest + (static_cast<std::int64_t>(states) - sum));
    return freq;
}

// The encoder's view of a frequency table: for each decoder state of a symbol, the range of next
// states it reaches and how many bits select one of them.
class StateEncoder {
public:
    // The ranges of one symbol cover [0, states) without overlap. With 8 states and f = 3, k is 2
    // and `wide` is 16 / 4 - 3 = 1: the first state reaches 4..7 with 2 bits, the other two reach
    // 0..1 and 2..3 with 1 bit.
    template <std::size_t N>
    StateEncoder(const std::array<std::uint16_t, N>& freq, std::uint32_t states) {
        std::uint32_t first = 0;
        for (std::size_t symbol = 0; symbol < N; ++symbol) {
            const std::uint32_t f = freq[symbol];
            Symbol entry{first, {}};
            if (f > 0) {
                // k is the shift that brings f into [states, 2 * states).
                std::uint32_t k = 0;
                while ((f << k) < states) ++k;
                const std::uint32_t wide = (2 * states >> k) - f;  // states of the symbol that read k bits
                for (std::uint32_t j = 0; j < f; ++j) {
                    if (j < wide) {
                        entry.ranges.push_back({((f + j) << k) - states, k});
                    } else {
                        // Not reached when f is a power of two, because `wide` then equals f. That
                        // includes f == states, where k is 0 and k - 1 would wrap.
                        entry.ranges.push_back({(j - wide) << (k - 1), k - 1});
                    }
                }
            }
            // Symbols of frequency 0 are stored too, with no ranges, so that the symbol value
            // stays the index into `symbols_`.
            symbols_.push_back(entry);
            first += f;
        }
    }

    // Encodes one symbol: writes the bits that lead the decoder from the symbol's state to the
    // current state (with `extra` value bits below them), and moves to that state.
    void encode(std::size_t symbol, BitWriter& out, std::uint32_t extra = 0, unsigned extraBits = 0) {
        const Symbol& entry = symbols_.at(symbol);
        for (std::size_t j = 0; j < entry.ranges.size(); ++j) {
            const auto [base, bits] = entry.ranges[j];
            if (state_ >= base && state_ < base + (1u << bits)) {
                // From state 6 in the range 4..7, one extra bit of value 1 gives (2 << 1) | 1 = 5,
                // written in 3 bits. `extra` must fit in `extraBits`, or it would alter the state
                // bits above it.
                out.write((std::uint64_t{state_ - base} << extraBits) | extra, bits + extraBits);
                // The symbol owns the states from `firstState` on, and the j-th of them is the one
                // whose range held the old state.
                state_ = entry.firstState + static_cast<std::uint32_t>(j);
                return;
            }
        }
        throw std::logic_error("symbol has no state reaching the current one");
    }

    // Read after the last `encode`, this is the state the decoder has to start from.
    std::uint32_t state() const { return state_; }

private:
    // The half-open span [base, base + 2^bits) of states that one decoder state can lead to.
    struct Range {
        std::uint32_t base;
        std::uint32_t bits;
    };
    struct Symbol {
        std::uint32_t firstState;
        std::vector<Range> ranges;
    };

    // Encoding runs backwards, so this starting value is the state the decoder finishes in.
    std::uint32_t state_ = 0;
    std::vector<Symbol> symbols_;
};

// Picks the last symbol whose base is not above `value`, which needs ascending bases. With bases
// {0, 1, 2, 4} the value 3 gives symbol 2, leaving 1 for the extra bits. A value past the last
// base still gives the last symbol.
template <std::size_t N>
std::size_t symbolFor(std::uint32_t value, const std::array<std::int32_t, N>& base) {
    std::size_t symbol = 0;
    while (symbol + 1 < N && static_cast<std::uint32_t>(base[symbol + 1]) <= value) ++symbol;
    return symbol;
}

// The compact header's prefix code for one frequency.
std::pair<std::uint32_t, unsigned> frequencyCode(std::uint32_t value) {
    // Pairs of code and bit length. The low bits tell the length: 00 and 10 end after 2 bits, 01
    // after 3, and 11 after 5 if the next bit is 0.
    static constexpr std::pair<std::uint32_t, unsigned> kSmall[8] = {{0, 2}, {2, 2}, {1, 3}, {5, 3},
                                                                    {3, 5}, {11, 5}, {19, 5}, {27, 5}};
    if (value < 8) return kSmall[value];
    // The low four bits 0111 mark this form, with value - 8 above them: 10 becomes 7 + (2 << 4) =
    // 39.
    if (value < 24) return {7 + ((value - 8) << 4), 8};
    // The low four bits 1111 mark this form. The ten bits left for value - 24 reach up to 1047.
    return {((value - 24) << 4) + 15, 14};
}

// The field is ORed in, so `packed` must still be zero at those bits. Throwing on a value that is
// too wide keeps it from spilling into the next field.
void putField(std::uint64_t& packed, std::uint64_t value, unsigned offset, unsigned width) {
    if (value >= (std::uint64_t{1} << width)) throw std::logic_error("header field overflows");
    packed |= value << offset;
}

}  // namespace

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes rawBlock(std::span<const std::uint8_t> data) {
    Bytes out = magic('-');
    putLittle(out, data.size(), 4);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// `rawSize` is the size after decoding. It is written as given and not compared with the payload.
Bytes lzvnBlock(std::uint32_t rawSize, std::span<const std::uint8_t> payload) {
    Bytes out = magic('n');
    putLittle(out, rawSize, 4);
    putLittle(out, payload.size(), 4);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes endOfStream() { return magic('$'); }

// At each position takes the longest match, so "abcabcabc" gives the single step {3, 6, 3}. 3000
// equal bytes give {1, 2359, 1} and then {0, 640, 0}, because a match cut at the limit simply goes
// on as the next step.
std::vector<Step> greedyParse(std::span<const std::uint8_t> data) {
    std::vector<Step> steps;
    std::size_t pos = 0;
    std::uint32_t pending = 0;
    std::uint32_t previous = 0;
    while (pos < data.size()) {
        std::size_t bestLength = 0;
        std::size_t bestDistance = 0;
        for (std::size_t from = pos > kMaxDistance ? pos - kMaxDistance : 0; from < pos; ++from) {
            std::size_t length = 0;
            // `from + length` may run past `pos`: such a match overlaps its own output, which is
            // how a run repeats at distance 1.
            while (pos + length < data.size() && length < kMaxMatch && data[from + length] == data[pos + length]) {
                ++length;
            }
            // `>=` lets a later start win a tie, so the nearest of equally long matches is taken.
            if (length >= bestLength) {
                bestLength = length;
                bestDistance = pos - from;
            }
        }
        if (bestLength >= 3) {
            const auto distance = static_cast<std::uint32_t>(bestDistance);
            // `previous` starts at 0 and a found distance is at least 1, so the first match is
            // written with its real distance.
            steps.push_back({pending, static_cast<std::uint32_t>(bestLength), distance == previous ? 0 : distance});
            previous = distance;
            pending = 0;
            pos += bestLength;
        } else {
            if (pending == kMaxLiteralRun) {
                // A step without a match leaves `previous` alone, so the next match is still
                // compared with the last real distance.
                steps.push_back({pending, 0, 0});
                pending = 0;
            }
            ++pending;
            ++pos;
        }
    }
    if (pending > 0) steps.push_back({pending, 0, 0});
    return steps;
}

// The steps must cover `data` from its start without running past its end, since literals are
// copied by position. Match lengths move the position but copy nothing.
Bytes fseBlock(std::span<const std::uint8_t> data, const std::vector<Step>& parse, HeaderLayout layout) {
    // Literals in the order the parse consumes them, padded to a multiple of four.
    Bytes literals;
    std::size_t pos = 0;
    for (const Step& step : parse) {
        literals.insert(literals.end(), data.begin() + static_cast<std::ptrdiff_t>(pos),
                        data.begin() + static_cast<std::ptrdiff_t>(pos + step.literalLength));
        pos += step.literalLength + step.matchLength;
    }
    // Taken before the padding: with 5 literals the header says 5, while 8 are encoded.
    const auto literalCount = static_cast<std::uint32_t>(literals.size());
    while (literals.size() % 4 != 0) literals.push_back(0);

    std::array<std::uint32_t, lz::literalSymbols> literalCounts{};
    // The padding zeros are counted as well, because they are encoded and need a frequency.
    for (const auto byte : literals) ++literalCounts[byte];
    std::array<std::uint32_t, lz::lSymbols> lCounts{};
    std::array<std::uint32_t, lz::mSymbols> mCounts{};
    std::array<std::uint32_t, lz::dSymbols> dCounts{};
    for (const Step& step : parse) {
        ++lCounts[symbolFor(step.literalLength, lz::lBaseValue)];
        ++mCounts[symbolFor(step.matchLength, lz::mBaseValue)];
        ++dCounts[symbolFor(step.distance, lz::dBaseValue)];
    }
    const auto literalFreq = normalize(literalCounts, lz::literalStates);
    const auto lFreq = normalize(lCounts, lz::lStates);
    const auto mFreq = normalize(mCounts, lz::mStates);
    const auto dFreq = normalize(dCounts, lz::dStates);

    // Written last to first: the decoder reads the streams backwards.
    BitWriter literalBits;
    // Four coders with the same table but separate states share one bit stream. Literal i belongs
    // to coder i % 4, so the padding gives them equal numbers of literals.
    std::array<StateEncoder, 4> literalStates{StateEncoder(literalFreq, lz::literalStates),
                                              StateEncoder(literalFreq, lz::literalStates),
                                              StateEncoder(literalFreq, lz::literalStates),
                                              StateEncoder(literalFreq, lz::literalStates)};
    for (std::size_t i = literals.size(); i-- > 0;) literalStates[i % 4].encode(literals[i], literalBits);

    BitWriter lmdBits;
    StateEncoder l(lFreq, lz::lStates);
    StateEncoder m(mFreq, lz::mStates);
    StateEncoder d(dFreq, lz::dStates);
    const auto encodeValue = [](StateEncoder& encoder, BitWriter& out, std::uint32_t value, const auto& base,
                                const auto& extraBits) {
        const std::size_t symbol = symbolFor(value, base);
        encoder.encode(symbol, out, value - static_cast<std::uint32_t>(base[symbol]), extraBits[symbol]);
    };
    // Within a step the order is distance, match, literal run, so a reader going backwards meets
    // the literal run first.
    for (auto step = parse.rbegin(); step != parse.rend(); ++step) {
        encodeValue(d, lmdBits, step->distance, lz::dBaseValue, lz::dExtraBits);
        encodeValue(m, lmdBits, step->matchLength, lz::mBaseValue, lz::mExtraBits);
        encodeValue(l, lmdBits, step->literalLength, lz::lBaseValue, lz::lExtraBits);
    }
    const auto [literalPayload, literalFinal] = literalBits.finish();
    const auto [lmdPayload, lmdFinal] = lmdBits.finish();

    Bytes out;
    if (layout == HeaderLayout::full) {
        out = magic('1');
        putLittle(out, data.size(), 4);
        putLittle(out, literalPayload.size() + lmdPayload.size(), 4);
        putLittle(out, literalCount, 4);
        putLittle(out, parse.size(), 4);
        putLittle(out, literalPayload.size(), 4);
        putLittle(out, lmdPayload.size(), 4);
        // The value is 0 or negative and is stored in two's complement: -3 becomes FD FF FF FF.
        putLittle(out, static_cast<std::uint32_t>(literalFinal), 4);
        for (const auto& state : literalStates) putLittle(out, state.state(), 2);
        putLittle(out, static_cast<std::uint32_t>(lmdFinal), 4);
        putLittle(out, l.state(), 2);
        putLittle(out, m.state(), 2);
        putLittle(out, d.state(), 2);
        for (const auto f : lFreq) putLittle(out, f, 2);
        for (const auto f : mFreq) putLittle(out, f, 2);
        for (const auto f : dFreq) putLittle(out, f, 2);
        for (const auto f : literalFreq) putLittle(out, f, 2);
        putLittle(out, 0, 2);  // tail padding to a multiple of four
    } else {
        BitWriter freqBits;
        const auto writeTable = [&](const auto& freq) {
            for (const auto f : freq) {
                const auto [code, length] = frequencyCode(f);
                freqBits.write(code, length);
            }
        };
        writeTable(lFreq);
        writeTable(mFreq);
        writeTable(dFreq);
        writeTable(literalFreq);
        // The bit count from `finish` is dropped; the unused high bits of the last byte are zero.
        const Bytes freqBytes = freqBits.finish().first;

        std::uint64_t v0 = 0, v1 = 0, v2 = 0;
        putField(v0, literalCount, 0, 20);
        putField(v0, literalPayload.size(), 20, 20);
        putField(v0, parse.size(), 40, 20);
        // Adding 7 moves the range -7..0 to 0..7, which fits the three bits; -3 is stored as 4.
        putField(v0, static_cast<std::uint64_t>(literalFinal + 7), 60, 3);
        for (unsigned i = 0; i < 4; ++i) putField(v1, literalStates[i].state(), 10 * i, 10);
        putField(v1, lmdPayload.size(), 40, 20);
        putField(v1, static_cast<std::uint64_t>(lmdFinal + 7), 60, 3);
        // The header's full size: 4 bytes of magic, 4 of data size and three 8-byte words make 32,
        // and the frequency codes follow.
        putField(v2, 32 + freqBytes.size(), 0, 32);
        putField(v2, l.state(), 32, 10);
        putField(v2, m.state(), 42, 10);
        putField(v2, d.state(), 52, 10);
        out = magic('2');
        putLittle(out, data.size(), 4);
        putLittle(out, v0, 8);
        putLittle(out, v1, 8);
        putLittle(out, v2, 8);
        out.insert(out.end(), freqBytes.begin(), freqBytes.end());
    }
    out.insert(out.end(), literalPayload.begin(), literalPayload.end());
    out.insert(out.end(), lmdPayload.begin(), lmdPayload.end());
    return out;
}

}  // namespace lzfsetest
