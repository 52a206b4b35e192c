/*
 * Checks which disks may be overwritten, how images are recognised and hashed, and which commands
 * a flash would run. validateFlashTarget collects blocking reasons, and buildFlashShellCommand and
 * flashImage report them as an UnsafeFlashTarget error. The helpers usbStick and image supply a
 * target and an image that pass, which the tests then spoil. Tests that compare a full command
 * line first point DREVON_HOST_FIXTURE at a recorded machine, since the disk's node is looked up
 * there. No device is written: flashImage is called only with its dry-run flag set.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FerrowCore/Engine/ImageFlashEngine.hpp"
#include "FerrowCore/Models/DiskOperationError.hpp"
#include "HostPlatform/ToolPaths.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"
#include "VyraKit/System/VyraProcessError.hpp"

namespace {

using ferrow::ChecksumMatchStatus;
using ferrow::DiskBusProtocol;
using ferrow::DiskImageFormatKind;
using ferrow::DiskOperationError;
using ferrow::FlashImageInfo;
using ferrow::ImageFlashEngine;
using ferrow::PhysicalDiskInfo;

// SHA-256 of no bytes and of the three bytes "abc", in the lower-case hex that computeSHA256
// returns.
constexpr auto emptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
constexpr auto abcDigest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// A target that passes validation as it stands. The internal, boot-volume and virtual-container
// flags are left at their defaults, so this helper depends on those being false.
PhysicalDiskInfo usbStick(std::string id = "disk4") {
    PhysicalDiskInfo disk;
    disk.id = std::move(id);
    disk.sizeBytes = 16'000'000'000;
    disk.isRemovable = true;
    disk.isEjectable = true;
    disk.busProtocol = DiskBusProtocol::usb;
    return disk;
}

// `sha` is the digest computed from the file and `expected` the one to compare it with; they share
// a type, so swapped arguments still compile. Nothing is read from the path, which need not exist.
FlashImageInfo image(std::int64_t size, std::optional<std::string> sha = std::nullopt,
                     std::optional<std::string> expected = std::nullopt) {
    return FlashImageInfo("/img/a.iso", "a.iso", size, DiskImageFormatKind::iso9660, sha, expected);
}

TEST(ImageFlashEngine, IdentifierRuleGuardsDiskZeroAndStrangeNames) {
    // Surrounding blanks, the /dev/ prefix and the r of a raw node are dropped before the check,
    // so " /dev/rdisk4 " is judged as disk4.
    for (const char* id : {" /dev/rdisk4 ", "/dev/disk4", "disk4"}) {
        EXPECT_TRUE(ImageFlashEngine::validateFlashTarget(usbStick(id), std::nullopt).isSafeToFlash) << id;
    }
    // An identifier that cannot be recognised is refused with the same reason as disk0, so sda and
    // the empty string are blocked too. Text such as "disk4;rm" must stop here because the
    // identifier later becomes part of a shell command line.
    for (const char* id : {"disk0", "/dev/rdisk0", "disk4;rm", "disk 4", "sda", ""}) {
        const auto verdict = ImageFlashEngine::validateFlashTarget(usbStick(id), std::nullopt);
        // ASSERT rather than EXPECT, because the next line reads element 0.
        ASSERT_EQ(verdict.blockingReasonsEN.size(), 1u) << id;
        EXPECT_EQ(verdict.blockingReasonsEN[0], "Primary internal controller (disk0) is permanently blocked.");
    }
}

TEST(ImageFlashEngine, RemovableMediaIsRecognisedByFlagsOrBus) {
    auto stick = usbStick();
    // Flags and bus are alternatives: with both flags off, USB alone still marks the disk as
    // removable. Changing the bus to SATA takes away the last sign.
    stick.isRemovable = stick.isEjectable = false;
    EXPECT_TRUE(ImageFlashEngine::validateFlashTarget(stick, std::nullopt).isSafeToFlash);
    stick.busProtocol = DiskBusProtocol::sata;
    EXPECT_FALSE(ImageFlashEngine::validateFlashTarget(stick, std::nullopt).isSafeToFlash);

    // Models a built-in card reader: the SD bus and both removable flags satisfy the media rule,
    // but isInternal blocks on its own.
    auto internalReader = usbStick();
    internalReader.busProtocol = DiskBusProtocol::sdCard;
    internalReader.isInternal = true;
    EXPECT_EQ(ImageFlashEngine::validateFlashTarget(internalReader, std::nullopt).blockingReasonsEN,
              std::vector<std::string>{"Internal disks are hard-blocked from raw flashing."});
}

TEST(ImageFlashEngine, EveryApplicableReasonInOrderInBothLanguages) {
    // Breaks seven rules at once to fix the order of the reasons: first the disk's identity and
    // role, then its media type, then the image's size and digest. Validation must therefore go on
    // collecting after the first hit.
    PhysicalDiskInfo worst;
    worst.id = "disk0";
    worst.sizeBytes = 1'000;
    worst.isInternal = worst.containsBootVolume = worst.isVirtualAPFSContainer = true;
    worst.busProtocol = DiskBusProtocol::appleFabric;
    // 2'000 bytes against 1'000 gives the "2.0 KB" and "1.0 KB" of the message, so units are steps
    // of 1000. An expected digest as short as "00" is still compared and counts as a mismatch.
    const auto verdict = ImageFlashEngine::validateFlashTarget(worst, image(2'000, std::string(abcDigest), "00"));
    EXPECT_FALSE(verdict.isSafeToFlash);
    EXPECT_EQ(verdict.blockingReasonsEN,
              (std::vector<std::string>{"Primary internal controller (disk0) is permanently blocked.",
                                        "Internal disks are hard-blocked from raw flashing.",
                                        "Disk hosts the active macOS boot volume.",
                                        "Virtual APFS containers and disk images cannot be flashed.",
                                        "Target is not detected as removable external media (USB / SD).",
                                        "Image (2.0 KB) exceeds target capacity (1.0 KB).",
                                        "SHA-256 checksum mismatch — do not flash a corrupted image."}));
    ASSERT_EQ(verdict.blockingReasonsTR.size(), 7u);
    EXPECT_EQ(verdict.blockingReasonsTR[5], "Kalıp boyutu (2.0 KB) hedef disk kapasitesini (1.0 KB) aşıyor.");
    EXPECT_EQ(verdict.localizedReasons(vyra::VyraLanguage::tr), verdict.blockingReasonsTR);
    // A language other than Turkish, here German, gets the English list.
    EXPECT_EQ(verdict.localizedReasons(vyra::VyraLanguage::de), verdict.blockingReasonsEN);
}

TEST(ImageFlashEngine, ImageSizeAgainstCapacity) {
    struct Case {
        std::int64_t imageSize;
        std::int64_t diskSize;
        std::vector<std::string> reasons;
    };
    // An exact fit passes, and a disk size of 0 is not held against the image. The last case is
    // too large by one byte: the comparison uses exact sizes even though both round to 1.0 KB in
    // the message.
    const Case cases[] = {
        {0, 1'000, {"Source image is empty (0 bytes)."}},
        {1'000, 1'000, {}},
        {5'000, 0, {}},
        {1'001, 1'000, {"Image (1.0 KB) exceeds target capacity (1.0 KB)."}},
    };
    for (const auto& c : cases) {
        auto disk = usbStick();
        disk.sizeBytes = c.diskSize;
        EXPECT_EQ(ImageFlashEngine::validateFlashTarget(disk, image(c.imageSize)).blockingReasonsEN, c.reasons)
            << c.imageSize << " " << c.diskSize;
    }
}

TEST(FlashImageInfo, ChecksumStatusNormalisesBothDigests) {
    // Upper case, a leading blank and a trailing newline stand for a digest pasted from elsewhere;
    // all three must be normalised away before comparing.
    const std::string upper = " BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD\n";
    EXPECT_EQ(image(1, abcDigest, upper).checksumStatus(), ChecksumMatchStatus::matched);
    EXPECT_EQ(image(1, abcDigest, emptyDigest).checksumStatus(), ChecksumMatchStatus::mismatch);
    // A blank expected digest counts as none given, so it cannot cause a mismatch.
    EXPECT_EQ(image(1, abcDigest, "  ").checksumStatus(), ChecksumMatchStatus::computedOnly);
    EXPECT_EQ(image(1, std::nullopt, abcDigest).checksumStatus(), ChecksumMatchStatus::notComputed);
    // An expected digest with no computed one does not block here, so the caller has to hash the
    // file before relying on this verdict, as flashImage does.
    EXPECT_TRUE(ImageFlashEngine::validateFlashTarget(usbStick(), image(1, std::nullopt, abcDigest)).isSafeToFlash);
}

TEST(ImageFlashEngine, InspectDetectsFormatsFromHeaderAndExtension) {
    testsupport::TempDir dir;
    const ImageFlashEngine engine;
    struct Case {
        const char* name;
        std::string content;
        DiskImageFormatKind expected;
    };
    // A recognised header beats the extension: packed.iso counts as an archive because of its
    // first four bytes. tiny.img has only three of them, so its extension decides. Extensions
    // ignore case, and noext is recognised by content alone. The explicit lengths keep the zero
    // byte that would otherwise end the literal.
    const Case cases[] = {
        {"UBUNTU.ISO", "plain data", DiskImageFormatKind::iso9660},
        {"packed.iso", std::string("\x1F\x8B\x08\x00", 4), DiskImageFormatKind::compressedArchive},
        {"tiny.img", std::string("\x1F\x8B\x08", 3), DiskImageFormatKind::rawImage},
        {"x.dmg", "abcd", DiskImageFormatKind::appleDMG},
        {"x.zst", "abcd", DiskImageFormatKind::compressedArchive},
        {"noext", std::string("\xFD\x37\x7A\x58", 4), DiskImageFormatKind::compressedArchive},
        {"notes.txt", "abcd", DiskImageFormatKind::unknown},
    };
    for (const auto& c : cases) {
        testsupport::writeFile(dir / c.name, c.content);
        const auto info = engine.inspectImage(dir / c.name, "ab");
        EXPECT_EQ(info.format, c.expected) << c.name;
        EXPECT_EQ(info.fileName, c.name);
        EXPECT_EQ(info.sizeBytes, static_cast<std::int64_t>(c.content.size()));
        // The expected digest is carried along without a check of its form, and inspection leaves
        // sha256Hex unset because it does not hash.
        EXPECT_EQ(info.expectedSHA256, "ab");
        EXPECT_FALSE(info.sha256Hex);
    }
    EXPECT_THROW(engine.inspectImage(dir / "missing.iso", std::nullopt), std::filesystem::filesystem_error);
}

TEST(ImageFlashEngine, DigestReportsProgressAndStopsWhenCancelled) {
    testsupport::TempDir dir;
    const ImageFlashEngine engine;
    testsupport::writeFile(dir / "abc.img", "abc");
    testsupport::writeFile(dir / "empty.img", "");
    std::vector<double> progress;
    EXPECT_EQ(engine.computeSHA256(dir / "abc.img", nullptr, [&](double f) { progress.push_back(f); }), abcDigest);
    // Three bytes are read in one go, so the only report is the final 1.0.
    EXPECT_EQ(progress, std::vector<double>{1.0});
    progress.clear();
    EXPECT_EQ(engine.computeSHA256(dir / "empty.img", nullptr, [&](double f) { progress.push_back(f); }),
              emptyDigest);
    // An empty file yields a digest but no progress report, so a caller must not wait for 1.0 to
    // know that hashing has ended.
    EXPECT_TRUE(progress.empty());

    vyra::VyraProcessCancellation token;
    // Cancelled before the call, so even a three-byte file must end in an exception instead of a
    // digest.
    token.cancel();
    EXPECT_THROW(engine.computeSHA256(dir / "abc.img", &token), vyra::VyraProcessError);
}

// The line is what would run on this machine: the disk utility found here and the node the disk's alias names.
TEST(ImageFlashEngine, CommandLineQuotesThePathAndRefusesUnsafeDisks) {
    const auto machine = testsupport::machineFolder("macbook-air-disk-image");
    const testsupport::ScopedEnv simulated("DREVON_HOST_FIXTURE", machine.string());
    // A single quote cannot be escaped inside single quotes, so the text is closed, an escaped
    // quote is added and the text reopens: it's becomes 'it', \' and 's'.
    EXPECT_EQ(ImageFlashEngine::shellQuote("it's"), R"('it'\''s')");
    // Looked up after the environment variable is set, so the expected text and the code under
    // test resolve the tool under the same conditions.
    const auto utility = host::toolPath("/usr/sbin/diskutil").string();
    // Only dd gets the resolved node, images/disk4.img; unmounting and ejecting keep the name
    // /dev/disk4. Inside single quotes the double quotes and the backslash are literal, so only
    // the apostrophe in Tom's is rewritten.
    EXPECT_EQ(ImageFlashEngine::buildFlashShellCommand("/img/Tom's \"new\" \\ disk.iso", usbStick("/dev/disk4")),
              utility + " unmountDisk /dev/disk4 && /usr/bin/pkexec /bin/dd " +
                  "'if=/img/Tom'\\''s \"new\" \\ disk.iso' of=" +
                  (machine / "images/disk4.img").string() + " bs=4M status=none && /bin/sync && " + utility +
                  " eject /dev/disk4");
    // disk9 is a well-formed name, but the simulated machine has no such disk, so there is no node
    // to write to.
    EXPECT_THROW(ImageFlashEngine::buildFlashShellCommand("/img/a.iso", usbStick("disk9")), DiskOperationError);
    auto internal = usbStick();
    internal.isInternal = true;
    // Caught by hand because EXPECT_THROW would not give access to the reasons.
    try {
        ImageFlashEngine::buildFlashShellCommand("/img/a.iso", internal);
        FAIL() << "an internal disk was accepted";
    } catch (const DiskOperationError& error) {
        ASSERT_NE(error.as<DiskOperationError::UnsafeFlashTarget>(), nullptr);
        EXPECT_EQ(error.as<DiskOperationError::UnsafeFlashTarget>()->reasons,
                  std::vector<std::string>{"Internal disks are hard-blocked from raw flashing."});
    }
}

TEST(ImageFlashEngine, StepsAreArgumentVectorsWithoutAShell) {
    // Blanks and the semicolon stay within one argument, so the path needs no quoting. The disk
    // name goes to the disk utility and the node goes to dd.
    const auto steps = ImageFlashEngine::flashSteps("/img/a b;rm -rf ~.iso", "disk4", "/dev/sdz");
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].back(), "/dev/disk4");
    EXPECT_EQ(steps[1], (std::vector<std::string>{"/usr/bin/pkexec", "/bin/dd", "if=/img/a b;rm -rf ~.iso",
                                                  "of=/dev/sdz", "bs=4M", "status=none"}));
    EXPECT_EQ(steps[2], std::vector<std::string>{"/bin/sync"});
    // The first element, the utility's path, is left out because it depends on the machine.
    EXPECT_EQ((std::vector<std::string>{steps[3][1], steps[3][2]}), (std::vector<std::string>{"eject", "/dev/disk4"}));
}

// The dry run shows what would run on this machine: the stand-in disk utility, and the device node the
// disk's alias names now (on a simulated machine, the disk's recorded image).
TEST(ImageFlashEngine, DryRunChecksTheExpectedDigestBeforeAnything) {
    const auto machine = testsupport::machineFolder("macbook-air-disk-image");
    const testsupport::ScopedEnv simulated("DREVON_HOST_FIXTURE", machine.string());
    testsupport::TempDir dir;
    const ImageFlashEngine engine;
    testsupport::writeFile(dir / "my image.iso", "abc");
    // The leading blank shows that the expected digest is normalised here too. sha256Hex is still
    // unset, so flashImage has to hash the file itself.
    auto info = engine.inspectImage(dir / "my image.iso", std::string(" ") + abcDigest);
    const auto utility = host::toolPath("/usr/sbin/diskutil").string();
    EXPECT_EQ(engine.flashImage(info, usbStick(), true),
              "[DRY-RUN OK] " + utility + " unmountDisk /dev/disk4 && /usr/bin/pkexec /bin/dd 'if=" +
                  (dir / "my image.iso").string() + "' of=" + (machine / "images/disk4.img").string() +
                  " bs=4M status=none && /bin/sync && " + utility + " eject /dev/disk4");
    EXPECT_THROW(engine.flashImage(info, usbStick("disk9"), true), DiskOperationError);  // no such disk here

    // Both recorded digests now agree with each other but not with the file, which holds "abc".
    // Comparing the stored values would report a match; hashing the file again finds the mismatch.
    info.expectedSHA256 = emptyDigest;
    info.sha256Hex = emptyDigest;  // a stale digest does not stand in for the file's own
    try {
        engine.flashImage(info, usbStick(), true);
        FAIL() << "a mismatching image was accepted";
    } catch (const DiskOperationError& error) {
        ASSERT_NE(error.as<DiskOperationError::UnsafeFlashTarget>(), nullptr);
        EXPECT_EQ(error.as<DiskOperationError::UnsafeFlashTarget>()->reasons,
                  std::vector<std::string>{"SHA-256 checksum mismatch — do not flash a corrupted image."});
    }
    // Without an expected digest the disk is the only ground for refusal, which shows that a dry
    // run does not skip the target check.
    EXPECT_THROW(engine.flashImage(engine.inspectImage(dir / "my image.iso", std::nullopt), usbStick("disk0"), true),
                 DiskOperationError);
}

}  // namespace
