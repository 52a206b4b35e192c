// A drive that keeps no counters of its own, whose kernel log holds failed reads of its medium: every command and
// export that describes it tells those reads, from the same look at the log, and none calls its health an estimate of
// nothing read or finds nothing wrong in what it read. The studio's cards are held to the same story in
// OneDriveStudioStoryTests.cpp.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "HostPlatform/JsonCodec.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/MachineWithFailedReads.hpp"
#include "Support/TempDir.hpp"

namespace {

// Every drive object of a document: each object that names disk0 by its id beside a health score.
void collectDrives(const host::Json& json, std::vector<host::Json>& drives) {
    if (json.is_object()) {
        if (json.contains("id") && json.at("id") == "disk0" && json.contains("healthScore")) drives.push_back(json);
        for (const auto& [key, value] : json.items()) collectDrives(value, drives);
    } else if (json.is_array()) {
        for (const auto& value : json) collectDrives(value, drives);
    }
}

TEST(OneDriveStory, EveryFormTellsTheDrivesLoggedReadErrors) {
    testsupport::TempDir folder("drevon-one-story");
    auto options = testsupport::onSimulatedMachine("linux-vm-nothing-read");
    options.machine = testsupport::machineWithFailedReads(folder.path());
    options.environment["XDG_DATA_HOME"] = (folder / "data").string();

    struct Form {
        std::vector<std::string> arguments;
        std::string exportExtension;  // the file the form writes, when it writes one
        std::string tells;            // the words that name the drive's failed reads
    };
    const std::string alert = "Kernel Log Holds 4 Failed Read/Write(s) of the Medium";
    const std::vector<Form> forms = {
        {{"status"}, "", alert},
        {{"status", "disk0", "--json"}, "", alert},
        {{"check"}, "", "CRITICAL [disk0]"},
        {{"check", "--json"}, "", "4 read/write error(s) of the medium logged by the kernel"},
        {{"triage", "disk0"}, "", "4 failed read/write request(s) in the kernel log"},
        {{"triage", "disk0", "--json"}, "", "4 failed read/write request(s) in the kernel log"},
        {{"audit"}, "", alert},
        {{"audit", "--json"}, "", alert},
        {{"audit", "--out"}, "html", alert},
        {{"audit", "--out"}, "md", alert},
        {{"report", "--out"}, "json", alert},
        {{"report", "--out"}, "html", "Çekirdek Günlüğünde Ortamın 4 Başarısız Okuma/Yazması Var"},
    };
    for (const auto& form : forms) {
        auto arguments = form.arguments;
        const auto exported = folder / ("form." + form.exportExtension);
        if (!form.exportExtension.empty()) arguments.push_back(exported.string());
        std::string trace;
        for (const auto& argument : arguments) trace += argument + " ";
        SCOPED_TRACE(trace);

        const auto run = testsupport::drevon(arguments, options);
        auto shown = form.exportExtension.empty() ? run.standardOutput : testsupport::readFile(exported);
        const bool json = form.exportExtension == "json" ||
                          std::find(arguments.begin(), arguments.end(), "--json") != arguments.end();
        // A document's text as it reads, without the escapes of its encoding.
        if (json) shown = host::parseJson(shown).dump();
        EXPECT_NE(shown.find(form.tells), std::string::npos) << shown << run.standardError;
        for (const char* untold : {"estimate, nothing read", "tahmin, hiçbir şey okunmadı", "No finding in what was read",
                                   "No Root-Cause Faults in What Was Read", "[OK] No finding", "\"status\":\"OK\""}) {
            EXPECT_EQ(shown.find(untold), std::string::npos) << untold << "\n" << shown;
        }
        if (arguments.front() == "check") {
            EXPECT_EQ(run.exitCode, 2);
        }
        if (json) {
            std::vector<host::Json> drives;
            collectDrives(host::parseJson(shown), drives);
            EXPECT_FALSE(drives.empty() && arguments.front() != "check" && arguments.front() != "triage");
            for (const auto& drive : drives) {
                EXPECT_EQ(drive.at("healthEstimatedWithNothingRead"), false) << drive.dump();
                EXPECT_EQ(drive.at("loggedKernelErrors").at("critical"), 4) << drive.dump();
                EXPECT_EQ(drive.at("loggedKernelErrors").at("events"), 5) << drive.dump();
            }
        }
    }
}

}  // namespace
