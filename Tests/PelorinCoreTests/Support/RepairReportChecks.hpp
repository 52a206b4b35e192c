#pragma once
// Checks shared by the media repair tests: what a successful report promises about the file it
// names, and what an unsuccessful one promises about the folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "PelorinCore/Models/MediaRepairReport.hpp"
#include "Support/TempDir.hpp"
#include "VyraKit/Utilities/VyraChecksum.hpp"

namespace testsupport {

// The report succeeded and its output holds exactly `content`, with matching size and digest.
inline void expectWrote(const pelorin::MediaRepairReport& report, const std::string& content) {
    ASSERT_TRUE(report.succeeded) << report.summaryEN;
    ASSERT_TRUE(std::filesystem::exists(report.outputPath)) << report.outputPath;
    EXPECT_EQ(readFile(report.outputPath), content);
    EXPECT_EQ(report.outputBytes, static_cast<std::int64_t>(content.size()));
    EXPECT_EQ(report.sha256, vyra::VyraChecksum::sha256(report.outputPath));
}

// The report failed with `summaryEN` and nothing was written.
inline void expectNothingWritten(const pelorin::MediaRepairReport& report, const std::string& summaryEN) {
    EXPECT_FALSE(report.succeeded);
    EXPECT_EQ(report.summaryEN, summaryEN);
    EXPECT_EQ(report.outputBytes, 0);
    EXPECT_FALSE(report.sha256);
    EXPECT_TRUE(report.diagnostics.empty());
    EXPECT_FALSE(std::filesystem::is_regular_file(report.outputPath)) << report.outputPath;
}

}  // namespace testsupport
