/*
 * Steps through a FLAC frame bit by bit, without rebuilding a sample, to learn the byte at which
 * it ends. frameEnd sets a BitReader behind the frame header and takes it through skipSubframe
 * once per channel; the predicted kinds go on to skipResidual for their coded remainder. That
 * reader is the state they share, so each step must use up exactly the bits of its part, or the
 * next one is read from the wrong place. Only then are the frame's bytes gone through again for
 * the CRC-16.
 */
#include "PelorinCore/Engine/CarvedFLACFrame.hpp"

#include <algorithm>

#include "PelorinCore/Engine/FormatChecksums.hpp"

namespace pelorin::CarvedFLACFrame {
namespace {

constexpr int constantSubframe = 0;
constexpr int verbatimSubframe = 1;
constexpr int firstFixedSubframe = 8;
constexpr int lastFixedSubframe = 12;
constexpr int firstLPCSubframe = 32;
constexpr int leftSide = 8;
constexpr int rightSide = 9;
constexpr int midSide = 10;

// Reads bits from the most significant down, up to an end that it never passes.
class BitReader {
public:
    BitReader(CarvedByteCursor& cursor, std::int64_t at, std::int64_t end)
        : cursor_(cursor), bit_(at * 8), end_(end * 8) {}

    std::optional<std::uint32_t> bits(int count) {
        if (bit_ + count > end_) return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i, ++bit_) {
            const auto byte = cursor_.at(bit_ / 8);
            if (!byte) return std::nullopt;
            value = value << 1 | ((*byte >> (7 - bit_ % 8)) & 1);
        }
        return value;
    }

    // Moves on without fetching the bytes, so an unreadable one inside a skipped run shows only in
    // the CRC pass of frameEnd.
    bool skip(std::int64_t count) {
        if (count < 0 || bit_ + count > end_) return false;
        bit_ += count;
        return true;
    }

    // The zeros before the next one bit, which it reads too.
    std::optional<std::int64_t> unary() {
        const std::int64_t from = bit_;
        for (;;) {
            // Long runs of zeros go by a byte at a time, but only from a byte boundary and with
            // the whole byte before the end. A byte that cannot be read is not equal to zero, so
            // it falls through to bits(), which fails on it.
            if (bit_ % 8 == 0 && bit_ + 8 <= end_ && cursor_.at(bit_ / 8) == std::uint8_t{0}) {
                bit_ += 8;
                continue;
            }
            const auto bit = bits(1);
            if (!bit) return std::nullopt;
            // The closing one bit is not counted: 0001 uses up four bits and gives 3.
            if (*bit == 1) return bit_ - 1 - from;
        }
    }

    // The byte after the padding that ends the subframes.
    std::int64_t byteAfter() const { return (bit_ + 7) / 8; }

private:
    CarvedByteCursor& cursor_;
    std::int64_t bit_;
    std::int64_t end_;
};

// The Rice-coded residual of a subframe predicted from its first `order` samples.
bool skipResidual(BitReader& bits, std::int64_t blockSize, std::int64_t order) {
    const auto method = bits.bits(2);
    const auto partitionOrder = bits.bits(4);
    if (!method || *method > 1 || !partitionOrder) return false;
    const int parameterBits = *method == 0 ? 4 : 5;
    // A parameter of all ones (15 in four bits, 31 in five) marks a partition stored as plain
    // numbers of a stated width.
    const std::uint32_t escape = (1U << parameterBits) - 1;
    const std::int64_t partitions = std::int64_t{1} << *partitionOrder;
    // The first partition leaves out the `order` samples stored ahead of the residual, so it must
    // be at least that long. With 4096 samples, partition order 3 and order 2, the first of 8
    // partitions codes 510 values and the others 512.
    if (blockSize % partitions != 0 || blockSize / partitions < order) return false;
    for (std::int64_t p = 0; p < partitions; ++p) {
        const std::int64_t samples = blockSize / partitions - (p == 0 ? order : 0);
        const auto parameter = bits.bits(parameterBits);
        if (!parameter) return false;
        if (*parameter == escape) {
            const auto width = bits.bits(5);
            if (!width || !bits.skip(samples * *width)) return false;
            continue;
        }
        for (std::int64_t s = 0; s < samples; ++s) {
            // A Rice code is a unary quotient, then as many low bits as the parameter says.
            if (!bits.unary() || !bits.skip(*parameter)) return false;
        }
    }
    return true;
}

bool skipSubframe(BitReader& bits, std::int64_t blockSize, int sampleBits) {
    const auto head = bits.bits(8);
    if (!head || (*head & 0x80) != 0) return false;
    const int type = static_cast<int>(*head >> 1 & 0x3F);
    if ((*head & 1) != 0) {
        const auto wasted = bits.unary();
        // The unary count is one less than the bits dropped from each sample, and at least one bit
        // must remain: a count of 2 takes 16-bit samples to 13.
        if (!wasted || *wasted + 1 >= sampleBits) return false;
        sampleBits -= static_cast<int>(*wasted + 1);
    }
    if (type == constantSubframe) return bits.skip(sampleBits);
    if (type == verbatimSubframe) return bits.skip(std::int64_t{sampleBits} * blockSize);
    if (type >= firstFixedSubframe && type <= lastFixedSubframe) {
        const std::int64_t order = type - firstFixedSubframe;
        return bits.skip(order * sampleBits) && skipResidual(bits, blockSize, order);
    }
    if (type < firstLPCSubframe) return false;
    // Orders count from one here, unlike the fixed types: type 32 is order 1 and type 63 order 32.
    const std::int64_t order = type - firstLPCSubframe + 1;
    if (!bits.skip(order * sampleBits)) return false;
    const auto precision = bits.bits(4);
    // The precision is stored less one, with 15 not allowed; the five bits skipped are the shift,
    // ahead of the coefficients.
    if (!precision || *precision == 0xF || !bits.skip(5)) return false;
    return bits.skip(order * (*precision + 1)) && skipResidual(bits, blockSize, order);
}

}  // namespace

std::optional<std::int64_t> frameEnd(CarvedByteCursor& cursor, std::int64_t at, const Shape& shape,
                                     std::int64_t longest) {
    const int channels = shape.channelAssignment < leftSide ? shape.channelAssignment + 1 : 2;
    BitReader bits(cursor, at + shape.headerLength, at + longest);
    for (int channel = 0; channel < channels; ++channel) {
        // A side channel holds the difference of two channels, which needs one bit more: 16-bit
        // samples can differ by 65,535.
        const bool side = (shape.channelAssignment == leftSide && channel == 1) ||
                          (shape.channelAssignment == rightSide && channel == 0) ||
                          (shape.channelAssignment == midSide && channel == 1);
        if (!skipSubframe(bits, shape.blockSize, shape.bitsPerSample + (side ? 1 : 0))) return std::nullopt;
    }
    const std::int64_t end = bits.byteAfter() + 2;
    if (end - at > longest) return std::nullopt;
    std::uint16_t crc = 0;
    // The sum runs over the stored CRC-16 too, which brings it to zero when the frame is whole.
    for (std::int64_t p = at; p < end; ++p) {
        const auto byte = cursor.at(p);
        if (!byte) return std::nullopt;
        crc = FormatChecksums::flacCRC16(crc, *byte);
    }
    if (crc != 0) return std::nullopt;
    return end;
}

}  // namespace pelorin::CarvedFLACFrame
