/*
 * Validates and repairs UTF-8 with one shared scanner, which reports how many bytes a sequence
 * takes and whether it is well formed. Validation stops at the first bad sequence, while decoding
 * puts a replacement in its place and goes on. The reported length is at least 1, so both loops
 * move forward.
 */
#include "VyraKit/System/Utf8Decoding.hpp"

namespace vyra {
namespace {

struct Sequence {
    std::size_t length;  // bytes taken: the whole character, or the maximal invalid subpart
    bool valid;
};

// Reads one sequence at `pos` by the well-formed byte ranges of UTF-8.
Sequence readSequence(std::span<const std::uint8_t> bytes, std::size_t pos) {
    const std::uint8_t lead = bytes[pos];
    if (lead < 0x80) return {1, true};
    std::size_t count = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    // C0 and C1 are left out because they could only encode ASCII in two bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 3;
        // After E0 a lower second byte would be an overlong form; after ED a higher one would
        // encode a surrogate.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 4;
        // The same idea for four bytes: F0 excludes overlong forms, F4 anything above U+10FFFF.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {1, false};
    }
    std::size_t taken = 1;
    for (; taken < count; ++taken) {
        // Input that ends inside a character counts as one bad sequence: a final E2 82 gives
        // length 2 and a single replacement.
        if (pos + taken >= bytes.size()) return {taken, false};
        const std::uint8_t next = bytes[pos + taken];
        // Only the second byte has a narrowed range.
        const std::uint8_t min = taken == 1 ? low : 0x80;
        const std::uint8_t max = taken == 1 ? high : 0xBF;
        // The offending byte is not counted, so it is read again as a lead: E2 41 gives one
        // replacement and then "A".
        if (next < min || next > max) return {taken, false};
    }
    return {count, true};
}

}  // namespace

bool isValidUtf8(std::span<const std::uint8_t> bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Sequence sequence = readSequence(bytes, pos);
        if (!sequence.valid) return false;
        pos += sequence.length;
    }
    return true;
}

std::string decodeUtf8Replacing(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Sequence sequence = readSequence(bytes, pos);
        if (sequence.valid) {
            out.append(reinterpret_cast<const char*>(bytes.data() + pos), sequence.length);
        } else {
            out += "\xEF\xBF\xBD";
        }
        pos += sequence.length;
    }
    return out;
}

}  // namespace vyra
