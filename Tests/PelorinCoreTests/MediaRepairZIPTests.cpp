/*
 * Checks that a ZIP archive whose directory is lost or whose members are damaged can be rebuilt
 * from its local member headers. Input comes either from the zip tool, run on small files in a
 * temporary directory, or from headers assembled by hand where exact wrong values are needed. Most
 * tests write the damaged bytes to disk, run the engine on them and compare the report's texts,
 * the bytes of the output and the verdict of an archive tester. Two tests call the rebuild
 * function directly on bytes in memory, to reach the limits of the 16-bit and 32-bit fields.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "PelorinCore/Engine/MediaRepairEngine.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"
#include "PelorinCore/Engine/ZIPRebuild.hpp"
#include "PelorinCoreTests/Support/MediaTools.hpp"
#include "PelorinCoreTests/Support/RepairReportChecks.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
namespace reader = pelorin::RawSourceReader;
using pelorin::MediaRepairEngine;
using pelorin::MediaRepairKind;
using pelorin::mediarepair::ZIPRebuild;
using Bytes = std::vector<std::uint8_t>;
using testsupport::readFile;
using testsupport::writeFile;

Bytes bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Low byte first, as ZIP fields are stored: 0x1234 becomes 34 12. The braces build a string of
// exactly two characters, so a zero byte is kept: le16(8) is 08 00.
std::string le16(std::uint16_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string le32(std::uint32_t v) {
    // The low half goes first, so 0x04034B50 comes out as 50 4B 03 04, the bytes of a local header
    // signature.
    return le16(static_cast<std::uint16_t>(v)) + le16(static_cast<std::uint16_t>(v >> 16));
}

// The ZIP checksum, bit by bit.
std::uint32_t crc32Of(const std::string& data) {
    // Starts from all ones and is inverted at the end, so empty data gives 0.
    std::uint32_t crc = 0xFFFFFFFF;
    // Reading as unsigned matters: a plain char of 0x80 or more could be sign-extended and would
    // then disturb the upper 24 bits in the XOR.
    for (const unsigned char byte : data) {
        crc ^= byte;
        // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is applied only for a set bit, without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// A stored member's local header and data; the sizes in the header are those given.
std::string storedMember(const std::string& name, const std::string& data, std::uint32_t size, std::uint16_t flags = 0,
                         std::uint16_t nameLength = 0) {
    // The fixed part is 30 bytes: flags at offset 6, CRC-32 at 14, the two sizes at 18 and 22,
    // name length at 26, extra length at 28. The CRC is taken from the real data even when the
    // size given is wrong. A nameLength of 0 means the name's true length; other values let a test
    // write a header that lies about it.
    return std::string("PK\x03\x04", 4) + le16(10) + le16(flags) + le16(0) + le16(0) + le16(0) + le32(crc32Of(data)) +
           le32(size) + le32(size) + le16(nameLength ? nameLength : static_cast<std::uint16_t>(name.size())) + le16(0) +
           name + data;
}

std::string memberName(int i) { return "f" + std::to_string(i); }

// Offset of the first directory entry signature, or npos if there is none. The search is by bytes
// alone, so for an archive stored inside another it would stop at the inner directory.
std::size_t centralDirectoryStart(const std::string& archive) { return archive.find(std::string("PK\x01\x02", 4)); }

// Shared set-up for the tests that need files. GoogleTest builds a new fixture for each test, so
// tests do not see each other's files, but the cases looped over within one test share the same
// directory.
class ZIPRebuildTest : public testing::Test {
protected:
    // An archive made by the zip tool from a few files. Streamed to standard output (a pipe), the
    // tool cannot go back to fill in sizes, so each member's sizes follow its data in a descriptor.
    std::string archive(const std::vector<std::string>& options, bool streamed) {
        // Exactly 36 bytes; the test that blanks the sizes in the first header expects this number
        // back.
        writeFile(dir / "in" / "hello.txt", "hello world hello world hello world\n");
        std::string numbers;
        for (int i = 1; i <= 3000; ++i) numbers += std::to_string(i) + "\n";
        writeFile(dir / "in" / "numbers.txt", numbers);
        writeFile(dir / "in" / "docs" / "word.xml", "<w:document>" + std::string(500, 'w') + "</w:document>");
        const auto target = dir / "made.zip";
        // The zip tool updates an archive that already exists, so one left by an earlier case
        // would be mixed into this one.
        fs::remove(target);
        // -X leaves out extra file attributes and -j drops the folders, so docs/word.xml is stored
        // as word.xml. Tests that compute offsets rely on the data following the name directly.
        std::vector<std::string> arguments{"-q", "-X", "-j"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(streamed ? "-" : target.string());
        // The order fixes the order of the members: hello.txt has its header at offset 0, and
        // word.xml comes last, where cutting the end hits it.
        for (const auto* name : {"hello.txt", "numbers.txt", "docs/word.xml"})
            arguments.push_back((dir / "in" / name).string());
        const auto run = testsupport::runMediaTool(testsupport::zipTool, arguments);
        // A fatal ASSERT cannot be used here, because it needs a function that returns void.
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        return streamed ? run.standardOutput : readFile(target);
    }

    // Writes the damaged bytes under the given name and has the result written under the same name
    // in the out folder, so input and output stay apart.
    pelorin::MediaRepairReport repair(const std::string& damaged, const std::string& name = "damaged.docx") {
        writeFile(dir / name, damaged);
        return engine.repairZIPArchive((dir / name).string(), (dir / "out" / name).string());
    }

    testsupport::TempDir dir{"zip-repair"};
    MediaRepairEngine engine;
};

// Runs the same damage over three ways of storing the sizes and data: the directory is cut off and
// 37 junk bytes are put in front. The stripped bytes must be counted, and the streamed members
// must come out without their descriptors.
TEST_F(ZIPRebuildTest, ArchiveWithoutItsDirectoryIsRebuiltAndTestsClean) {
    struct Case {
        std::string name;
        std::vector<std::string> options;
        bool streamed;
    };
    const std::vector<Case> cases{
        {"deflated", {}, false},
        {"stored", {"-0"}, false},
        {"streamed with data descriptors", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string made = archive(c.options, c.streamed);
        // If the search failed, substr with npos would keep the whole archive and the case would
        // no longer test a missing directory.
        ASSERT_NE(centralDirectoryStart(made), std::string::npos);
        // Confirms that the input has the intended form: the descriptor signature must appear in
        // the streamed archive and in neither of the others.
        ASSERT_EQ(made.find(std::string("PK\x07\x08", 4)) != std::string::npos, c.streamed);
        const auto report = repair(std::string(37, '\x11') + made.substr(0, centralDirectoryStart(made)));
        testsupport::expectWrote(report, readFile(dir / "out" / "damaged.docx"));
        EXPECT_EQ(report.kind, MediaRepairKind::zipArchiveReconstruct);
        EXPECT_EQ(report.diagnostics, (std::vector<std::string>{
                                          "Stripped 37 leading corrupted bytes before first ZIP entry.",
                                          "Rebuilt Central Directory & EOCD for 3 salvaged member file(s).",
                                      }));
        EXPECT_EQ(report.summaryEN, "Rebuilt ZIP/Office archive directory (3 member file(s) salvaged).");
        EXPECT_EQ(report.summaryTR, "ZIP/Office arşivi Central Directory & EOCD yeniden kuruldu (3 dosya kurtarıldı).");
        EXPECT_TRUE(testsupport::archiveTestsOK(report.outputPath));

        const Bytes rebuilt = bytesOf(readFile(report.outputPath));
        // Bit 3 of the flags, value 8, says that the sizes follow the data. It has to be cleared
        // once they are written in the header, or a reader would look for a descriptor that was
        // dropped.
        EXPECT_EQ(reader::readUInt16LE(rebuilt, 6) & 8, 0) << "the sizes now stand in the header";
        EXPECT_EQ(readFile(report.outputPath).find(std::string("PK\x07\x08", 4)), std::string::npos);
    }
}

TEST_F(ZIPRebuildTest, MemberWithoutSizesOrDescriptorEndsAtTheNextSignature) {
    // Stored data carries no end marker of its own, as a deflate stream does, so with the sizes
    // gone only the next signature shows where the member ends.
    std::string made = archive({"-0"}, false);
    made.resize(centralDirectoryStart(made));
    made.replace(6, 2, le16(8));                // announces a descriptor that is not there
    // Eight bytes from offset 18 cover both 32-bit sizes. The CRC-32 at offset 14 stays, so the
    // length found can still be checked against it.
    made.replace(18, 8, std::string(8, '\0'));  // and leaves both sizes empty
    const auto report = repair(made);
    ASSERT_TRUE(report.succeeded) << report.summaryEN;
    EXPECT_TRUE(testsupport::archiveTestsOK(report.outputPath));
    const Bytes rebuilt = bytesOf(readFile(report.outputPath));
    // Offsets 18 and 22 are the compressed and uncompressed sizes, equal for a stored member: the
    // 36 bytes of hello.txt.
    EXPECT_EQ(reader::readUInt32LE(rebuilt, 18), 36u);
    EXPECT_EQ(reader::readUInt32LE(rebuilt, 22), 36u);
    EXPECT_EQ(reader::readUInt16LE(rebuilt, 6), 0);
}

TEST_F(ZIPRebuildTest, ImplausibleHeadersAreSteppedOver) {
    const std::string good = storedMember("keep.txt", "kept", 4);
    // One good member stands among three bad headers: an empty name, a name length of 600 that
    // runs past the end of the input, and a last header whose extra field claims 60,000 bytes with
    // only the name abc behind it. The 22 zero bytes fill offsets 4 to 25, which puts the two
    // lengths at 26 and 28.
    const std::string damaged = storedMember("", "", 0) + storedMember("x", "", 0, 0, 600) + good +
                                std::string("PK\x03\x04", 4) + std::string(22, '\0') + le16(3) + le16(60'000) + "abc";
    const auto report = repair(damaged, "mixed.zip");
    ASSERT_TRUE(report.succeeded) << report.summaryEN;
    // The list is compared whole, so the bad headers skipped before the good member must not be
    // reported as stripped leading bytes.
    EXPECT_EQ(report.diagnostics,
              std::vector<std::string>{"Rebuilt Central Directory & EOCD for 1 salvaged member file(s)."});
    const std::string rebuilt = readFile(report.outputPath);
    EXPECT_EQ(rebuilt.substr(0, good.size()), good);
    // The member is followed by one directory entry, 46 fixed bytes plus the 8 of keep.txt, and
    // the 22-byte end record. A larger file would mean that something of the bad headers was
    // carried over.
    EXPECT_EQ(rebuilt.size(), good.size() + 46 + 8 + 22);
}

// Separates two failures by their text: no local header signature at all, and signatures whose
// headers are unusable, here through an empty name or because the input ends before the 30 fixed
// bytes.
TEST_F(ZIPRebuildTest, NothingToSalvageIsAReport) {
    struct Case {
        std::string content;
        std::string summaryEN;
    };
    const std::vector<Case> cases{
        {"plain words, no archive", "No ZIP Local File Headers (`PK\\x03\\x04`) found."},
        {storedMember("", "data", 4), "No intact ZIP member entries could be salvaged."},
        {std::string("PK\x03\x04", 4) + "short", "No intact ZIP member entries could be salvaged."},
    };
    for (const auto& c : cases) {
        const auto report = repair(c.content);
        testsupport::expectNothingWritten(report, c.summaryEN);
        EXPECT_EQ(report.inputBytes, static_cast<std::int64_t>(c.content.size()));
    }
}

// The end record counts members in 16 bits: more are counted in a Zip64 end record, and the
// archive tests clean.
TEST_F(ZIPRebuildTest, MoreMembersThanTheEndRecordCountsAreCountedInAZip64Record) {
    std::string many;
    // 70,000 is above 65,535, the largest count 16 bits can hold. Each member has its own name and
    // a single byte of data, which keeps the input small.
    for (int i = 0; i < 70'000; ++i) many += storedMember(memberName(i), "z", 1);
    const auto rebuild = pelorin::mediarepair::rebuildZIPArchive(bytesOf(many));
    ASSERT_TRUE(rebuild.content);
    const Bytes& out = rebuild.content->bytes;
    // The end record is 22 bytes when it has no comment, so it starts 22 bytes before the end of
    // the output.
    const auto end = static_cast<std::int64_t>(out.size()) - 22;
    EXPECT_EQ(reader::readUInt32LE(out, end), 0x06054B50u);
    // The total count at offset 10 is set to 0xFFFF, the mark that tells a reader to take the real
    // number from the Zip64 record.
    EXPECT_EQ(reader::readUInt16LE(out, end + 10), 0xFFFF);
    // The 20-byte Zip64 locator stands directly before the end record, and its field at offset 8
    // holds the position of the Zip64 end record.
    const auto zip64 = reader::readUInt64LE(out, end - 20 + 8);
    EXPECT_EQ(reader::readUInt32LE(out, static_cast<std::int64_t>(zip64)), 0x06064B50u);
    // In the Zip64 end record the total member count is at offset 32 and the start of the
    // directory at offset 48, both 64 bits wide.
    EXPECT_EQ(reader::readUInt64LE(out, static_cast<std::int64_t>(zip64) + 32), 70'000u);
    EXPECT_EQ(reader::readUInt64LE(out, static_cast<std::int64_t>(zip64) + 48), many.size())
        << "the directory follows every member";
    EXPECT_EQ(rebuild.content->diagnostics.back(),
              "Rebuilt Central Directory & EOCD for 70000 salvaged member file(s).");
    writeFile(dir / "many.zip", std::string(out.begin(), out.end()));
    EXPECT_TRUE(testsupport::archiveTestsOK(dir / "many.zip"));
}

TEST(ZIPRebuildLimits, OffsetsBeyondThirtyTwoBitsAreRefusedRatherThanWrittenWrong) {
    const std::string first = storedMember("a.txt", std::string(100, 'a'), 100);
    const std::string archive = first + storedMember("b.txt", "b", 1);
    // The limit stands in for 4 GiB: the second member would start past it.
    const auto refused = pelorin::mediarepair::rebuildZIPArchive(bytesOf(archive), first.size() - 1);
    EXPECT_EQ(refused.outcome, ZIPRebuild::Outcome::needsZip64);
    EXPECT_FALSE(refused.content);
    // The same input with a limit of 271: the second member at 135 and the directory after 171
    // bytes of members both start below it.
    const auto fits = pelorin::mediarepair::rebuildZIPArchive(bytesOf(archive), archive.size() + 100);
    EXPECT_EQ(fits.outcome, ZIPRebuild::Outcome::rebuilt);
}

TEST_F(ZIPRebuildTest, OnlyMembersWhoseDataMatchTheirChecksumCountAsSalvaged) {
    const std::string made = archive({}, false);
    const std::string members = made.substr(0, centralDirectoryStart(made));
    // The name follows the 30 fixed header bytes, so stepping back 30 from it gives the start of
    // the member. The first match is the local header, since the directory was already cut off.
    const std::size_t second = members.find("numbers.txt") - 30;
    const std::size_t third = members.find("word.xml") - 30;
    // Overwritten in the middle of its data: the sizes still hold, the bytes do not.
    std::string overwritten = members;
    // Skips the header, the 11 letters of numbers.txt and 40 bytes of compressed data, then
    // replaces 16 bytes by 16 others, so nothing after them moves.
    overwritten.replace(second + 30 + 11 + 40, 16, std::string(16, '\x5A'));

    struct Case {
        std::string name;
        std::string damaged;
        std::string summary;
        std::vector<std::string> named;
    };
    const std::vector<Case> cases{
        {"the last member cut in the middle of its data", members.substr(0, third + 30 + 8 + 10),
         "Rebuilt ZIP/Office archive directory (2 member file(s) salvaged, 1 damaged).",
         {"Damaged member (its CRC-32 does not match): word.xml"}},
        {"a member overwritten inside its data", overwritten,
         "Rebuilt ZIP/Office archive directory (2 member file(s) salvaged, 1 damaged).",
         {"Damaged member (its CRC-32 does not match): numbers.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto report = repair(c.damaged, "cut.zip");
        ASSERT_TRUE(report.succeeded) << report.summaryEN;
        EXPECT_EQ(report.summaryEN, c.summary);
        EXPECT_EQ(report.summaryTR,
                  "ZIP/Office arşivi Central Directory & EOCD yeniden kuruldu (2 dosya kurtarıldı, 1 hasarlı).");
        // The count always comes first and the damaged member's name after it. A damaged member is
        // still listed in the rebuilt archive, which is why 3 are counted and 2 called salvaged.
        std::vector<std::string> expected{"Rebuilt Central Directory & EOCD for 3 member file(s), 2 of them salvaged."};
        expected.insert(expected.end(), c.named.begin(), c.named.end());
        EXPECT_EQ(report.diagnostics, expected);
    }

    // Nothing that checks out: nothing salvaged, and the damaged members are named.
    const auto report = repair(storedMember("gone.txt", "abcdef", 6).substr(0, 30 + 8 + 3), "gone.zip");
    EXPECT_FALSE(report.succeeded);
    EXPECT_EQ(report.summaryEN, "No intact ZIP member entries could be salvaged.");
    EXPECT_FALSE(fs::exists(report.outputPath));
    EXPECT_EQ(report.diagnostics, std::vector<std::string>{"Damaged member (its CRC-32 does not match): gone.txt"});
}

// The members `unzip -t` finds sound in an archive, with the password given.
std::vector<std::string> membersTestingOK(const fs::path& archive, const std::string& password = "") {
    std::vector<std::string> arguments{"-t"};
    if (!password.empty()) arguments.insert(arguments.end(), {"-P", password});
    arguments.push_back(archive.string());
    // The exit code is left unread on purpose of the callers' needs: an archive with one damaged
    // member must still yield the list of its sound ones.
    const auto run = testsupport::runMediaTool(testsupport::unzipTool, arguments);
    std::vector<std::string> sound;
    std::istringstream lines(run.standardOutput);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word, name, verdict;
        // A line such as "testing: one.bin OK" is split at white space into three words, so a name
        // containing spaces would not be recognised. Summary lines fail the comparison and drop
        // out.
        if (words >> word >> name >> verdict && word == "testing:" && verdict == "OK") sound.push_back(name);
    }
    return sound;
}

TEST_F(ZIPRebuildTest, MembersAreWalkedByTheirHeadersAndCountOnlyWhenTheirCRCMatches) {
    const std::vector<std::string> names{"one.bin", "two.bin", "three.bin", "four.bin"};
    std::vector<std::string> arguments{"-q", "-X", "-j", "-0", (dir / "four.zip").string()};
    // A fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(9);
    for (const auto& name : names) {
        std::string data(8192, '\0');
        for (char& byte : data) byte = static_cast<char>(random());
        writeFile(dir / "in" / name, data);
        arguments.push_back((dir / "in" / name).string());
    }
    ASSERT_TRUE(testsupport::runsCleanly(testsupport::zipTool, arguments));
    const std::string made = readFile(dir / "four.zip");
    const std::string members = made.substr(0, centralDirectoryStart(made));
    // Position of a member's first data byte. It holds for the undamaged bytes, so each damaged
    // copy below is made from them afresh and changed only once.
    const auto dataOf = [&](const std::string& name) { return members.find(name) + name.size(); };

    struct Case {
        std::string name;
        std::string damaged;
        std::string broken;
    };
    std::string shortened = members;
    // Of 8192 bytes 6144 are left while the header still says 8192. Trusting that size would skip
    // 2048 bytes into two.bin and lose its header, yet two.bin is expected among the salvaged
    // members.
    shortened.erase(dataOf("one.bin") + 1000, 2048);  // its size now runs over the next member
    std::string zeroed = members;
    zeroed.replace(dataOf("two.bin") + 2000, 4096, std::string(4096, '\0'));  // only the CRC-32 tells
    const std::vector<Case> cases{
        {"2 KiB gone from the first member", shortened, "one.bin"},
        {"4 KiB zeroed in the second member, sizes intact", zeroed, "two.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto report = repair(c.damaged, "four.zip");
        ASSERT_TRUE(report.succeeded) << report.summaryEN;
        EXPECT_EQ(report.summaryEN, "Rebuilt ZIP/Office archive directory (3 member file(s) salvaged, 1 damaged).");
        EXPECT_EQ(report.diagnostics, (std::vector<std::string>{
                                          "Rebuilt Central Directory & EOCD for 4 member file(s), 3 of them salvaged.",
                                          "Damaged member (its CRC-32 does not match): " + c.broken,
                                      }));
        std::vector<std::string> sound;
        for (const auto& name : names) {
            if (name != c.broken) sound.push_back(name);
        }
        // Order counts too: the tester must report the three sound members in the order they were
        // added, and the broken one must not pass.
        EXPECT_EQ(membersTestingOK(report.outputPath), sound);
    }
}

// Members whose checksum cannot be confirmed are copied and counted separately from salvaged ones.
// With encryption that is all three; with bzip2 it is the two that are really compressed; the
// Zip64 descriptors are understood, so there all three count as salvaged.
TEST_F(ZIPRebuildTest, MembersItCannotCheckAreKeptApartAndTheArchiveStillTests) {
    struct Case {
        std::string name;
        std::vector<std::string> options;
        bool streamed;
        std::string password;
        std::string summary;
    };
    const std::vector<Case> cases{
        {"encrypted", {"-e", "-P", "secret"}, false, "secret",
         "Rebuilt ZIP/Office archive directory (0 member file(s) salvaged, 3 copied but not verified)."},
        // The tool stores the shortest file as it is.
        {"compressed with bzip2", {"-Z", "bzip2"}, false, "",
         "Rebuilt ZIP/Office archive directory (1 member file(s) salvaged, 2 copied but not verified)."},
        {"streamed with Zip64 descriptors", {"-fz"}, true, "",
         "Rebuilt ZIP/Office archive directory (3 member file(s) salvaged)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string made = archive(c.options, c.streamed);
        const auto report = repair(made.substr(0, centralDirectoryStart(made)), "kept.zip");
        ASSERT_TRUE(report.succeeded) << report.summaryEN;
        EXPECT_EQ(report.summaryEN, c.summary);
        // Being unverified must not mean being spoiled: given the password where one is needed,
        // the tester finds all three members sound.
        EXPECT_EQ(membersTestingOK(report.outputPath, c.password),
                  (std::vector<std::string>{"hello.txt", "numbers.txt", "word.xml"}));
    }
}

// A stored member that lost bytes inside its data is listed in the rebuilt directory with the
// bytes it kept, compressed and uncompressed alike.
TEST_F(ZIPRebuildTest, AStoredMemberThatLostBytesStatesTheSizeItKept) {
    std::mt19937 random(3);
    std::string noise(120'000, '\0');
    // Only small letters are produced, so the data can contain neither a ZIP signature, which
    // starts with capital PK, nor a file name with its dot.
    for (char& byte : noise) byte = static_cast<char>('a' + random() % 26);
    writeFile(dir / "noise.txt", noise);
    writeFile(dir / "note.txt", "a short note\n");
    const auto made = dir / "stored.zip";
    ASSERT_TRUE(testsupport::runsCleanly(testsupport::zipTool, {"-q", "-X", "-j", "-0", made.string(),
                                                                (dir / "noise.txt").string(),
                                                                (dir / "note.txt").string()}));
    std::string damaged = readFile(made);
    // Removes 4096 bytes starting 50,000 into the data; 9 is the length of noise.txt. The old
    // directory stays in the input here and still states the full size.
    damaged.erase(damaged.find("noise.txt") + 9 + 50'000, 4096);

    const auto report = repair(damaged, "stored.zip");
    ASSERT_TRUE(report.succeeded) << report.summaryEN;
    const std::string rebuilt = readFile(report.outputPath);
    const std::size_t central = rebuilt.find(std::string("PK\x01\x02", 4));
    ASSERT_NE(central, std::string::npos);
    // The first 46 bytes are the fixed part of the directory entry for noise.txt, the first
    // member. Its compressed size is at offset 20 and its uncompressed size at 24; both must be
    // 120,000 - 4096 = 115,904.
    const Bytes header = bytesOf(rebuilt.substr(central, 46));
    EXPECT_EQ(reader::readUInt32LE(header, 20), 120'000u - 4096u);
    EXPECT_EQ(reader::readUInt32LE(header, 24), 120'000u - 4096u);
}

// An archive stored in an archive and damaged, in place or by bytes cut out of it, stays one
// member: its own members do not become the outer archive's.
TEST_F(ZIPRebuildTest, AnArchiveStoredInsideThatWasDamagedStaysOneMember) {
    const std::string inner = archive({}, false);
    writeFile(dir / "inner.zip", inner);
    writeFile(dir / "note.txt", "a short note\n");
    const auto made = dir / "outer.zip";
    ASSERT_TRUE(testsupport::runsCleanly(testsupport::zipTool, {"-q", "-X", "-j", "-0", made.string(),
                                                                (dir / "inner.zip").string(),
                                                                (dir / "note.txt").string()}));
    const std::string outer = readFile(made);
    // The inner archive is stored uncompressed, so its member names can be found in the outer
    // bytes. 100 bytes past the start of the name is 89 bytes into the compressed data of
    // numbers.txt.
    const std::size_t inside = outer.find("numbers.txt") + 100;
    std::string overwritten = outer;
    overwritten.replace(inside, 16, std::string(16, '\x5A'));
    std::string shortened = outer;
    shortened.erase(inside, 700);

    for (const auto& [how, damaged] : {std::pair{"overwritten", overwritten}, std::pair{"bytes cut out", shortened}}) {
        SCOPED_TRACE(how);
        // Only the cut copy is shorter than the original, so its size tells the two cases apart
        // and gives each its own file.
        const auto report = repair(damaged, damaged.size() < outer.size() ? "shortened.zip" : "overwritten.zip");
        ASSERT_TRUE(report.succeeded) << report.summaryEN;
        EXPECT_EQ(report.diagnostics, (std::vector<std::string>{
                                          "Rebuilt Central Directory & EOCD for 2 member file(s), 1 of them salvaged.",
                                          "Damaged member (its CRC-32 does not match): inner.zip"}));
        // The rebuilt directory (where the end record says, past the inner archive's own) keeps
        // what is left of the inner archive as its first member.
        const Bytes rebuilt = bytesOf(readFile(report.outputPath));
        // The directory's start is read from offset 16 of the end record. Searching for the
        // signature instead would find the directory inside the inner archive first.
        const auto central = reader::readUInt32LE(rebuilt, std::ssize(rebuilt) - 22 + 16);
        // The compressed size in the first entry must be the whole inner archive when bytes were
        // overwritten, and 700 less when they were cut out.
        EXPECT_EQ(reader::readUInt32LE(rebuilt, central + 20), inner.size() - (damaged.size() < outer.size() ? 700 : 0));
    }
}

}  // namespace
