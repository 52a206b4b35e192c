// A scan started from the surface tab's button over a loop device whose medium fails at two places: the latency
// map shows bad cells exactly where the failing ranges are, and the tab's exports write a CSV and a mapfile that
// the rescue tool's log reader accepts, naming the failing sectors as bad.
#include <gtest/gtest.h>

#include <QTest>

#include <fstream>
#include <sstream>

#include "DrevonApp/Views/SurfaceControlsCard.hpp"
#include "DrevonApp/Views/SurfaceHeatMap.hpp"
#include "DrevonApp/Views/SurfaceHeatMapCard.hpp"
#include "DrevonApp/Views/SurfaceScanView.hpp"
#include "DrevonAppTests/StudioFixture.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/FailingMediumDevice.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraButton.hpp"

namespace drevon::app::testing {
namespace {

constexpr std::uint64_t MiB = 1024 * 1024;
constexpr std::uint64_t mediumBytes = 32 * MiB;
// 32 MiB shared by the 256 cells the map is expected to have gives 131072 bytes a cell, so a byte
// offset divided by this value is the index of its cell.
constexpr std::uint64_t cellBytes = mediumBytes / 256;

std::string contentsOf(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SurfaceTabFailingMediumTests : public StudioFixture {
protected:
    // GTEST_SKIP returns from here and the test body is not run, but TearDown still is, so it has
    // to cope with an empty view_ and studio_.
    void SetUp() override {
        if (medium_.unavailable()) GTEST_SKIP() << *medium_.unavailable();
        testsupport::qtApplication();
    }

    // The view is built on *studio_, so it goes first. Both are gone before the loop device is
    // detached.
    void TearDown() override {
        view_.reset();
        studio_.reset();
        EXPECT_TRUE(medium_.detach());
    }

    // The tab on a studio with this machine's scanner.
    SurfaceScanView& tab() {
        auto realServices = services();
        realServices.surfaceScanner = std::make_shared<LatencySurfaceScanEngine>();
        // The studio has to be in place before the view, which is constructed from it.
        studio_.emplace(scheduler, realServices);
        view_ = std::make_unique<SurfaceScanView>(*studio_);
        view_->resize(1020, 800);
        view_->show();
        return *view_;
    }

    testsupport::TempDir dir_{"surface-tab-medium"};
    // Takes its directory from dir_, so it must stay declared after it. Members are destroyed in
    // reverse order, which also keeps the directory until the medium is gone.
    testsupport::FailingMediumDevice medium_{dir_.path(), mediumBytes};
    std::optional<RedidIvuzuvViewModel> studio_;
    std::unique_ptr<SurfaceScanView> view_;
};

TEST_F(SurfaceTabFailingMediumTests, BadCellsLieOnTheFailingRangesAndTheExportsAreReadable) {
    // One sector inside cell 64, four inside cell 160.
    const std::uint64_t firstFault = 64 * cellBytes + 512;
    // Half a cell in, so the 2048 failing bytes keep clear of both edges and cannot mark cell 159
    // or 161.
    const std::uint64_t secondFault = 160 * cellBytes + 64 * 1024;
    medium_.injectFaults({{firstFault, 512}, {secondFault, 4 * 512}});

    auto& view = tab();
    studio_->setSurfaceCustomPath("/dev/" + medium_.kernelName());
    studio_->setSurfaceScanMode(SurfaceScanMode::fullLinear);
    QTest::mouseClick(view.controls()->startButton(), Qt::LeftButton);
    // Checked before the loop, which would be passed over without a word if the click had started
    // nothing.
    ASSERT_TRUE(studio_->isSurfaceScanning()) << studio_->surfaceErrorText().value_or("");
    while (studio_->isSurfaceScanning()) ASSERT_TRUE(scheduler.waitAndRunPosted()) << "the scan never ended";
    ASSERT_TRUE(studio_->surfaceSummary()) << studio_->surfaceErrorText().value_or("");
    ASSERT_TRUE(studio_->surfaceSummary()->isCompleted);

    const auto& cells = view.heatMapCard()->heatMap()->cells();
    ASSERT_EQ(cells.size(), 256u);
    for (std::size_t cell = 0; cell < cells.size(); ++cell) {
        // Comparing the two conditions catches both a failing cell that was missed and a good cell
        // marked bad.
        EXPECT_EQ(cells[cell] == SurfaceLatencyTier::badBlock, cell == 64 || cell == 160) << "cell " << cell;
    }

    const auto csv = dir_ / "scan.csv";
    const auto map = dir_ / "scan.map";
    // The paths stand in the order of the two clicks below: the CSV first, then the mapfile.
    desktop->chosenPaths = {csv, map};
    QTest::mouseClick(view.heatMapCard()->csvButton(), Qt::LeftButton);
    QTest::mouseClick(view.heatMapCard()->mapfileButton(), Qt::LeftButton);
    ASSERT_TRUE(std::filesystem::exists(csv)) << studio_->toastMessage().value_or("");
    const auto rows = contentsOf(csv);
    // The line break and the comma pin the match to the first column, so "\n64," finds neither row
    // 164 nor row 640.
    for (const auto* row : {"\n64,", "\n160,"}) {
        const auto at = rows.find(row);
        ASSERT_NE(at, std::string::npos) << row;
        // Looks only between this row's line break and the next, so a bad block in another row
        // cannot satisfy it. On a last row without a line break, substr stops at the end of the
        // text.
        EXPECT_NE(rows.substr(at, rows.find('\n', at + 1) - at).find(",Bad Block,"), std::string::npos) << row;
    }
    ASSERT_TRUE(std::filesystem::exists(map)) << studio_->toastMessage().value_or("");

    EXPECT_EQ(testsupport::runProgram("/usr/bin/ddrescuelog", {"-t", map.string()}).exitCode, 0);
    // The failing sectors, one per line, as 512-byte block numbers.
    const auto bad = testsupport::runProgram("/usr/bin/ddrescuelog", {"-b512", "-l-", map.string()});
    ASSERT_EQ(bad.exitCode, 0) << bad.standardError;
    // 8389120 / 512 is block 16385.
    EXPECT_NE(bad.standardOutput.find(std::to_string(firstFault / 512) + "\n"), std::string::npos)
        << bad.standardOutput;
    // The fault covers blocks 41088 to 41091. Asking for the last one fails a mapfile that names
    // only the start of the range.
    EXPECT_NE(bad.standardOutput.find(std::to_string(secondFault / 512 + 3) + "\n"), std::string::npos)
        << bad.standardOutput;
}

}  // namespace
}  // namespace drevon::app::testing
