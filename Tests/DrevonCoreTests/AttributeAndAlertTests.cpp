/*
 * Checks how attribute rows and failure alerts survive the trip through JSON text, and which input
 * their decoders refuse. The tests encode a sample, then either decode it unchanged and compare,
 * or alter the parsed JSON and expect a JsonDecodeError. Each altered document starts from a valid
 * encoding, so a refusal can be put down to the one change made.
 */
#include <gtest/gtest.h>

#include <limits>

#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "DrevonCoreTests/Samples/DriveReportSamples.hpp"

namespace {

using drevon::FailurePredictionAlert;
using drevon::SmartAttributeItem;
using drevon::SmartAttributeSeverity;

TEST(SmartAttributeItem, RowWithoutVendorValuesOmitsThemAndRoundTrips) {
    auto row = samples::ataAttribute(SmartAttributeSeverity::warning);
    row.id = "nvme-media-errors";
    row.attributeID.reset();
    row.normalizedValue.reset();
    row.worstValue.reset();
    row.threshold.reset();
    // The largest 64-bit value has no exact double representation, so a codec passing it through
    // floating point would fail the comparisons below.
    row.rawValue = std::numeric_limits<std::uint64_t>::max();

    const auto text = host::encodeJson(row);
    const auto json = host::parseJson(text);
    for (const char* key : {"attributeID", "normalizedValue", "worstValue", "threshold"}) {
        EXPECT_FALSE(json.contains(key)) << key;
    }
    // The exact size catches a key that is added, lost or written as null, beyond the four names
    // checked above.
    EXPECT_EQ(json.size(), 13u);
    EXPECT_EQ(json["rawValue"].get<std::uint64_t>(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(host::decodeJson<SmartAttributeItem>(text), row);

    const auto full = samples::ataAttribute(SmartAttributeSeverity::ok);
    EXPECT_EQ(host::decodeJson<SmartAttributeItem>(host::encodeJson(full)), full);
}

TEST(SmartAttributeItem, DecodingRefusesNegativeOrOverlargeRawValuesAndUnknownCases) {
    const auto valid = host::parseJson(host::encodeJson(samples::ataAttribute(SmartAttributeSeverity::ok)));
    // The second raw value is one more than an unsigned 64-bit integer can hold, so it is parsed
    // from text instead of written as a literal.
    const std::pair<const char*, host::Json> cases[] = {
        {"rawValue", -1},
        {"rawValue", host::parseJson("18446744073709551616")},
        {"category", "Reliability"},
        {"severity", "Warning"},
        {"attributeID", "5"},
    };
    for (const auto& [key, value] : cases) {
        // A fresh copy for each case keeps an earlier bad value from causing the next refusal.
        auto json = valid;
        json[key] = value;
        EXPECT_THROW(host::decodeJson<SmartAttributeItem>(json.dump()), host::JsonDecodeError) << key << value;
    }
}

TEST(FailurePredictionAlert, ReadsExactSeverityAndRequiresEveryKey) {
    auto json = host::parseJson(host::encodeJson(samples::alert(SmartAttributeSeverity::critical)));
    EXPECT_EQ(host::decodeJson<FailurePredictionAlert>(json.dump()).severity, SmartAttributeSeverity::critical);

    auto wrongCase = json;
    wrongCase["severity"] = "Critical";
    EXPECT_THROW(host::decodeJson<FailurePredictionAlert>(wrongCase.dump()), host::JsonDecodeError);
    auto withoutRescue = json;
    withoutRescue.erase("suggestPelorin");
    EXPECT_THROW(host::decodeJson<FailurePredictionAlert>(withoutRescue.dump()), host::JsonDecodeError);

    // The two alerts differ only in this flag, so the comparison fails if equality ever leaves it
    // out.
    auto other = samples::alert(SmartAttributeSeverity::critical);
    other.suggestPelorin = false;
    EXPECT_NE(other, samples::alert(SmartAttributeSeverity::critical));
}

}  // namespace
