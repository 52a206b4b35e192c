// LZVN: byte-aligned opcodes, each carrying a literal count (L), a match length (M) and a match
// distance (D), or reusing the previous distance.
#include "VyraKit/System/LzfseBlocks.hpp"
#include "VyraKit/System/LzfseDecoder.hpp"

namespace vyra::lzfse {
namespace {

enum class Opcode { smallDistance, mediumDistance, largeDistance, previousDistance, smallLiteral, largeLiteral,
                    smallMatch, largeMatch, nop, endOfStream, undefined };

// Test order matters, because the low three bits mean something only once the ranges above are
// ruled out. 0xA7 ends in 111 yet is mediumDistance, where those bits belong to M, and 0x76 ends
// in 110 yet is undefined.
Opcode classify(std::uint8_t opc) {
    if (opc == 0xE0) return Opcode::largeLiteral;
    if (opc > 0xE0 && opc <= 0xEF) return Opcode::smallLiteral;
    if (opc == 0xF0) return Opcode::largeMatch;
    if (opc > 0xF0) return Opcode::smallMatch;
    if (opc >= 0xA0 && opc <= 0xBF) return Opcode::mediumDistance;
    if ((opc >= 0x70 && opc <= 0x7F) || (opc >= 0xD0 && opc <= 0xDF)) return Opcode::undefined;
    if ((opc & 7) == 7) return Opcode::largeDistance;
    // Below 0x40 the L bits are zero, so a previousDistance opcode always carries at least one
    // literal: 0x46 gives L=1, M=3. The zero-literal patterns serve as end marker, nop or
    // undefined.
    if ((opc & 7) == 6) {
        if (opc >= 0x40) return Opcode::previousDistance;
        if (opc == 0x06) return Opcode::endOfStream;
        if (opc == 0x0E || opc == 0x16) return Opcode::nop;
        return Opcode::undefined;
    }
    return Opcode::smallDistance;
}

class Input {
public:
    explicit Input(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool atEnd() const { return pos_ == bytes_.size(); }
    std::span<const std::uint8_t> take(std::size_t count) {
        // pos_ never passes the size, so the subtraction cannot wrap, whereas pos_ + count could
        // for a huge count.
        if (count > bytes_.size() - pos_) throw LzfseDecodeError("LZVN block is truncated");
        const auto out = bytes_.subspan(pos_, count);
        pos_ += count;
        return out;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

}  // namespace

void decodeLzvnBlock(std::span<const std::uint8_t> payload, std::uint32_t rawBytes, std::vector<std::uint8_t>& out) {
    BlockOutput output(out, rawBytes);
    Input input(payload);
    // Kept outside the loop because previousDistance, smallMatch and largeMatch reuse what an
    // earlier opcode set; literal-only opcodes leave it alone.
    std::size_t distance = 0;  // none yet
    for (;;) {
        const std::uint8_t opc = input.take(1)[0];
        std::size_t literals = 0;
        std::size_t match = 0;
        switch (classify(opc)) {
            // 0x48 0x05 gives L=1, M=1+3=4, D=5. The top D bits cannot be 6 or 7, which select
            // other forms, so D ends at 0x5FF.
            case Opcode::smallDistance:  // LLMMMDDD DDDDDDDD
                literals = opc >> 6;
                match = ((opc >> 3) & 7) + 3;
                distance = (std::size_t{opc & 7u} << 8) | input.take(1)[0];
                break;
            // M is split over two bytes: 0xA9 0x0E 0x01 gives L=1, M=(1<<2|2)+3=9 and D=3+64=67.
            case Opcode::mediumDistance: {  // 101LLMMM DDDDDDMM DDDDDDDD
                const auto bytes = input.take(2);
                literals = (opc >> 3) & 3;
                match = ((std::size_t{opc & 7u} << 2) | (bytes[0] & 3u)) + 3;
                distance = (bytes[0] >> 2) | (std::size_t{bytes[1]} << 6);
                break;
            }
            case Opcode::largeDistance: {  // LLMMM111 DDDDDDDD DDDDDDDD
                const auto bytes = input.take(2);
                literals = opc >> 6;
                match = ((opc >> 3) & 7) + 3;
                distance = bytes[0] | (std::size_t{bytes[1]} << 8);
                break;
            }
            case Opcode::previousDistance:  // LLMMM110
                literals = opc >> 6;
                match = ((opc >> 3) & 7) + 3;
                break;
            case Opcode::smallLiteral:  // 1110LLLL
                literals = opc & 15;
                break;
            case Opcode::largeLiteral:  // 11100000 LLLLLLLL
                // Lengths up to 15 fit the one-byte form, so this one starts at 16 and reaches
                // 271.
                literals = std::size_t{input.take(1)[0]} + 16;
                break;
            case Opcode::smallMatch:  // 1111MMMM
                match = opc & 15;
                break;
            case Opcode::largeMatch:  // 11110000 MMMMMMMM
                match = std::size_t{input.take(1)[0]} + 16;
                break;
            case Opcode::nop:
                continue;
            case Opcode::endOfStream:
                // The end marker is eight bytes long; the seven after the opcode are skipped
                // unchecked, and the payload must stop right there. A payload without a marker
                // runs into the truncation error instead.
                input.take(7);
                if (!input.atEnd()) throw LzfseDecodeError("LZVN block continues after its end");
                output.finish();
                return;
            case Opcode::undefined:
                throw LzfseDecodeError("LZVN block holds an undefined opcode");
        }
        // Literal bytes follow the operand bytes in the input, so they are taken only after the
        // switch has consumed the operands. They are written ahead of the match.
        output.appendLiterals(input.take(literals));
        output.appendMatch(match, distance);
    }
}

}  // namespace vyra::lzfse
