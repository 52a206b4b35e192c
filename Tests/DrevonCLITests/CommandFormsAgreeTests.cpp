// Every command of the tool's table in every form it offers (text, --json, the exports), on a machine of which nothing
// could be read and on one with a failing disk: the forms of one command carry the same facts, so a script reading
// the JSON and a person reading the text or the page are never told two stories.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "DrevonCLITests/Support/ToolForms.hpp"
#include "DrevonCore/Models/DriveReportEnumerations.hpp"
#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "DrevonCore/Services/DiskHealthReportBuilder.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/TempDir.hpp"
#include "Support/TextOccurrences.hpp"

namespace {

using drevon::DiskHealthReportBuilder::escapeHTML;

namespace fs = std::filesystem;

// What a form showed: the export's content, or what the command printed.
struct Shown {
    int exitCode = -1;
    std::string text;
    std::string standardOutput;
};

std::string joined(const std::vector<std::string>& words) {
    std::string line;
    for (const auto& word : words) line += (line.empty() ? "" : " ") + word;
    return line;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class CommandFormsAgree : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        options_ = testsupport::onSimulatedMachine(GetParam());
        options_.environment["XDG_DATA_HOME"] = (data_ / "data").string();
    }

    Shown run(std::vector<std::string> arguments, const std::string& exportExtension = {}) {
        const auto exported = data_ / ("form-" + std::to_string(++exports_) + "." + exportExtension);
        if (!exportExtension.empty()) arguments.push_back(exported.string());
        const auto ran = testsupport::drevon(arguments, options_);
        Shown shown{ran.exitCode, ran.standardOutput + ran.standardError, ran.standardOutput};
        if (!exportExtension.empty()) {
            EXPECT_TRUE(fs::exists(exported)) << joined(arguments) << ": " << ran.standardError;
            if (fs::exists(exported)) shown.text = testsupport::readFile(exported);
        }
        return shown;
    }

    // A physical drive of the machine, as its status names it.
    std::string firstDrive() {
        const auto status = host::parseJson(run({"status", "--json"}).standardOutput);
        return status.at("drives").at(0).at("id").get<std::string>();
    }

    testsupport::TempDir data_{"drevon-forms-agree"};
    testsupport::ProgramOptions options_;
    int exports_ = 0;
};

// A text form and its --json form, and the exports of one command, end with the same status.
TEST_P(CommandFormsAgree, EveryFormOfACommandExitsAlike) {
    std::map<std::string, std::vector<std::pair<std::string, int>>> byCommand;
    for (const auto& form : clitest::formsOfTheTool(firstDrive())) {
        auto plain = form.arguments;
        std::erase(plain, "--json");
        const auto name = joined(form.arguments) + (form.exportExtension.empty() ? "" : " ." + form.exportExtension);
        byCommand[joined(plain)].emplace_back(name, run(form.arguments, form.exportExtension).exitCode);
    }
    for (const auto& [command, forms] : byCommand) {
        for (const auto& [name, exitCode] : forms) {
            EXPECT_EQ(exitCode, forms.front().second) << name << " vs " << forms.front().first;
        }
    }
}

// Each drive's score and grade, or that it rests on nothing read, in the text, the JSON and the report's JSON.
TEST_P(CommandFormsAgree, StatusFormsGiveEachDriveTheSameHealth) {
    const auto json = host::parseJson(run({"status", "--json"}).standardOutput);
    const auto text = run({"status"}).text;
    const auto report = host::parseJson(run({"report", "--out"}, "json").text);
    ASSERT_FALSE(json.at("drives").empty());
    ASSERT_EQ(report.at("drives").size(), json.at("drives").size());
    for (std::size_t i = 0; i < json.at("drives").size(); ++i) {
        const auto& drive = json.at("drives")[i];
        const auto id = drive.at("id").get<std::string>();
        SCOPED_TRACE(id);
        for (const char* key : {"id", "healthScore", "healthGrade", "healthEstimatedWithNothingRead"}) {
            EXPECT_EQ(report.at("drives")[i].at(key), drive.at(key)) << key;
        }
        const auto at = text.find("[" + id + "] ");
        ASSERT_NE(at, std::string::npos) << text;
        const auto healthLine = testsupport::linesOf(text.substr(at)).at(1);
        const auto grade = drevon::fromRawValue(host::Tag<drevon::DriveHealthGrade>{},
                                                drive.at("healthGrade").get<std::string>());
        ASSERT_TRUE(grade);
        const std::string score =
            drive.at("healthScore").is_null() ? "N/A" : std::to_string(drive.at("healthScore").get<std::int64_t>()) + "%";
        const std::string gradeText = drive.at("healthEstimatedWithNothingRead") == true
                                          ? std::string(drevon::kHealthEstimateNothingReadEN)
                                          : std::string(drevon::labelEN(*grade));
        EXPECT_TRUE(healthLine.starts_with("    Health: " + score + " (" + gradeText + ") |")) << healthLine;
    }
}

// The audit's headline in every form: its grade or that there is none, its finding counts or that none were
// counted, and the kernel log and crash records, counted or named as not read.
TEST_P(CommandFormsAgree, AuditFormsCarryTheSameHeadline) {
    const auto printed = run({"audit", "--json"});
    const auto json = host::parseJson(printed.standardOutput);
    const auto exported = host::parseJson(run({"audit", "--out"}, "json").text);
    for (const char* key : {"overallScore", "letterGrade", "criticalFindingCount", "warningFindingCount",
                            "advisoryFindingCount", "kernelLogNotReadReason", "panicReportsNotReadReason",
                            "panicReportsNoneRead", "gradeNotCovering", "ownProcessesOnly", "othersWritesDiscarded"}) {
        EXPECT_EQ(exported.value(key, host::Json()), json.value(key, host::Json())) << key;
    }
    EXPECT_EQ(exported.at("topTBWWriters").size(), json.at("topTBWWriters").size());
    for (const auto& writer : json.at("topTBWWriters")) EXPECT_TRUE(writer.contains("writesForOthers"));
    EXPECT_TRUE(json.at("ownProcessesOnly").is_boolean());
    EXPECT_TRUE(json.at("othersWritesDiscarded").is_array());

    // The figures every form shows under the same labels, as the JSON gives them.
    const auto count = [&](const char* key) { return std::to_string(json.at(key).get<std::int64_t>()); };
    const bool graded = !json.at("overallScore").is_null();
    EXPECT_EQ(json.at("criticalFindingCount").is_null(), !graded);
    const auto panicsFound = json.at("storagePanicEvents").size();
    std::string panics = std::to_string(panicsFound);
    if (json.contains("panicReportsNotReadReason")) {
        const auto reason = json.at("panicReportsNotReadReason").get<std::string>();
        const auto none = json.value("panicReportsNoneRead", false) ? "not checked (nothing could be read) — "
                                                                    : "none in what could be read — ";
        panics = panicsFound == 0 ? none + reason : panics + " (incomplete: " + reason + ")";
    }
    std::string kernelErrors = std::to_string(json.at("kernelErrorEvents24h").size());
    if (json.contains("kernelErrorEventsCounted")) kernelErrors += " of " + count("kernelErrorEventsCounted");
    if (json.contains("kernelLogNotReadReason")) kernelErrors = json.at("kernelLogNotReadReason").get<std::string>();
    const std::vector<std::pair<std::string, std::string>> figures{
        {"Findings", graded ? "Critical " + count("criticalFindingCount") + " · Warning " +
                                  count("warningFindingCount") + " · Advisory " + count("advisoryFindingCount")
                            : "not counted (nothing read)"},
        {"Last " + count("kernelLogWindowHours") + "h Kernel Disk Errors", kernelErrors},
        {"Last 30d Storage Kernel Panics", panics},
    };
    const auto grade = graded ? json.at("letterGrade").get<std::string>() + " (" + count("overallScore") + "/100)"
                              : std::string("not graded (nothing read)");

    const std::map<std::string, Shown> forms{{"text", run({"audit"})},
                                             {".md", run({"audit", "--out"}, "md")},
                                             {".html", run({"audit", "--out"}, "html")}};
    for (const auto& [name, form] : forms) {
        SCOPED_TRACE(name);
        EXPECT_EQ(form.exitCode, printed.exitCode);
        const bool page = name == ".html";
        auto shown = form.text;
        if (!page) std::erase(shown, '\\');  // Markdown's escapes of outside text
        const auto line = [&](const std::string& label, const std::string& value) {
            return page ? "<span>" + label + "</span><strong>" + escapeHTML(value) + "</strong>"
                        : "- **" + label + ":** " + value + "\n";
        };
        for (const auto& [label, value] : figures) EXPECT_TRUE(contains(shown, line(label, value))) << shown;
        EXPECT_TRUE(contains(shown, page ? escapeHTML(grade) : grade)) << grade << "\n" << shown;
    }
}

// The gate's status, the crash records found and not read, and the writers with what the list could not see.
TEST_P(CommandFormsAgree, CheckPanicsAndWritersSayTheSameInBothForms) {
    const auto checkText = run({"check"});
    const auto checkJson = run({"check", "--json"});
    const auto gate = host::parseJson(checkJson.standardOutput);
    EXPECT_TRUE(checkText.standardOutput.starts_with("[" + gate.at("status").get<std::string>() + "] "))
        << checkText.standardOutput;
    EXPECT_EQ(gate.at("exitCode"), checkText.exitCode);
    for (const auto& finding : gate.at("findings")) {
        EXPECT_TRUE(contains(checkText.standardOutput, "  • " + finding.get<std::string>() + "\n")) << finding;
    }

    const auto panicsText = run({"panics"}).standardOutput;
    const auto panics = host::parseJson(run({"panics", "--json"}).standardOutput);
    // A count stands only over folders that were all read; where some were not, the words the audit uses.
    const auto found = panics.at("panics").size();
    const auto nothingRead = panics.value("nothingRead", false);
    const auto unread = !panics.at("foldersNotRead").empty() || nothingRead;
    const auto count = !unread      ? std::to_string(found) + " report(s)"
                       : nothingRead ? std::string("not checked (nothing could be read)")
                       : found == 0 ? std::string("none in what could be read")
                                    : std::to_string(found) + " (incomplete)";
    EXPECT_TRUE(contains(panicsText, ": " + count + "\n")) << panicsText;
    for (const auto& folder : panics.at("foldersNotRead")) {
        EXPECT_TRUE(contains(panicsText, folder.get<std::string>())) << folder;
    }

    const auto writersText = run({"writers"}).standardOutput;
    const auto writers = host::parseJson(run({"writers", "--json"}).standardOutput);
    EXPECT_EQ(testsupport::occurrences(writersText, "  PID "), writers.at("writers").size()) << writersText;
    EXPECT_EQ(contains(writersText, "Only your own processes were inspected"), writers.at("ownProcessesOnly") == true);
    std::size_t forOthers = 0;
    for (const auto& writer : writers.at("writers")) forOthers += writer.at("writesForOthers") == true ? 1 : 0;
    EXPECT_EQ(testsupport::occurrences(writersText, " [for others]\n"), forOthers) << writersText;
    for (const auto& discarded : writers.at("othersWritesDiscarded")) {
        EXPECT_TRUE(contains(writersText, "PID " + std::to_string(discarded.at("pid").get<int>()) + " (")) << writersText;
    }
    EXPECT_FALSE(contains(writersText, "Top 0 ")) << writersText;
}

// Without a home folder to keep its stores in, status and triage printed every drive and exited with 1 where check
// and audit exited with their verdict: every command that reports keeps its own exit status and says on standard
// error what it could not store. Only the baseline command, whose work is the store, fails.
TEST_P(CommandFormsAgree, WithoutAHomeFolderEveryReportKeepsItsExitStatus) {
    testsupport::writeFile(data_ / "not-a-folder", "");
    auto homeless = options_;
    homeless.environment["HOME"] = (data_ / "not-a-folder" / "home").string();
    homeless.environment["XDG_DATA_HOME"] = "";
    for (const auto& form : clitest::formsOfTheTool(firstDrive())) {
        if (!form.exportExtension.empty() || form.arguments.front() == "baseline") continue;
        SCOPED_TRACE(joined(form.arguments));
        const auto withHome = run(form.arguments);
        const auto without = testsupport::drevon(form.arguments, homeless);
        EXPECT_EQ(without.exitCode, withHome.exitCode) << without.standardError;
        EXPECT_EQ(without.standardOutput.empty(), withHome.standardOutput.empty());
    }
    const auto status = testsupport::drevon({"status"}, homeless);
    EXPECT_TRUE(contains(status.standardError, "Baseline store error: ")) << status.standardError;
    EXPECT_EQ(testsupport::drevon({"baseline"}, homeless).exitCode, 1);
}

INSTANTIATE_TEST_SUITE_P(Machines, CommandFormsAgree,
                         ::testing::Values("linux-vm-nothing-read", "mac-mini-usb-ssd-failing-hdd"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
