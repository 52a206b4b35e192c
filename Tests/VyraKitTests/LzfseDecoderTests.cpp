/*
 * Feeds hand-built streams to vyra::lzfseDecode and compares the output or expects
 * LzfseDecodeError. Streams are joined from raw, LZVN and entropy-coded blocks made by the test
 * encoder, normally closed by an end-of-stream block. The LZVN cases spell out opcodes by hand,
 * while the entropy-coded ones encode sampleData(). Later tests damage such streams to check that
 * bad input is rejected with the decoder's own error.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "LzfseTestEncoder.hpp"
#include "VyraKit/System/LzfseBlocks.hpp"
#include "VyraKit/System/LzfseDecoder.hpp"

namespace {

using lzfsetest::Bytes;
using lzfsetest::bytes;
using lzfsetest::concat;
using lzfsetest::endOfStream;

std::string decodeText(const Bytes& stream) {
    const auto out = vyra::lzfseDecode(stream);
    return std::string(out.begin(), out.end());
}

// The block announces expected.size() as its decoded size, so a test can make that size wrong by
// passing a text that does not fit the payload.
Bytes lzvnStream(std::string_view expected, Bytes payload) {
    // The end opcode takes eight bytes: 0x06 and seven zeros.
    for (int i = 0; i < 8; ++i) payload.push_back(i == 0 ? 0x06 : 0x00);  // end-of-block opcode
    return concat({lzfsetest::lzvnBlock(static_cast<std::uint32_t>(expected.size()), payload), endOfStream()});
}

// Text with repeats near and far, a long literal run and bytes of every value, so that every
// code of the entropy-coded blocks is used.
Bytes sampleData() {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "Deleted " + std::to_string(i * 37) + " files from the vault. ";
    // 7 and 26 share no factor, so the letters run through all 26 before the pattern repeats.
    for (int i = 0; i < 400; ++i) text += static_cast<char>('a' + (i * 7) % 26);
    // Longer than 2359, the largest length one match can express.
    text += std::string(3000, '=');
    for (int i = 0; i < 256; ++i) text += static_cast<char>(i);
    // The text is 5024 bytes long here, so this copy repeats sentences from 4924 bytes back.
    text += text.substr(100, 900);
    return bytes(text);
}

TEST(LzfseDecoder, RawBlocksAreConcatenated) {
    // An empty raw block adds nothing and does not end the stream.
    const auto stream = concat({lzfsetest::rawBlock(bytes("Hello, ")), lzfsetest::rawBlock(bytes("")),
                                lzfsetest::rawBlock(bytes("world")), endOfStream()});
    EXPECT_EQ(decodeText(stream), "Hello, world");
    EXPECT_EQ(decodeText(endOfStream()), "");
}

TEST(LzfseDecoder, DecodesEveryLzvnOpcode) {
    struct Case {
        const char* name;
        Bytes payload;
        std::string expected;
    };
    // In 0x18 0x03 the opcode bits 00 011 000 mean no literals, a match of 3 + 3 = 6 and, with the
    // next byte, distance 3, so "abc" grows to nine letters. In 0xAC 0x05 0x00 one literal is
    // followed by a match of 17 + 3 = 20 at distance 1, which gives 21 times 'z'. The two-byte
    // forms 0xF0 0x04 and 0xE0 0x04 both add 16 to the second byte: 20 matched bytes or 20
    // literals.
    const std::vector<Case> cases = {
        {"small literal, small distance", {0xE3, 'a', 'b', 'c', 0x18, 0x03}, "abcabcabc"},
        {"literals carried by a match", {0x80, 0x02, 'x', 'y'}, "xyxyx"},
        {"medium distance", {0xAC, 0x05, 0x00, 'z'}, std::string(21, 'z')},
        {"large distance", {0xE5, '1', '2', '3', '4', '5', 0x4F, 0x05, 0x00, '6'}, "123456" "2345"},
        {"previous distance", {0xE2, 'a', 'b', 0x00, 0x02, 0x46, '-', 0xF4}, "ababa-a-a-a-a"},
        {"large match", {0xE1, 'q', 0x08, 0x01, 0xF0, 0x04}, std::string(25, 'q')},
        {"large literal and nops", {0x0E, 0xE0, 0x04, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm',
                                    'n', 'o', 'p', 'q', 'r', 's', 't', 0x16},
         "abcdefghijklmnopqrst"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeText(lzvnStream(c.expected, c.payload)), c.expected);
    }
}

TEST(LzfseDecoder, MatchesReachIntoEarlierBlocks) {
    // The second block has no literals: its match of 6 at distance 4 starts in the raw block's
    // "abcd" and runs on into its own output, giving "abcdab".
    const auto stream = concat({lzfsetest::rawBlock(bytes("abcd")),
                                lzfsetest::lzvnBlock(6, Bytes{0x18, 0x04, 0x06, 0, 0, 0, 0, 0, 0, 0}), endOfStream()});
    EXPECT_EQ(decodeText(stream), "abcdabcdab");
}

TEST(LzfseDecoder, DecodesEntropyCodedBlocksInBothHeaderLayouts) {
    const Bytes data = sampleData();
    // Both layouts encode the same parse, so only the header differs between the two rounds.
    const auto parse = lzfsetest::greedyParse(data);
    for (const auto layout : {lzfsetest::HeaderLayout::compact, lzfsetest::HeaderLayout::full}) {
        const auto stream = concat({lzfsetest::fseBlock(data, parse, layout), endOfStream()});
        EXPECT_EQ(vyra::lzfseDecode(stream), data);
    }
}

TEST(LzfseDecoder, DecodesEntropyCodedEdgeShapes) {
    const Bytes single = bytes(std::string(500, 'x'));  // one literal symbol: its codes take no bits
    const Bytes literalsOnly = bytes("no repeats here!");
    const Bytes mixed = sampleData();
    // The triples are literal count, match length and distance. {1, 499, 1} is one 'x' repeated to
    // 500 bytes, and {16, 0, 0} is 16 literals without a match. With three blocks in one stream,
    // nothing from one block's tables may affect the next.
    const auto stream =
        concat({lzfsetest::fseBlock(single, {{1, 499, 1}}), lzfsetest::fseBlock(literalsOnly, {{16, 0, 0}}),
                lzfsetest::fseBlock(mixed, lzfsetest::greedyParse(mixed)), endOfStream()});
    EXPECT_EQ(vyra::lzfseDecode(stream), concat({single, literalsOnly, mixed}));
}

TEST(LzfseDecoder, LengthTablesSpanTheirValueRanges) {
    // Each symbol's range ends where the next begins, and the last one ends at the format's maximum.
    const auto lastValue = [](const auto& base, const auto& extra) {
        for (std::size_t i = 0; i + 1 < base.size(); ++i) {
            EXPECT_EQ(base[i] + (1 << extra[i]), base[i + 1]) << "symbol " << i;
        }
        // A symbol covers its base plus whatever its extra bits add: base 60 with 8 extra bits
        // ends at 60 + 256 - 1 = 315.
        return base.back() + (1 << extra.back()) - 1;
    };
    EXPECT_EQ(lastValue(vyra::lzfse::lBaseValue, vyra::lzfse::lExtraBits), 315);
    EXPECT_EQ(lastValue(vyra::lzfse::mBaseValue, vyra::lzfse::mExtraBits), 2359);
    EXPECT_EQ(lastValue(vyra::lzfse::dBaseValue, vyra::lzfse::dExtraBits), 262139);
}

TEST(LzfseDecoder, RejectsDamagedStreams) {
    struct Case {
        const char* name;
        Bytes stream;
    };
    // Most cases are wrong in a single respect. The early distance is 5 with one byte written, yet
    // 1 + 5 matches the announced 6, so the size check alone would not catch it. The raw block
    // announces 16 bytes and has 3.
    const std::vector<Case> cases = {
        {"empty input", {}},
        {"no end block", lzfsetest::rawBlock(bytes("abc"))},
        {"unknown block", concat({bytes("bvxZ"), endOfStream()})},
        {"raw block longer than the input", concat({bytes("bvx-"), {0x10, 0, 0, 0}, bytes("abc")})},
        {"undefined opcode", lzvnStream("ab", {0xE2, 'a', 'b', 0x70})},
        {"distance before the start", lzvnStream("abcdef", {0xE1, 'a', 0x10, 0x05})},
        {"repeat without a distance", lzvnStream("abcd", {0xE1, 'a', 0xF3})},
        {"block shorter than announced", lzvnStream("abcdef", {0xE3, 'a', 'b', 'c'})},
        {"block longer than announced", lzvnStream("ab", {0xE3, 'a', 'b', 'c'})},
        {"bytes after the end opcode", concat({lzfsetest::lzvnBlock(1, Bytes{0xE1, 'a', 0x06, 0, 0, 0, 0, 0, 0, 0, 0x0E}),
                                               endOfStream()})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(vyra::lzfseDecode(c.stream), vyra::LzfseDecodeError);
    }
}

// Every truncation and a sweep of corrupted bytes either decode or fail with the decoder's own
// error; none may read out of bounds (the sanitizers watch) or throw anything else.
TEST(LzfseDecoder, SurvivesTruncationAndCorruption) {
    const Bytes whole = sampleData();
    // The 1368 bytes of sentences and the first 132 letters.
    const Bytes data(whole.begin(), whole.begin() + 1500);
    const auto parse = lzfsetest::greedyParse(data);
    const std::vector<Bytes> streams = {
        concat({lzfsetest::fseBlock(data, parse), endOfStream()}),
        concat({lzfsetest::fseBlock(data, parse, lzfsetest::HeaderLayout::full), endOfStream()}),
        lzvnStream("abcabcabc", {0xE3, 'a', 'b', 'c', 0x18, 0x03}),
    };
    // Swallows only LzfseDecodeError; any other exception escapes and fails the EXPECT_NO_THROW
    // below.
    const auto decodeOrReject = [](const Bytes& stream) {
        try {
            vyra::lzfseDecode(stream);
        } catch (const vyra::LzfseDecodeError&) {
        }
    };
    // The fixed seed gives the same masks on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (const auto& stream : streams) {
        // Every proper prefix lacks a complete end block, so it must be rejected, including the
        // empty one.
        for (std::size_t length = 0; length < stream.size(); ++length) {
            EXPECT_THROW(vyra::lzfseDecode(Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(length))),
                         vyra::LzfseDecodeError);
        }
        for (std::size_t pos = 0; pos < stream.size(); ++pos) {
            // Flips the lowest bit, the highest bit, all bits and a random set. The | 1 keeps the
            // random mask from being zero, which would leave the byte unchanged.
            for (const std::uint8_t mask : {std::uint8_t{0x01}, std::uint8_t{0x80}, std::uint8_t{0xFF}, static_cast<std::uint8_t>(random() | 1)}) {
                Bytes damaged = stream;
                damaged[pos] ^= mask;
                // A damaged stream may still decode, for instance when only a literal changed, so
                // the output is not compared.
                EXPECT_NO_THROW(decodeOrReject(damaged)) << "byte " << pos;
            }
        }
    }
}

}  // namespace
