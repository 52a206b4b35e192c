/*
 * Covers the value rules of the fault isolation and panic models: score limits, identity, equality
 * and their JSON form. Two helpers build known values; the tests encode them, alter the parsed
 * JSON and decode it again to see what is accepted. The helpers return a fresh value on each call,
 * so no test affects another.
 */
#include <gtest/gtest.h>

#include "DrevonCore/Models/FaultIsolationAndForensicsModels.hpp"
#include "HostPlatform/Iso8601.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace {

using drevon::DriveFaultIsolationReport;
using drevon::FaultDomainKind;
using drevon::FaultPillarVerdict;
using drevon::SmartAttributeSeverity;

// Only domain and score vary, the rest being filler; the score is clamped on creation, so asking
// for 130 yields 100.
FaultPillarVerdict pillar(FaultDomainKind domain, std::int64_t score) {
    return {domain, "Pillar", "Sütun", score, SmartAttributeSeverity::warning, "Summary", "Özet"};
}

DriveFaultIsolationReport isolationReport() {
    return {"disk4",
            "Samsung T7",
            {pillar(FaultDomainKind::mediaSurface, 62), pillar(FaultDomainKind::cableBusPower, 95),
             pillar(FaultDomainKind::thermalEndurance, 90), pillar(FaultDomainKind::filesystemAPFS, 100)},
            FaultDomainKind::mediaSurface,
            "Media fault likely",
            "Ortam arızası olası",
            "Clone the drive first",
            "Önce diski kopyalayın",
            true};
}

TEST(FaultPillarVerdict, CreationClampsTheScoreButReadingDoesNot) {
    EXPECT_EQ(pillar(FaultDomainKind::mediaSurface, -5).score, 0);
    EXPECT_EQ(pillar(FaultDomainKind::mediaSurface, 130).score, 100);
    EXPECT_EQ(pillar(FaultDomainKind::mediaSurface, 55).score, 55);

    // Decoding keeps a stored 130 as it is, so code that handles decoded verdicts cannot rely on
    // the range 0 to 100.
    auto json = host::parseJson(host::encodeJson(pillar(FaultDomainKind::cableBusPower, 80)));
    EXPECT_EQ(json["domain"], "cableBusPower");
    json["score"] = 130;
    EXPECT_EQ(host::decodeJson<FaultPillarVerdict>(json.dump()).score, 130);
}

TEST(FaultPillarVerdict, IdentityIsTheDomainsRawValue) {
    // The id comes from the domain alone, so two pillars of one domain would share it whatever
    // their scores.
    EXPECT_EQ(pillar(FaultDomainKind::thermalEndurance, 50).id(), "thermalEndurance");
    EXPECT_NE(pillar(FaultDomainKind::mediaSurface, 50).id(), pillar(FaultDomainKind::filesystemAPFS, 50).id());
}

TEST(DriveFaultIsolationReport, JsonRoundTripsWithAndWithoutAPrimaryCause) {
    const auto withCause = isolationReport();
    EXPECT_EQ(host::decodeJson<DriveFaultIsolationReport>(host::encodeJson(withCause)), withCause);

    auto healthy = isolationReport();
    healthy.primaryCauseDomain.reset();
    const auto text = host::encodeJson(healthy);
    // An empty cause leaves its key out, yet an explicit null must decode to the same value.
    EXPECT_FALSE(host::parseJson(text).contains("primaryCauseDomain"));
    EXPECT_EQ(host::decodeJson<DriveFaultIsolationReport>(text), healthy);

    auto json = host::parseJson(text);
    json["primaryCauseDomain"] = nullptr;
    EXPECT_EQ(host::decodeJson<DriveFaultIsolationReport>(json.dump()), healthy);
}

TEST(DriveFaultIsolationReport, ReadingFailsOnAWrongCaseDomainOrAMissingKey) {
    auto json = host::parseJson(host::encodeJson(isolationReport()));
    json["primaryCauseDomain"] = "MediaSurface";
    EXPECT_THROW(host::decodeJson<DriveFaultIsolationReport>(json.dump()), host::JsonDecodeError);

    // Parsed afresh for each fault: a leftover from the previous one would throw by itself and
    // hide what is being tested.
    json = host::parseJson(host::encodeJson(isolationReport()));
    // A bad name deep in the list must fail the whole report, not just drop one pillar.
    json["pillars"][2]["domain"] = "thermal";
    EXPECT_THROW(host::decodeJson<DriveFaultIsolationReport>(json.dump()), host::JsonDecodeError);

    json = host::parseJson(host::encodeJson(isolationReport()));
    json.erase("warnAgainstFsckBeforeClone");
    EXPECT_THROW(host::decodeJson<DriveFaultIsolationReport>(json.dump()), host::JsonDecodeError);
}

TEST(StoragePanicEvent, EqualityIncludesTheIdAndJsonRoundTrips) {
    const drevon::StoragePanicEvent event{host::Uuid::random(),
                                          "Kernel-2026-12-13-221004.panic",
                                          "/Library/Logs/DiagnosticReports/Kernel-2026-12-13-221004.panic",
                                          *host::iso8601::parse("2026-12-13T22:10:04Z"),
                                          "NVMe controller",
                                          SmartAttributeSeverity::critical,
                                          "panic(cpu 2): nvme: fatal error"};
    auto other = event;
    // Only the id changes, so two events with the same text and time still count as different.
    other.id = host::Uuid::random();
    EXPECT_NE(event, other);

    const auto text = host::encodeJson(event);
    EXPECT_EQ(host::parseJson(text)["severity"], "critical");
    EXPECT_EQ(host::decodeJson<drevon::StoragePanicEvent>(text), event);
}

}  // namespace
