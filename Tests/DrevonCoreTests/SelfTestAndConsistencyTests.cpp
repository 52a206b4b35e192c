/*
 * Checks the self-test and data-consistency models: their raw names and titles, what their JSON
 * accepts and refuses, and the exact English and Turkish verdict texts. Two helpers,
 * selfTestReport and consistencyResult, build the values, and the tests then vary single fields.
 * Verdicts are compared as whole strings, so a change of wording in the models has to be made here
 * as well. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "HostPlatform/Iso8601.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "Support/RawValueChecks.hpp"

namespace {

using drevon::DataConsistencyResult;
using drevon::SmartSelfTestKind;
using drevon::SmartSelfTestReport;

TEST(SmartSelfTestKind, CasesTitlesAndFirmwareNames) {
    testsupport::expectRawValuesRoundTrip<SmartSelfTestKind>();
    const auto& cases = drevon::allCases(host::Tag<SmartSelfTestKind>{});
    // An ASSERT, because the next lines index the list and must not run if it is shorter.
    ASSERT_EQ(cases.size(), 2u);
    EXPECT_EQ(cases[0], SmartSelfTestKind::short_);
    EXPECT_EQ(cases[1], SmartSelfTestKind::extended);
    EXPECT_EQ(drevon::id(SmartSelfTestKind::short_), "short");
    EXPECT_EQ(drevon::titleEN(SmartSelfTestKind::extended), "Extended Deep Self-Test");
    EXPECT_EQ(drevon::titleTR(SmartSelfTestKind::extended), "Uzun Derin Self-Test");
    EXPECT_EQ(drevon::titleTR(SmartSelfTestKind::short_), "Kısa Tanı Self-Test");
    EXPECT_EQ(drevon::smartctlTestName(SmartSelfTestKind::short_), "short");
    // The name for smartctl differs from the raw value here: the kind is stored as "extended" but
    // the tool is asked for "long". For the short test both are "short".
    EXPECT_EQ(drevon::smartctlTestName(SmartSelfTestKind::extended), "long");
}

// The id is random, so two calls give reports that are not equal. A test that compares has to keep
// one report and compare against that. The second stage fails, which matches the overall failure
// flag and the "1 of 2" summary.
SmartSelfTestReport selfTestReport() {
    return {host::Uuid::random(),
            "disk2",
            "Crucial MX500",
            SmartSelfTestKind::extended,
            true,
            false,
            "1 of 2 stages failed",
            "2 aşamadan 1'i başarısız",
            {{"smart-kernel", "S.M.A.R.T. & kernel", "S.M.A.R.T. ve çekirdek", true, "No errors", "Hata yok",
              std::nullopt},
             {"surface-probe", "Surface probe", "Yüzey yoklaması", false, "3 slow reads", "3 yavaş okuma",
              std::nullopt}},
            312.5,
            *host::iso8601::parse("2026-12-14T04:27:34Z")};
}

// Edits the encoded JSON one field at a time and decodes it again, so each expectation depends on
// a single change.
TEST(SmartSelfTestReport, JsonRoundTripsAndReadsOnlyTheTwoKinds) {
    const auto report = selfTestReport();
    auto json = host::parseJson(host::encodeJson(report));
    EXPECT_EQ(json["kind"], "extended");
    EXPECT_EQ(host::decodeJson<SmartSelfTestReport>(json.dump()), report);

    json["kind"] = "short";
    EXPECT_EQ(host::decodeJson<SmartSelfTestReport>(json.dump()).kind, SmartSelfTestKind::short_);
    // "long" is smartctl's name for the extended test, not the stored one, so decoding must refuse
    // it and not map it to extended.
    json["kind"] = "long";
    EXPECT_THROW(host::decodeJson<SmartSelfTestReport>(json.dump()), host::JsonDecodeError);

    // Starts again from the untouched report. The JSON above still has the kind "long" and would
    // throw for that reason, hiding whether the missing key is noticed.
    json = host::parseJson(host::encodeJson(report));
    // A required text missing from one nested stage has to fail the whole report, not decode as an
    // empty string.
    json["stages"][1].erase("detailTR");
    EXPECT_THROW(host::decodeJson<SmartSelfTestReport>(json.dump()), host::JsonDecodeError);
}

// Sets the counts that decide the verdict and leaves the list of mismatches and the cache-related
// fields at their defaults. The counts are not checked against each other, so a test can build
// combinations such as mismatches in a cancelled run.
DataConsistencyResult consistencyResult(std::int64_t files, std::int64_t chunks, std::int64_t mismatches,
                                        std::int64_t readErrors, bool cancelled) {
    DataConsistencyResult r;
    r.id = host::Uuid::random();
    r.targetName = "Photos";
    r.targetPath = "/Volumes/Photos";
    r.bytesVerifiedTwice = 1 << 20;
    r.filesVerified = files;
    r.chunksCompared = chunks;
    r.hashMismatchCount = mismatches;
    r.readErrorCount = readErrors;
    r.wasCancelled = cancelled;
    r.verifiedAt = *host::iso8601::parse("2026-12-14T04:27:34Z");
    return r;
}

// The verdict takes the first rule that applies: cancelled, then mismatches, then read errors,
// then consistent. Each case switches off the condition that won before it, so the next rule
// shows.
TEST(DataConsistencyResult, VerdictRulesInOrder) {
    struct Case {
        const char* what;
        DataConsistencyResult result;
        bool passed;
        const char* en;
        const char* tr;
    };
    // The first case has 3 mismatches and 2 read errors as well, yet reads as cancelled. Without
    // the cancellation the 3 mismatches win over the 2 read errors, and with 0 mismatches the read
    // errors show. The last case is special: with 0 chunks the text is still the consistent one,
    // but passed() is false, because comparing nothing proves nothing.
    const Case cases[] = {
        {"cancelled", consistencyResult(10, 400, 3, 2, true), false,
         "Double-read consistency check cancelled by user.",
         "Çift-okuma tutarlılık doğrulaması kullanıcı tarafından iptal edildi."},
        {"mismatches", consistencyResult(10, 400, 3, 2, false), false,
         "CRITICAL SILENT BIT-ROT: 3 block(s) returned DIFFERENT SHA-256 bytes across 2 uncached reads without an OS "
         "error — failing drive, cable, or USB bridge!",
         "KRİTİK SESSİZ VERİ BOZULMASI (BIT-ROT): 3 blok 2 soğuk O_DIRECT okumada FARKLI SHA-256 üretti — bozuk "
         "disk, kablo veya USB köprüsü!"},
        {"read errors", consistencyResult(10, 400, 0, 2, false), false,
         "READ INSTABILITY: 2 hardware read error(s) encountered during double-read verification.",
         "OKUMA KARARSIZLIĞI: Çift okuma sırasında 2 donanım okuma hatası oluştu."},
        {"consistent", consistencyResult(10, 400, 0, 0, false), true,
         "BIT-EXACT CONSISTENT: 400 block(s) across 10 file(s) matched identical SHA-256 hashes on 2 cold O_DIRECT "
         "passes.",
         "BİT-BİT TUTARLI: 10 dosyadaki 400 blok 2 ayrı soğuk O_DIRECT okumada birebir aynı SHA-256 değerini verdi."},
        {"nothing compared", consistencyResult(0, 0, 0, 0, false), false,
         "BIT-EXACT CONSISTENT: 0 block(s) across 0 file(s) matched identical SHA-256 hashes on 2 cold O_DIRECT "
         "passes.",
         "BİT-BİT TUTARLI: 0 dosyadaki 0 blok 2 ayrı soğuk O_DIRECT okumada birebir aynı SHA-256 değerini verdi."},
    };
    for (const auto& c : cases) {
        // The case name is added to the failure message, since the loop gives each case the same
        // source line.
        EXPECT_EQ(c.result.passed(), c.passed) << c.what;
        EXPECT_EQ(c.result.verdictEN(), c.en) << c.what;
        EXPECT_EQ(c.result.verdictTR(), c.tr) << c.what;
    }
}

// A pass with reads a cache served (memory speed) is not called cold, in either language and in no rule: which pass
// it was is named, and the comparison is said to prove less. Counts of 0 are two cold passes still.
TEST(DataConsistencyResult, PassesACacheServedAreNotCalledCold) {
    // Starts from a run without read errors or cancellation, so the cache counts and the optional
    // mismatches are what change the text. The page cache counts as bypassed throughout: reads at
    // memory speed must still be reported then, as another cache may have served them.
    const auto served = [](std::int64_t pass1, std::int64_t pass2, std::int64_t mismatches = 0) {
        auto r = consistencyResult(10, 400, mismatches, 0, false);
        r.pageCacheBypassed = true;
        r.pass1ReadsAtMemorySpeed = pass1;
        r.pass2ReadsAtMemorySpeed = pass2;
        return r;
    };
    struct Case {
        DataConsistencyResult result;
        const char* en;
        const char* tr;
    };
    // With 0 and 0 the cold wording stays. One nonzero count names that pass, as in "3 read(s) of
    // pass 1", and 400 with 17 names both. In the last case the 2 mismatches win over the cache
    // note, but the text drops "uncached" in English and the cold O_DIRECT claim in Turkish, since
    // 5 reads were not cold.
    const Case cases[] = {
        {served(0, 0),
         "BIT-EXACT CONSISTENT: 400 block(s) across 10 file(s) matched identical SHA-256 hashes on 2 cold O_DIRECT "
         "passes.",
         "BİT-BİT TUTARLI: 10 dosyadaki 400 blok 2 ayrı soğuk O_DIRECT okumada birebir aynı SHA-256 değerini verdi."},
        {served(0, 400),
         "BIT-EXACT CONSISTENT: 400 block(s) across 10 file(s) matched identical SHA-256 hashes on 2 reads, but 400 "
         "read(s) of pass 2 came at memory speed: a cache on the way served them, not the medium, so the comparison "
         "proves less than two cold passes would.",
         "BİT-BİT TUTARLI: 10 dosyadaki 400 blok 2 okumada birebir aynı SHA-256 değerini verdi; ancak 2. geçişin 400 "
         "okuması bellek hızında geldi: bunları ortam değil yoldaki bir önbellek karşıladı, bu yüzden karşılaştırma "
         "iki soğuk geçişin kanıtlayacağından azını kanıtlar."},
        {served(3, 0),
         "BIT-EXACT CONSISTENT: 400 block(s) across 10 file(s) matched identical SHA-256 hashes on 2 reads, but 3 "
         "read(s) of pass 1 came at memory speed: a cache on the way served them, not the medium, so the comparison "
         "proves less than two cold passes would.",
         "BİT-BİT TUTARLI: 10 dosyadaki 400 blok 2 okumada birebir aynı SHA-256 değerini verdi; ancak 1. geçişin 3 "
         "okuması bellek hızında geldi: bunları ortam değil yoldaki bir önbellek karşıladı, bu yüzden karşılaştırma "
         "iki soğuk geçişin kanıtlayacağından azını kanıtlar."},
        {served(400, 17),
         "BIT-EXACT CONSISTENT: 400 block(s) across 10 file(s) matched identical SHA-256 hashes on 2 reads, but 400 "
         "read(s) of pass 1 and 17 of pass 2 came at memory speed: a cache on the way served them, not the medium, "
         "so the comparison proves less than two cold passes would.",
         "BİT-BİT TUTARLI: 10 dosyadaki 400 blok 2 okumada birebir aynı SHA-256 değerini verdi; ancak 1. geçişin 400 "
         "ve 2. geçişin 17 okuması bellek hızında geldi: bunları ortam değil yoldaki bir önbellek karşıladı, bu "
         "yüzden karşılaştırma iki soğuk geçişin kanıtlayacağından azını kanıtlar."},
        {served(0, 5, 2),
         "CRITICAL SILENT BIT-ROT: 2 block(s) returned DIFFERENT SHA-256 bytes across 2 reads without an OS error — "
         "failing drive, cable, or USB bridge!",
         "KRİTİK SESSİZ VERİ BOZULMASI (BIT-ROT): 2 blok 2 okumada FARKLI SHA-256 üretti — bozuk disk, kablo veya USB "
         "köprüsü!"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result.verdictEN(), c.en);
        EXPECT_EQ(c.result.verdictTR(), c.tr);
        // Encoding and decoding has to keep the per-pass counts, or a stored result would go back
        // to claiming two cold passes.
        EXPECT_EQ(host::decodeJson<DataConsistencyResult>(host::encodeJson(c.result)), c.result);
    }
}

// The count and the list are separate: 120 mismatches are counted but 50 are listed, and the
// verdict must say 120. Taking the size of the list would understate the damage.
TEST(DataConsistencyResult, VerdictCountsAllMismatchesNotJustTheListedOnes) {
    auto r = consistencyResult(3, 9000, 120, 0, false);
    for (int i = 0; i < 50; ++i) {
        // Offsets step by 1 MiB, from 0 to 49 MiB, which makes the entries differ in position as
        // well as in id. The cast comes before the shift, so the shift is done in 64 bits.
        r.mismatches.push_back({host::Uuid::random(), "/Volumes/Photos/a.raw", static_cast<std::uint64_t>(i) << 20,
                                "0a1b2c3d4e5f", "ffeeddccbbaa"});
    }
    EXPECT_TRUE(r.verdictEN().starts_with("CRITICAL SILENT BIT-ROT: 120 block(s)"));

    const auto json = host::encodeJson(r);
    // passed is worked out from the counts and not stored, so a file cannot hold a verdict that
    // disagrees with its own numbers.
    EXPECT_FALSE(host::parseJson(json).contains("passed"));
    EXPECT_EQ(host::decodeJson<DataConsistencyResult>(json), r);
}

// A fraction of 2 becomes 1 and one of -1 becomes 0, so a progress bar stays in range. Negative
// counts are kept as given: -1 files and -3 read errors come back unchanged.
TEST(DataConsistencyProgress, CreationClampsOnlyTheFraction) {
    const drevon::DataConsistencyProgress high(2, "Pass 2", "Geçiş 2", 10, 5, -1, -2, -3, "a.raw");
    EXPECT_EQ(high.fraction, 1);
    EXPECT_EQ(high.filesChecked, -1);
    EXPECT_EQ(high.readErrorCount, -3);
    EXPECT_EQ(drevon::DataConsistencyProgress(-1, "", "", 0, 0, 0, 0, 0, "").fraction, 0);
}

}  // namespace
