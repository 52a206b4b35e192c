/*
 * Pins down two rules of the benchmark value types: constructing one raises negative and NaN
 * figures to zero, while decoding stored JSON keeps the numbers as written. The progress checks
 * also cover the upper limit on the fraction. The result checks go from construction through
 * encoding to decoding, with one fixed sample shared by the JSON tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FerrowCore/Models/DiskBenchmarkModels.hpp"
#include "HostPlatform/Iso8601.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace {

using ferrow::DiskBenchmarkProgress;
using ferrow::DiskBenchmarkResult;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(DiskBenchmarkProgress, ClampsFractionAndRateOnCreation) {
    struct Case {
        double fraction, rate, wantFraction, wantRate;
    };
    // The fraction is held to 0 through 1, so 1.7 becomes 1 and -0.2 becomes 0. The rate has just
    // a lower bound in these rows: 12.5 passes unchanged and -3 becomes 0.
    const Case cases[] = {{1.7, 12.5, 1, 12.5}, {-0.2, -3, 0, 0}, {kNaN, kNaN, 0, 0}, {0.42, 0, 0.42, 0}};
    for (const auto& c : cases) {
        const DiskBenchmarkProgress p(c.fraction, "Sequential Read (1 MiB)…", "Sıralı Okuma (1 MiB)…", c.rate);
        EXPECT_EQ(p.fraction, c.wantFraction) << c.fraction;
        EXPECT_EQ(p.currentMBps, c.wantRate) << c.rate;
    }
}

DiskBenchmarkResult sampleResult() {
    return DiskBenchmarkResult(*host::Uuid::parse("9A2F7B8C-1D2E-4F30-8A41-B52C63D74E85"), "Data", "/Volumes/Data",
                               256, 812.5, 1900.25, 40, 55.5, 10240, 14208, 3.5,
                               *host::iso8601::parse("2026-12-14T04:27:34Z"));
}

TEST(DiskBenchmarkResult, CreationRaisesNegativeAndNaNFiguresToZero) {
    // The figures are positional. The 3 is the random read rate, a valid value among bad ones,
    // showing that clamping works figure by figure.
    const DiskBenchmarkResult r(host::Uuid::random(), "V", "/v", 8, -1, kNaN, -0.5, 3, -2, kNaN, -9, {});
    EXPECT_EQ(r.sequentialWriteMBps, 0);
    EXPECT_EQ(r.sequentialReadMBps, 0);
    EXPECT_EQ(r.random4KWriteMBps, 0);
    EXPECT_EQ(r.random4KReadMBps, 3);
    EXPECT_EQ(r.random4KWriteIOPS, 0);
    EXPECT_EQ(r.random4KReadIOPS, 0);
    EXPECT_EQ(r.elapsedSeconds, 0);
}

TEST(DiskBenchmarkResult, JsonUsesFieldNamesAndRoundTrips) {
    const auto text = host::encodeJson(sampleResult(), host::JsonStyle::compact);
    // The comparison is on exact text, so key order, the escaped slashes and the ".0" on whole
    // doubles are part of the expectation.
    EXPECT_EQ(text,
              R"({"elapsedSeconds":3.5,"id":"9A2F7B8C-1D2E-4F30-8A41-B52C63D74E85","random4KReadIOPS":14208.0,)"
              R"("random4KReadMBps":55.5,"random4KWriteIOPS":10240.0,"random4KWriteMBps":40.0,"sampleSizeMB":256,)"
              R"("sequentialReadMBps":1900.25,"sequentialWriteMBps":812.5,"targetPath":"\/Volumes\/Data",)"
              R"("timestamp":"2026-12-14T04:27:34Z","volumeName":"Data"})");
    EXPECT_EQ(host::decodeJson<DiskBenchmarkResult>(text), sampleResult());
}

TEST(DiskBenchmarkResult, ReadingKeepsStoredValuesAndRequiresEveryKey) {
    auto json = host::parseJson(host::encodeJson(sampleResult()));
    // A constructor call would turn -4 into 0, so getting -4 back shows that decoding bypasses the
    // clamping.
    json["random4KReadIOPS"] = -4.0;
    EXPECT_EQ(host::decodeJson<DiskBenchmarkResult>(json.dump()).random4KReadIOPS, -4.0);
    json.erase("timestamp");
    EXPECT_THROW(host::decodeJson<DiskBenchmarkResult>(json.dump()), host::JsonDecodeError);
}

}  // namespace
