#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "DrevonCLI/CommandArguments.hpp"
#include "DrevonCLI/CommandOutput.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "Support/AttachedImage.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"
#include "VyraKit/Utilities/VyraByteFormatter.hpp"

namespace {

using drevon::cli::CommandArguments;

CommandArguments args(std::vector<std::string> list) { return CommandArguments(std::move(list)); }

TEST(CommandArguments, FlagsCountAnywhereAndValuedOptionsTakeTheirFirstOccurrence) {
    const auto a = args({"disk4", "--mb", "-5", "--json", "--mb", "7", "--out"});
    EXPECT_TRUE(a.hasFlag("--json"));
    EXPECT_FALSE(a.hasFlag("--strict"));
    EXPECT_FALSE(a.hasFlag("--js"));
    EXPECT_EQ(a.value("--mb"), "-5");  // a value may begin with "-"
    EXPECT_EQ(a.integer("--mb", 64), -5);
    EXPECT_EQ(a.value("--out"), std::nullopt);  // last argument: no value
    EXPECT_EQ(a.value("--top"), std::nullopt);
    EXPECT_EQ(args({"--json", "--json"}).value("--json"), "--json");
}

TEST(CommandArguments, WholeNumbersAreASignAndDigitsWithinRangeElseTheDefault) {
    const std::vector<std::pair<std::string, std::int64_t>> cases{
        {"12", 12},
        {"+7", 7},
        {"-5", -5},
        {"007", 7},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", 99},
        {"abc", 99},
        {"", 99},
        {" 5", 99},
        {"5 ", 99},
        {"+-3", 99},
        {"--3", 99},
        {"+", 99},
        {"-", 99},
        {"1.5", 99},
        {"1e3", 99},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(args({"--mb", text}).integer("--mb", 99), expected) << "'" << text << "'";
    }
    EXPECT_EQ(args({"--mb"}).integer("--mb", 99), 99);
}

TEST(CommandArguments, DecimalsMustBeFiniteNumbersThroughout) {
    const std::vector<std::pair<std::string, double>> cases{
        {"12.5", 12.5}, {"+2", 2},  {"-0.25", -0.25}, {"1e1", 10}, {".5", 0.5},   {"abc", 42}, {"", 42},
        {"5%", 42},     {" 5", 42}, {"inf", 42},      {"nan", 42}, {"1e999", 42}, {"+-1", 42},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(args({"--start", text}).decimal("--start", 42), expected) << "'" << text << "'";
    }
}

TEST(CommandArguments, TargetIsTheFirstArgumentWithoutLeadingDash) {
    EXPECT_EQ(args({"--mode", "full", "disk4"}).target(), "full");  // option values count too
    EXPECT_EQ(args({"--json", "disk2"}).target(), "disk2");
    EXPECT_EQ(args({"--json"}).target(), std::nullopt);
    EXPECT_EQ(args({"--json", "disk2"}).first(), "--json");
    EXPECT_EQ(args({}).first(), std::nullopt);
}

TEST(DiskIdentifierNormalisation, DevicePathsOfOneDiskGiveItsIdentifier) {
    testsupport::ScopedEnv fixture(std::string(host::kHostFixtureVariable),
                                   testsupport::machineFolder("mac-mini-usb-ssd-failing-hdd").string());
    for (const auto& [text, expected] : std::vector<std::pair<std::string, std::string>>{
             {"disk2", "disk2"},
             {"/dev/disk2", "disk2"},
             {"/dev/rdisk2", "disk2"},
             {"/dev/rdisk2s1", "disk2s1"},
             {"x/dev/rdisk2/dev/", "xdisk2"},  // every occurrence goes, not only a leading one
             {"sdb", "sdb"},                   // a simulated machine has no Linux device names
         }) {
        EXPECT_EQ(drevon::cli::normalizedDiskIdentifier(text), expected) << text;
    }
}

// On this machine, with a loop device over an image of the test's own (other programs attach and detach
// theirs meanwhile): its kernel name and /dev paths become the alias the kernel's sequence number gives it.
TEST(DiskIdentifierNormalisation, DeviceNamesOfThisMachineBecomeTheirAliases) {
    testsupport::ScopedEnv onThisMachine(std::string(host::kHostFixtureVariable), std::nullopt);
    testsupport::TempDir dir("drevon-normalise");
    const auto image = dir / "names.img";
    testsupport::writeFile(image, "");
    std::filesystem::resize_file(image, 1 << 20);
    testsupport::AttachedImage attached(image);
    if (!attached.attached()) GTEST_SKIP() << attached.failure();
    const auto& name = attached.kernelName();
    std::ifstream sequenceFile("/sys/block/" + name + "/diskseq");
    std::uint64_t sequence = 0;
    if (!(sequenceFile >> sequence)) GTEST_SKIP() << "this kernel does not number its disks";

    const auto alias = "disk" + std::to_string(sequence);
    for (const auto& text : {name, "/dev/" + name, "/dev/r" + alias, alias}) {
        EXPECT_EQ(drevon::cli::normalizedDiskIdentifier(text), alias) << text;
    }
}

TEST(CommandOutput, ByteCountsAboveTheSignedRangeShowAsItsLargestValue) {
    const auto largest = vyra::VyraByteFormatter::format(std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(drevon::cli::formatBytes(std::numeric_limits<std::uint64_t>::max()), largest);
    EXPECT_EQ(drevon::cli::formatBytes(1'500'000), "1.5 MB");
}

TEST(CommandOutput, PaddingCountsCharactersNotBytes) {
    EXPECT_EQ(drevon::cli::paddedRight("Çekirdek", 10), "Çekirdek  ");
    EXPECT_EQ(drevon::cli::paddedRight("kernel_task", 4), "kernel_task");
    EXPECT_EQ(drevon::cli::paddedRight("", 3), "   ");
}

// Terminal text shows every control character of an outside string as a placeholder; everything else,
// however far from ASCII, stays.
TEST(CommandOutput, ControlCharactersAreShownAsPlaceholders) {
    const std::pair<std::string, std::string> cases[] = {
        {"Samsung SSD 860 EVO", "Samsung SSD 860 EVO"},
        {"é ✅ ─ 日本", "é ✅ ─ 日本"},
        {"\x1b[2J\x1b]0;title\x07", "�[2J�]0;title�"},
        {"a\nFORGED\r\tb", "a�FORGED��b"},
        {std::string("nul\0x", 5), "nul�x"},
        {"del\x7f", "del�"},
        {"c1 \xc2\x9b" "2J \xc2\x85 \xc2\xa0", "c1 �2J � \xc2\xa0"},  // CSI and NEL, not the no-break space
        {"raw \x9b" "2J \xff", "raw �2J �"},  // bytes that are no UTF-8
        // Embeddings, overrides, isolates and the bidirectional marks reorder what is around them, and a line or
        // paragraph separator breaks the line for some readers; their neighbours (a narrow no-break space, an
        // unassigned code point, a zero-width joiner) do not.
        {"\u202Egpj.exe", "�gpj.exe"},
        {"\u202A\u202B\u202C\u202D \u2066\u2067\u2068\u2069", "���� ����"},
        {"\u200E\u200F\u061C \u2028\u2029", "��� ��"},
        {"\u202F\u2065\u200D", "\u202F\u2065\u200D"},
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(drevon::cli::withControlCharactersShown(text), shown) << ::testing::PrintToString(text);
    }
}

}  // namespace
