/*
 * Pins the fixed tables behind the drive report enumerations: score to grade, severity order,
 * stored raw text and the English and Turkish labels. The checks compare with literals and share
 * no state. Functions such as fromRawValue and labelTR are called unqualified, so
 * argument-dependent lookup finds them through the enum type, even where it only appears inside
 * host::Tag.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

#include "DrevonCore/Models/DriveReportEnumerations.hpp"
#include "Support/RawValueChecks.hpp"

namespace {

using drevon::DriveHealthGrade;
using drevon::DriveMediumKind;
using drevon::SmartAttributeSeverity;
using drevon::SmartTelemetrySource;

TEST(DriveHealthGrade, GradesScoresAtEveryBoundary) {
    struct Case {
        std::optional<std::int64_t> score;
        DriveHealthGrade expected;
    };
    // The bands are tested at both edges: 90 to 100 is excellent, 75 to 89 good, 50 to 74 warning
    // and 1 to 49 critical. Numbers outside 1 to 100 are failing, so 101 does not count as
    // excellent.
    const Case cases[] = {
        {std::nullopt, DriveHealthGrade::unknown}, {100, DriveHealthGrade::excellent},
        {90, DriveHealthGrade::excellent},         {89, DriveHealthGrade::good},
        {75, DriveHealthGrade::good},              {74, DriveHealthGrade::warning},
        {50, DriveHealthGrade::warning},           {49, DriveHealthGrade::critical},
        {1, DriveHealthGrade::critical},           {0, DriveHealthGrade::failing},
        {-5, DriveHealthGrade::failing},           {101, DriveHealthGrade::failing},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(drevon::driveHealthGradeFrom(c.score), c.expected) << (c.score ? *c.score : -999);
    }
}

TEST(SmartAttributeSeverity, OrdersBySeriousness) {
    // Sorted by name, ok would come out on top of these three; critical must win by rank.
    const auto most = std::max({SmartAttributeSeverity::advisory, SmartAttributeSeverity::critical,
                                SmartAttributeSeverity::ok});
    EXPECT_EQ(most, SmartAttributeSeverity::critical);
    EXPECT_GT(SmartAttributeSeverity::warning, SmartAttributeSeverity::advisory);
    EXPECT_LT(SmartAttributeSeverity::ok, SmartAttributeSeverity::advisory);
}

TEST(DriveReportEnumerations, RawValuesAreExactAndCaseSensitive) {
    testsupport::expectRawValuesRoundTrip<drevon::SmartAttributeCategory>();
    testsupport::expectRawValuesRoundTrip<DriveHealthGrade>();
    testsupport::expectRawValuesRoundTrip<drevon::DrevonTab>();
    for (const auto s : {SmartAttributeSeverity::ok, SmartAttributeSeverity::advisory, SmartAttributeSeverity::warning,
                         SmartAttributeSeverity::critical}) {
        EXPECT_EQ(fromRawValue(host::Tag<SmartAttributeSeverity>{}, rawValue(s)), s);
    }
    EXPECT_EQ(fromRawValue(host::Tag<DriveMediumKind>{}, "NVMe SSD"), DriveMediumKind::nvmeSSD);
    EXPECT_EQ(fromRawValue(host::Tag<SmartTelemetrySource>{}, "macOS diskutil"), SmartTelemetrySource::diskutilBasic);

    // An enumerator's own name is no raw value, and a difference in case alone gives an empty
    // result, not a near match.
    EXPECT_FALSE(fromRawValue(host::Tag<DriveMediumKind>{}, "nvmeSSD"));
    EXPECT_FALSE(fromRawValue(host::Tag<DriveMediumKind>{}, "nvme ssd"));
    EXPECT_FALSE(fromRawValue(host::Tag<DriveHealthGrade>{}, "Warning"));
    EXPECT_FALSE(fromRawValue(host::Tag<SmartAttributeSeverity>{}, "Critical"));
}

TEST(DriveReportEnumerations, ListsAndLabels) {
    const auto& tabs = allCases(host::Tag<drevon::DrevonTab>{});
    // Ends the test on a wrong size, since front() and back() of an empty list are undefined.
    ASSERT_EQ(tabs.size(), 5u);
    EXPECT_EQ(drevon::id(tabs.front()), "healthOverview");
    EXPECT_EQ(tabs.back(), drevon::DrevonTab::settings);
    EXPECT_EQ(allCases(host::Tag<DriveHealthGrade>{}).back(), DriveHealthGrade::unknown);

    // Raw text and label are separate: here they differ in the order of SAT and ATA, so one cannot
    // stand in for the other.
    EXPECT_EQ(rawValue(SmartTelemetrySource::smartctlJSON), "smartctl SAT/ATA");
    EXPECT_EQ(labelTR(SmartTelemetrySource::smartctlJSON), "smartctl ATA/SAT");
    EXPECT_EQ(labelEN(DriveHealthGrade::unknown), "S.M.A.R.T. Unavailable");
    EXPECT_EQ(labelTR(DriveHealthGrade::critical), "Kritik Risk");
    EXPECT_EQ(labelEN(drevon::SmartAttributeCategory::interface), "Cable / Bus");
    EXPECT_EQ(labelTR(DriveMediumKind::virtualImage), "Disk İmajı");
}

}  // namespace
