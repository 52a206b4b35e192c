/*
 * Has Chromium load a generated disk health report and checks the DOM it built, so that markup in
 * a drive or writer name stays text. The engine inspects several machine fixtures, the last drive
 * is given the markup as its name, and the builder's HTML goes through a temporary file to the
 * headless browser. Where Chromium is absent or cannot start, the test skips.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"
#include "DrevonCore/Services/DiskHealthReportBuilder.hpp"
#include "DrevonCoreTests/Samples/ReportSectionSamples.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"
#include "Support/TextOccurrences.hpp"

namespace {

using namespace drevon;

const std::filesystem::path chromium = "/usr/bin/chromium";
const std::string hostileModel = "<img src=x onerror=alert(1)>";

std::vector<DriveDiagnosticReport> inspect(const std::string& machine) {
    // A named local, so the variable stays set until the inspection has returned.
    testsupport::ScopedEnv fixture(std::string(host::kHostFixtureVariable),
                                   testsupport::machineFolder(machine).string());
    return SmartDiagnosticsEngine().inspectAllDrives(SmartMonitorSettings());
}

// What a browser makes of the page: the document it built, serialised again.
testsupport::ProgramRun dumpDOM(const std::string& url) {
    // A browser that hangs is ended after 120 seconds and shows up as a non-zero exit code.
    return testsupport::runProgram("/usr/bin/timeout",
                                   {"120", chromium.string(), "--headless", "--no-sandbox", "--disable-gpu",
                                    "--disable-background-networking", "--dump-dom", url});
}

TEST(DiskHealthReportInBrowser, HostileDriveModelIsTextInTheDocumentNeverAnElement) {
    if (::access(chromium.c_str(), X_OK) != 0) GTEST_SKIP() << "chromium is not installed at " << chromium;

    std::vector<DriveDiagnosticReport> reports;
    for (const std::string machine : {"macbook-pro-nvme", "mac-mini-usb-ssd-failing-hdd", "macbook-air-disk-image"}) {
        for (auto& report : inspect(machine)) reports.push_back(std::move(report));
    }
    ASSERT_GE(reports.size(), 3u);
    auto& target = reports.back();
    // With the telemetry gone, the name has to come from the media name. The assertion stops the
    // test otherwise, since the page would not carry the markup at all.
    target.nvmeTelemetry.reset();
    target.physicalDisk.mediaName = hostileModel;
    ASSERT_EQ(target.displayName(), hostileModel);

    testsupport::TempDir folder("drevon-report-dom");
    const auto page = folder / "report.html";
    testsupport::writeFile(page, DiskHealthReportBuilder::buildHTML(
                                     reports, samples::surfaceScan(), samples::volumeVerify(), samples::thermalStress(),
                                     {samples::writer(88, hostileModel)}, {}, vyra::VyraLanguage::en));
    const auto run = dumpDOM("file://" + page.string());
    // Exit code 0 is not enough, the closing tag must be there too. The version probe then
    // separates a browser that cannot start, a skip, from one that starts but fails on this page.
    if (run.exitCode != 0 || run.standardOutput.find("</html>") == std::string::npos) {
        const auto probe = testsupport::runProgram("/usr/bin/timeout", {"60", chromium.string(), "--version"});
        if (probe.exitCode != 0) GTEST_SKIP() << "chromium cannot start here: " << probe.standardError;
        FAIL() << "chromium starts but did not render the report (exit " << run.exitCode << "):\n" << run.standardError;
    }

    const std::string& dom = run.standardOutput;
    EXPECT_EQ(dom.find("<img"), std::string::npos) << dom;
    EXPECT_EQ(dom.find("<script"), std::string::npos);
    // A serialiser writes angle brackets in text as entities but a real element as a tag, so the
    // escaped form shows the name was parsed as text.
    EXPECT_NE(dom.find("<h2>&lt;img src=x onerror=alert(1)&gt; <span class=\"mono muted\">"), std::string::npos) << dom;
    EXPECT_NE(dom.find("<strong>&lt;img src=x onerror=alert(1)&gt;</strong>"), std::string::npos);
    // Nothing in the page broke its structure: every card and section came through whole.
    EXPECT_EQ(testsupport::occurrences(dom, "<div class=\"drive-header\">"), reports.size());
    // Four sections come on top of the drive cards: three drives make 7.
    EXPECT_EQ(testsupport::occurrences(dom, "<section class=\"card\">"), reports.size() + 4);
    EXPECT_NE(dom.find("<footer class=\"meta\""), std::string::npos);
}

}  // namespace
