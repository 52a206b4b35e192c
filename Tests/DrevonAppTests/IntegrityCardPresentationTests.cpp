// The integrity tab's card rules without widgets: what a volume row offers, the speed badges by size, the colours
// of a run's figures and verdicts, and the lines of the cards' progress and results.
#include <gtest/gtest.h>

#include "DrevonApp/Views/CapacityIntegrityCardPresentation.hpp"
#include "DrevonApp/Views/DataConsistencyCardPresentation.hpp"
#include "DrevonApp/Views/FirstAidCardPresentation.hpp"
#include "DrevonApp/Views/IntegrityCardPresentation.hpp"
#include "DrevonApp/Views/SelfTestCardPresentation.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"

namespace drevon::app {
namespace {

using vyra::VyraLanguage;

// Builds a mounted volume at "/media/<name>". The mount point is joined from made.name because the
// name parameter has already been moved from by then. Fields not set here, such as the total size,
// the file system and the boot flag, keep their defaults, so a test that depends on one sets it
// itself.
ferrow::DiskVolumeInfo volume(std::string id, std::string name, bool readOnly = false, std::int64_t freeBytes = 0) {
    ferrow::DiskVolumeInfo made;
    made.id = std::move(id);
    made.name = std::move(name);
    made.mountPoint = "/media/" + made.name;
    made.isMounted = true;
    made.isReadOnly = readOnly;
    made.freeBytes = freeBytes;
    return made;
}

// The same row function serves several cards, and the wording passed in decides the label, whether
// free space is shown and whether read-only is worth a warning. The arguments are the offered
// volumes, the selected one, whether a test is running, and that wording.
TEST(IntegrityVolumeRow, OneVolumeIsNamedTwoOrMoreArePickedAndARunningTestKeepsItsStop) {
    const auto wording = CapacityIntegrityCardPresentation::volumeWording(VyraLanguage::en);
    // Sizes are shown in decimal units: 1'500'000'000 bytes read as 1.50 GB with two decimals, and
    // the 2'000'000 bytes of the next volume as 2.0 MB with one.
    const auto data = volume("sdb1", "Data", false, 1'500'000'000);
    const auto archive = volume("sdc1", "Archive", true, 2'000'000);

    // A single volume leaves nothing to choose, so its name goes into the fixed text instead of a
    // picker.
    const auto one = integrityVolumeRow({data}, data, false, wording);
    EXPECT_TRUE(one.isShown);
    EXPECT_FALSE(one.showsPicker());
    EXPECT_EQ(one.fixedText, "Target Free Space: Data (1.50 GB free)");

    // Archive is both the selected volume and the read-only one, so the picker must start on its
    // id and the warning tag must show.
    const auto two = integrityVolumeRow({data, archive}, archive, false, wording);
    EXPECT_TRUE(two.showsPicker());
    // The extra parentheses keep the commas inside the braces from being taken as separators
    // between the macro's arguments. An entry pairs the volume's id, which the selection is
    // matched by, with its text.
    EXPECT_EQ(two.entries, (std::vector<IntegrityVolumeEntry>{{"sdb1", "Data (1.50 GB)"}, {"sdc1", "Archive (2.0 MB · RO)"}}));
    EXPECT_EQ(two.selectedID, "sdc1");
    EXPECT_TRUE(two.showsReadOnlyTag);

    // Reading tests do not warn about a read-only volume.
    const auto reading = integrityVolumeRow({data, archive}, archive, false,
                                            DataConsistencyCardPresentation::volumeWording(VyraLanguage::en));
    EXPECT_FALSE(reading.showsReadOnlyTag);
    // The reading wording leaves the free space out and keeps the RO mark, so the entry still
    // tells the volumes apart although no tag warns about it.
    EXPECT_EQ(reading.entries[1].text, "Archive (RO)");

    // With no volume and no run the row has nothing to offer and hides. The next case differs only
    // in its running flag, and that alone brings the row back.
    EXPECT_FALSE(integrityVolumeRow({}, std::nullopt, false, wording).isShown);
    // The volumes went away while the test runs: the row stays for its Stop, without a volume to name.
    const auto orphaned = integrityVolumeRow({}, std::nullopt, true, wording);
    EXPECT_TRUE(orphaned.isShown);
    EXPECT_TRUE(orphaned.isRunning);
    EXPECT_TRUE(orphaned.selectedID.empty());
}

// The wording is fixed when it is built for a language, so the row itself takes no language. Two
// cards are checked because their labels and their free space parts are translated separately.
TEST(IntegrityVolumeRow, TextsFollowTheLanguageAndEveryLanguageButTurkishIsEnglish) {
    const auto data = volume("sdb1", "Data", false, 1'500'000'000);
    EXPECT_EQ(integrityVolumeRow({data}, data, false, DataConsistencyCardPresentation::volumeWording(VyraLanguage::tr))
                  .fixedText,
              "Hedef Birim: Data");
    EXPECT_EQ(integrityVolumeRow({data}, data, false, CapacityIntegrityCardPresentation::volumeWording(VyraLanguage::tr))
                  .fixedText,
              "Hedef Boş Alan: Data (1.50 GB boş)");
    // The English text comes first and the Turkish second. German has no text of its own here and
    // gets the English one.
    EXPECT_EQ(recordText("verdict", "hüküm", VyraLanguage::de), "verdict");
    EXPECT_EQ(recordText("verdict", "hüküm", VyraLanguage::tr), "hüküm");
}

// The sizes sit on both sides of each border, so a comparison that is off by one fails here. 255
// is still fast and 256 is medium for both cards. 1023 is medium for both, while 1024 becomes slow
// for the capacity test only, since the consistency check stays at medium.
TEST(IntegrityCardBadges, SizesPickTheirSpeedTier) {
    struct Case {
        std::int64_t sizeMB;
        ScanSpeedTier consistency;
        ScanSpeedTier capacity;
    };
    for (const auto& c : {Case{32, ScanSpeedTier::fast, ScanSpeedTier::fast}, Case{64, ScanSpeedTier::fast, ScanSpeedTier::fast},
                          Case{255, ScanSpeedTier::fast, ScanSpeedTier::fast},
                          Case{256, ScanSpeedTier::medium, ScanSpeedTier::medium},
                          Case{512, ScanSpeedTier::medium, ScanSpeedTier::medium},
                          Case{1023, ScanSpeedTier::medium, ScanSpeedTier::medium},
                          Case{1024, ScanSpeedTier::medium, ScanSpeedTier::slow}}) {
        // The size is added to the message because a failure inside the loop would not otherwise
        // say which case it came from.
        EXPECT_EQ(DataConsistencyCardPresentation::speedTier(c.sizeMB), c.consistency) << c.sizeMB;
        EXPECT_EQ(CapacityIntegrityCardPresentation::speedTier(c.sizeMB), c.capacity) << c.sizeMB;
    }
}

// The figure colour takes a count of problems: zero keeps the accent colour, and from one upwards
// it is red with no step between 1 and 40. The verdict colour takes only whether the run passed.
TEST(IntegrityCardColours, FiguresTurnRedAtTheFirstProblemAndVerdictsFollowTheResult) {
    EXPECT_EQ(integrityFigureColor(0), SmartVisualStyle::accent());
    EXPECT_EQ(integrityFigureColor(1), StudioColors::red());
    EXPECT_EQ(integrityFigureColor(40), StudioColors::red());
    EXPECT_EQ(integrityVerdictColor(true), SmartVisualStyle::accent());
    // The failed verdict has its own red, written out as components. The loop-mount tests compare
    // a stopped check's panel with the same four numbers, so a change of shade has to be made in
    // both places.
    EXPECT_EQ(integrityVerdictColor(false), (vyra::VyraColor{0.96, 0.26, 0.29, 1}));
}

TEST(DataConsistencyCard, ProgressAndResultLines) {
    // 29 * 1'048'576 is 30'408'704 bytes, which the line shows as 30.4 MB: the amounts are given
    // in binary steps but shown in decimal units. Of the three counts that follow, only the 1
    // appears in the figures, as the mismatch count.
    const DataConsistencyProgress progress(0.5, "Reading", "Okunuyor", 29 * 1'048'576ULL, 64 * 1'048'576ULL, 3, 1, 0,
                                           "Photos.sqlite");
    EXPECT_EQ(DataConsistencyCardPresentation::progressFigures(progress, VyraLanguage::en), "30.4 MB · Mismatch: 1");
    EXPECT_EQ(DataConsistencyCardPresentation::progressFigures(progress, VyraLanguage::tr), "30.4 MB · Uyumsuz: 1");
    EXPECT_EQ(DataConsistencyCardPresentation::progressFileLine(progress), "Photos.sqlite");
    // A default progress has no file name yet, and the line is then absent rather than an empty
    // string.
    EXPECT_EQ(DataConsistencyCardPresentation::progressFileLine({}), std::nullopt);

    DataConsistencyResult result;
    // 64 * 1'048'576 is 67'108'864 bytes, shown as 67.1 MB. The speeds below are rounded to whole
    // numbers, 418.6 to 419 and 431.2 to 431. The mismatch count is left at its default, which the
    // line shows as 0.
    result.bytesVerifiedTwice = 64 * 1'048'576ULL;
    result.chunksCompared = 512;
    result.filesVerified = 12;
    result.pass1MBps = 418.6;
    result.pass2MBps = 431.2;
    EXPECT_EQ(DataConsistencyCardPresentation::resultFigures(result, VyraLanguage::en),
              "Pass 1: 419 MB/s · Pass 2: 431 MB/s · 67.1 MB · 512 blocks · Mismatch: 0");
    EXPECT_EQ(DataConsistencyCardPresentation::resultFigures(result, VyraLanguage::tr),
              "1. Geçiş: 419 MB/s · 2. Geçiş: 431 MB/s · 67.1 MB · 512 blok · Uyumsuz: 0");
    EXPECT_EQ(DataConsistencyCardPresentation::resultSymbol(result), "checkmark.seal.fill");
    // A pass a cache served is marked where its speed is shown.
    result.pass1ReadsAtMemorySpeed = 0;
    // All 512 compared blocks of the second pass count as read at memory speed and none of the
    // first, so the mark must follow pass 2 alone. Its speed of 18803 is printed without a
    // thousands separator.
    result.pass2ReadsAtMemorySpeed = 512;
    result.pass2MBps = 18803;
    EXPECT_EQ(DataConsistencyCardPresentation::resultFigures(result, VyraLanguage::en),
              "Pass 1: 419 MB/s · Pass 2: 18803 MB/s (memory speed) · 67.1 MB · 512 blocks · Mismatch: 0");
    EXPECT_EQ(DataConsistencyCardPresentation::resultFigures(result, VyraLanguage::tr),
              "1. Geçiş: 419 MB/s · 2. Geçiş: 18803 MB/s (bellek hızı) · 67.1 MB · 512 blok · Uyumsuz: 0");
    // Nothing compared proves nothing.
    result.chunksCompared = 0;
    // The result still has no mismatch, so the symbol cannot rest on that count alone: with zero
    // blocks compared the seal turns into the failure sign.
    EXPECT_EQ(DataConsistencyCardPresentation::resultSymbol(result), "exclamationmark.octagon.fill");
    // A count past the signed range is shown at its largest.
    result.bytesVerifiedTwice = ~0ULL;
    // ~0ULL is 18'446'744'073'709'551'615, and a plain cast to a signed 64-bit number would turn
    // it into -1. The count is held at 9'223'372'036'854'775'807 instead, which reads as
    // 9223372.04 TB.
    EXPECT_NE(DataConsistencyCardPresentation::resultFigures(result, VyraLanguage::en).find("9223372.04 TB"), std::string::npos);
}

TEST(CapacityIntegrityCard, ProgressAndResultLines) {
    // The line shows only the speed, 384.2 rounded to 384, and the corrupt count of 2. The
    // position, 161 of 256, is not part of it.
    const CapacityVerifyProgress progress(0.6, "Verifying", "Doğrulanıyor", 161, 256, 384.2, 2);
    EXPECT_EQ(CapacityIntegrityCardPresentation::progressFigures(progress, VyraLanguage::en), "384 MB/s · Corrupt: 2");
    EXPECT_EQ(CapacityIntegrityCardPresentation::progressFigures(progress, VyraLanguage::tr), "384 MB/s · Bozuk: 2");

    CapacityVerifyResult result;
    result.testedMegabytes = 256;
    // The good and corrupt blocks add up to the tested size, 237 + 19 = 256, and the line sets the
    // good ones against that total. Unlike the byte counts of the consistency card, this size is
    // shown in MiB.
    result.blocksVerifiedOK = 237;
    result.corruptedBlocks = 19;
    result.writeMBps = 212.4;
    result.verifyReadMBps = 388.9;
    EXPECT_EQ(CapacityIntegrityCardPresentation::resultFigures(result, VyraLanguage::en),
              "Write 212 MB/s · Verify Read 389 MB/s · OK 237/256 MiB · Corrupt 19");
    EXPECT_EQ(CapacityIntegrityCardPresentation::resultFigures(result, VyraLanguage::tr),
              "Yazma 212 MB/s · Doğrulama Okuması 389 MB/s · Sağlam 237/256 MiB · Bozuk 19");
    // The flag has not been set yet, and a default result does not count as passed. Once it is set
    // the symbol changes although the 19 corrupt blocks are still there, so the symbol follows the
    // flag and not the counts.
    EXPECT_EQ(CapacityIntegrityCardPresentation::resultSymbol(result), "exclamationmark.octagon.fill");
    result.passed = true;
    EXPECT_EQ(CapacityIntegrityCardPresentation::resultSymbol(result), "checkmark.shield.fill");
}

// One report is changed step by step, so the order of the checks matters: passed first, then not
// passed without stages, then not passed with a failed stage.
TEST(SelfTestCard, ReportLines) {
    SmartSelfTestReport report;
    report.driveName = "Samsung SSD";
    report.summaryEN = "All good.";
    report.summaryTR = "Her şey yolunda.";
    report.elapsedSeconds = 83.27;
    report.passed = true;
    EXPECT_EQ(SelfTestCardPresentation::headerText(report, VyraLanguage::tr), "Samsung SSD — Her şey yolunda.");
    // The summary follows the rule of the other cards: French, having no text of its own, gets the
    // English one. The drive's name is the same in either language.
    EXPECT_EQ(SelfTestCardPresentation::headerText(report, VyraLanguage::fr), "Samsung SSD — All good.");
    EXPECT_EQ(SelfTestCardPresentation::elapsedText(report.elapsedSeconds), "83.3s");
    EXPECT_EQ(SelfTestCardPresentation::headerSymbol(report), "checkmark.seal.fill");
    // Not passed with no stage failed: nothing could be checked, which is no fault either.
    report.passed = false;
    EXPECT_EQ(SelfTestCardPresentation::headerSymbol(report), "exclamationmark.triangle.fill");
    EXPECT_EQ(SelfTestCardPresentation::reportColor(report), StudioColors::orange());
    // A stage holds its id, its English and Turkish names, whether it passed, its English and
    // Turkish details, and an optional last value. This one failed stage is what moves the report
    // from the orange triangle to the red octagon.
    report.stages = {{"smart-kernel", "S.M.A.R.T.", "S.M.A.R.T.", false, "1 error", "1 hata", std::nullopt}};
    EXPECT_EQ(SelfTestCardPresentation::headerSymbol(report), "exclamationmark.octagon.fill");
    EXPECT_EQ(SelfTestCardPresentation::reportColor(report), StudioColors::alertRed());

    const SmartSelfTestStageResult failed{"surface-probe", "Surface probe", "Yüzey sondajı", false, "2 unreadable",
                                          "2 okunamadı", std::nullopt};
    // A single stage has its own cross and plain red, while the report as a whole uses the octagon
    // and the alert red. The separator dot before the detail is added by the presentation and is
    // not stored in the stage.
    EXPECT_EQ(SelfTestCardPresentation::stageSymbol(failed), "xmark.circle.fill");
    EXPECT_EQ(SelfTestCardPresentation::stageColor(failed), StudioColors::red());
    EXPECT_EQ(SelfTestCardPresentation::stageDetail(failed, VyraLanguage::en), "· 2 unreadable");
    EXPECT_EQ(SelfTestCardPresentation::stageName(failed, VyraLanguage::tr), "Yüzey sondajı");

    // A stage that could not run is marked as such even though it blocks nothing.
    auto skipped = failed;
    // Both flags are set on purpose: the skipped flag must be looked at before the passed one, or
    // the stage would be drawn as a success.
    skipped.passed = true;
    skipped.skipped = true;
    skipped.detailEN = "Skipped file surface probe (no readable files).";
    EXPECT_EQ(SelfTestCardPresentation::stageSymbol(skipped), "exclamationmark.triangle.fill");
    EXPECT_EQ(SelfTestCardPresentation::stageColor(skipped), StudioColors::orange());
    EXPECT_EQ(SelfTestCardPresentation::stageDetail(skipped, VyraLanguage::en),
              "· Skipped file surface probe (no readable files).");
}

TEST(FirstAidCard, VolumeDetailsAndReports) {
    // The helper mounts the volume at /media/Data, which is where that part of the details line
    // comes from. The name itself is not in the line, only the id, file system, mount point and
    // total size.
    auto boot = volume("disk3s5", "Data");
    boot.isBootVolume = true;
    boot.fileSystem = ferrow::DiskFileSystemKind::linuxExt;
    boot.totalBytes = 1'000'000'000;
    EXPECT_EQ(FirstAidCardPresentation::volumeSymbol(boot), "internaldrive.fill");
    EXPECT_EQ(FirstAidCardPresentation::detailsLine(boot), "disk3s5 · Linux · /media/Data · 1.00 GB");
    auto unmounted = boot;
    unmounted.isBootVolume = false;
    // Without a mount point the part drops out together with its separator, so no empty gap is
    // left between the dots.
    unmounted.mountPoint.reset();
    EXPECT_EQ(FirstAidCardPresentation::volumeSymbol(unmounted), "externaldrive.fill");
    EXPECT_EQ(FirstAidCardPresentation::detailsLine(unmounted), "disk3s5 · Linux · 1.00 GB");

    std::vector<VolumeVerifyReport> reports(4);
    // The names v0 to v3 tell the reports apart, so the test can see which end of the list was
    // cut.
    for (std::size_t i = 0; i < reports.size(); ++i) reports[i].volumeName = "v" + std::to_string(i);
    const auto shown = FirstAidCardPresentation::shownReports(reports);
    // At most three reports are shown, taken from the front, so v3 is the one left out. The size
    // is asserted first because front() on an empty list is undefined.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown.front().volumeName, "v0");
    // The two iterators build a list of just the first report. A list below the limit comes back
    // at its own length.
    EXPECT_EQ(FirstAidCardPresentation::shownReports({reports.begin(), reports.begin() + 1}).size(), 1u);

    // A default report has not passed and gives no reason for being unchecked, so it reads as
    // having issues.
    EXPECT_EQ(FirstAidCardPresentation::verdictCapsuleText(reports[0], VyraLanguage::en), "ISSUES FOUND");
    reports[0].passed = true;
    EXPECT_EQ(FirstAidCardPresentation::verdictCapsuleText(reports[0], VyraLanguage::tr), "SAĞLAM");
    EXPECT_EQ(FirstAidCardPresentation::elapsedText(12.44), "(12.4s)");
}

}  // namespace
}  // namespace drevon::app
