/*
 * Checks the JSON bundle of the report: which members it has, their order and layout in the text,
 * and that it decodes to equal values. Most tests go through bundleText(), which stamps a constant
 * generation time so that results can be compared exactly; the last two call the builder without a
 * time. Structure is checked on the parsed JSON, order and spacing on the raw text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "DrevonCore/Services/DiskHealthReportBuilder.hpp"
#include "DrevonCoreTests/Samples/DriveReportSamples.hpp"
#include "DrevonCoreTests/Samples/ReportSectionSamples.hpp"
#include "HostPlatform/Iso8601.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace {

using namespace drevon;
namespace report = drevon::DiskHealthReportBuilder;

const auto generatedAt = *host::iso8601::parse("2026-12-14T04:27:34Z");

std::string bundleText(const std::vector<DriveDiagnosticReport>& drives,
                       const std::optional<SurfaceScanSummary>& surface = std::nullopt,
                       const std::optional<VolumeVerifyReport>& verify = std::nullopt,
                       const std::optional<ThermalStressResult>& stress = std::nullopt) {
    const auto bytes = report::buildJSONData(drives, surface, verify, stress, generatedAt);
    return {bytes.begin(), bytes.end()};
}

// Keys come in the iteration order of the parsed object, which says nothing certain about the
// order in the text. That is why the order of members is also checked by searching the text
// itself.
std::vector<std::string> keysOf(const host::Json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

TEST(DiskHealthReportBundle, EmptyBundleHoldsOnlyTheDrivesAndTheGenerationTime) {
    const auto json = host::parseJson(bundleText({}));
    EXPECT_EQ(keysOf(json), (std::vector<std::string>{"drives", "generatedAt"}));
    EXPECT_TRUE(json["drives"].is_array() && json["drives"].empty());
    EXPECT_EQ(json["generatedAt"], "2026-12-14T04:27:34Z");
}

TEST(DiskHealthReportBundle, OptionalResultsAppearOnlyWhenGivenInSortedOrder) {
    EXPECT_EQ(keysOf(host::parseJson(bundleText({}, samples::surfaceScan()))),
              (std::vector<std::string>{"drives", "generatedAt", "surfaceScan"}));

    const std::string text =
        bundleText({samples::fullReport()}, samples::surfaceScan(), samples::volumeVerify(), samples::thermalStress());
    const std::vector<std::string> order{"\"drives\"", "\"generatedAt\"", "\"surfaceScan\"", "\"thermalStress\"",
                                         "\"volumeVerify\""};
    std::size_t previous = 0;
    for (const auto& key : order) {
        // The pattern needs a line break and exactly two spaces before the key, so a member of the
        // same name nested deeper, with more indentation, does not match. Even the first key lies
        // past position 0, because the opening brace comes before it.
        const auto at = text.find("\n  " + key + " : ");
        ASSERT_NE(at, std::string::npos) << key << " is not a top-level member on its own line";
        EXPECT_GT(at, previous) << key;
        previous = at;
    }
    EXPECT_NE(text.find("\"timestamp\" : \"2026-12-14T05:30:00Z\""), std::string::npos);
    EXPECT_NE(text.find("\"id\" : \"6F1C2B4D-8E3A-4C5B-9D7E-0A1B2C3D4E5F\""), std::string::npos);
}

TEST(DiskHealthReportBundle, AbsentDriveFieldsAreLeftOutNeverNull) {
    const auto json = host::parseJson(bundleText({samples::bareReport(), samples::fullReport()}));
    const auto& bare = json["drives"][0];
    // contains() is also true for a member whose value is null, so this fails for a written null
    // as well as for a real value. The full drive at index 1 shows that the same keys do appear
    // when there is data.
    for (const std::string key : {"temperatureCelsius", "healthScore", "nvmeTelemetry", "kernelTelemetry"}) {
        EXPECT_FALSE(bare.contains(key)) << key;
        EXPECT_TRUE(json["drives"][1].contains(key)) << key;
    }
    EXPECT_EQ(json["drives"][1]["physicalDisk"]["id"], "disk0");
    EXPECT_EQ(json["drives"][1]["smartSource"], "IOKit NVMe Log 0x02");
}

TEST(DiskHealthReportBundle, ReadsBackToWhatWasGiven) {
    const report::BundleExport expected{generatedAt,
                                        {samples::fullReport(), samples::bareReport()},
                                        samples::surfaceScan(),
                                        samples::volumeVerify(),
                                        samples::thermalStress()};
    const std::string text =
        bundleText(expected.drives, expected.surfaceScan, expected.volumeVerify, expected.thermalStress);
    EXPECT_EQ(host::decodeJson<report::BundleExport>(text), expected);
    // This text has no generatedAt, and decoding throws instead of filling in a default time.
    EXPECT_THROW(host::decodeJson<report::BundleExport>(R"({"drives": []})"), host::JsonDecodeError);
}

TEST(DiskHealthReportBundle, NumbersThatAreNotFiniteAreRefusedNotWrittenAsNull) {
    auto drive = samples::fullReport();
    // JSON has no notation for infinity or NaN. One such value is tried inside a drive and one in
    // the stress result, as each takes its own path into the bundle.
    drive.totalBytesWritten = std::numeric_limits<double>::infinity();
    EXPECT_THROW(report::buildJSONData({drive}, std::nullopt, std::nullopt, std::nullopt), host::JsonEncodeError);

    auto stress = samples::thermalStress();
    stress.randomReadAccessTimeMs = std::nan("");
    EXPECT_THROW(report::buildJSONData({}, std::nullopt, std::nullopt, stress), host::JsonEncodeError);
}

TEST(DiskHealthReportBundle, GenerationTimeIsTheMomentOfTheCall) {
    // The stamp is written in whole seconds, so the lower bound is cut to seconds too. A call at
    // 05.7 s is stamped 05, which would lie before an uncut start time.
    const auto before = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    const auto bytes = report::buildJSONData({}, std::nullopt, std::nullopt, std::nullopt);
    const auto after = std::chrono::system_clock::now();
    const auto stamped = host::iso8601::parse(
        host::parseJson(std::string(bytes.begin(), bytes.end()))["generatedAt"].get<std::string>());
    ASSERT_TRUE(stamped);
    EXPECT_GE(*stamped, before);
    EXPECT_LE(*stamped, after);
}

}  // namespace
