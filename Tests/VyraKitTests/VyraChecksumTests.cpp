/*
 * Compares whole-file SHA-256 digests and partial fingerprints with published digests and with the
 * system's sha256sum. Test files are written to a temporary folder from a repeatable byte pattern,
 * hashed by the library and then by the reference. For fingerprints the expected input is itself
 * put together as a file, which fixes the order and layout of the hashed bytes and not merely that
 * two results differ.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "Support/TempDir.hpp"
#include "VyraKit/Utilities/VyraChecksum.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;
using testsupport::writeFile;

// The system's own sha256sum, as an independent reference.
std::string sha256sum(const fs::path& file) {
    // The quotes keep a path with spaces together as one argument.
    const std::string command = "sha256sum '" + file.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    char hex[65] = {};
    // Takes just the 64 hex digits and leaves the file name that follows them. If the command
    // fails, `got` is short, which the caller's size check catches.
    const std::size_t got = std::fread(hex, 1, 64, pipe);
    pclose(pipe);
    return std::string(hex, got);
}

// The same count and seed give the same bytes on each run. Unsigned arithmetic wraps by
// definition, and the byte is taken from bit 16 up because the low bits of such a generator repeat
// after a short cycle.
std::string patternBytes(std::size_t count, unsigned seed = 7) {
    std::string bytes(count, '\0');
    unsigned state = seed;
    for (auto& b : bytes) {
        state = state * 1103515245u + 12345u;
        b = static_cast<char>(state >> 16);
    }
    return bytes;
}

TEST(VyraChecksum, Sha256MatchesKnownDigestsAndSha256sumForAnyChunkSize) {
    TempDir dir;
    writeFile(dir / "empty", "");
    writeFile(dir / "abc", "abc");
    // 12305 bytes: chunks of 7, 4096 and 4097 all leave a shorter last piece, 17 bytes in the case
    // of 4096.
    writeFile(dir / "data.bin", patternBytes(3 * 4096 + 17));

    EXPECT_EQ(vyra::VyraChecksum::sha256(dir / "empty"),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(vyra::VyraChecksum::sha256(dir / "abc", 1),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    const std::string expected = sha256sum(dir / "data.bin");
    ASSERT_EQ(expected.size(), 64u);
    // Zero, negative and huge chunk sizes must also give the right digest, neither looping without
    // end nor reserving 2^40 bytes.
    for (const std::int64_t chunk : {1L, 7L, 4096L, 4097L, 1'048'576L, 0L, -1L, 1L << 40}) {
        EXPECT_EQ(vyra::VyraChecksum::sha256(dir / "data.bin", chunk), expected) << chunk;
    }
}

TEST(VyraChecksum, UnreadableFilesFailWithTheFileError) {
    TempDir dir;
    fs::create_directory(dir / "folder");
    // On Linux a folder can be opened for reading and fail only at the read, so both steps have to
    // report errors.
    for (const auto& path : {dir / "missing", dir / "folder"}) {
        EXPECT_THROW(vyra::VyraChecksum::sha256(path), fs::filesystem_error) << path;
        EXPECT_THROW(vyra::VyraChecksum::partialFingerprint(path, 16), fs::filesystem_error) << path;
    }
    // Caught by hand because the error's code and path are checked too, not just its type.
    try {
        vyra::VyraChecksum::sha256(dir / "missing");
        ADD_FAILURE() << "a missing file has no digest";
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
        EXPECT_EQ(e.path1(), dir / "missing");
    }
}

TEST(VyraChecksum, PartialFingerprintHashesSizeHeadAndTail) {
    TempDir dir;
    // Same size, different only between the 100-byte head and tail.
    std::string a = patternBytes(1000), b = a;
    // Flipping all the bits guarantees a different byte. Index 500 lies outside the head, 0 to 99,
    // and the tail, 900 to 999, so the change goes unseen.
    b[500] = static_cast<char>(b[500] ^ 0xFF);
    writeFile(dir / "a", a);
    writeFile(dir / "b", b);
    EXPECT_EQ(vyra::VyraChecksum::partialFingerprint(dir / "a", 100),
              vyra::VyraChecksum::partialFingerprint(dir / "b", 100));
    // Index 950 is inside the tail, so this change must show.
    b[950] = static_cast<char>(b[950] ^ 0xFF);
    writeFile(dir / "b", b);
    EXPECT_NE(vyra::VyraChecksum::partialFingerprint(dir / "a", 100),
              vyra::VyraChecksum::partialFingerprint(dir / "b", 100));

    // Equal heads and tails of zeros; only the size differs.
    writeFile(dir / "z1000", std::string(1000, '\0'));
    writeFile(dir / "z1001", std::string(1001, '\0'));
    EXPECT_NE(vyra::VyraChecksum::partialFingerprint(dir / "z1000", 100),
              vyra::VyraChecksum::partialFingerprint(dir / "z1001", 100));

    // The exact bytes hashed: size little-endian, the head, then the overlapping tail.
    const std::string content = patternBytes(150);
    writeFile(dir / "short", content);
    // 150 is 0x96. The length is passed because the text would otherwise end at its first zero
    // byte.
    const std::string sizeLE("\x96\0\0\0\0\0\0\0", 8);
    // The head is bytes 0 to 99 and the tail 50 to 149, so bytes 50 to 99 are hashed twice.
    writeFile(dir / "expected", sizeLE + content.substr(0, 100) + content.substr(50, 100));
    EXPECT_EQ(vyra::VyraChecksum::partialFingerprint(dir / "short", 100), sha256sum(dir / "expected"));

    // A file shorter than the sample: size and whole content once, never the plain digest.
    writeFile(dir / "expected", sizeLE + content);
    EXPECT_EQ(vyra::VyraChecksum::partialFingerprint(dir / "short", 4096), sha256sum(dir / "expected"));
    EXPECT_NE(vyra::VyraChecksum::partialFingerprint(dir / "short", 4096), vyra::VyraChecksum::sha256(dir / "short"));
}

}  // namespace
