// Every form the tool prints or exports, run as the whole program on a machine of which nothing could be read (no
// S.M.A.R.T., no error counters, the kernel log and the crash records closed): no good word, 0 or 100 may stand
// for what was not read. The forms come from the tool's own command table and the usage line of each command, so a
// new command or export joins here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DrevonCLI/CommandTable.hpp"
#include "DrevonCLITests/Support/ToolForms.hpp"
#include "DrevonCLI/UsageText.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/TempDir.hpp"
#include "Support/TextOccurrences.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kNothingRead = "linux-vm-nothing-read";
using clitest::Form;
using clitest::formsOfTheTool;
using clitest::wordsOf;

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Words that say "good" and stand, in a form of this machine, only for what nobody read (lines are lowered in
// ASCII only, so a Greek capital stays as it is). A line that names what it did not check or read may say what
// the rest of it found (a self-test's probe that read files passes).
const std::vector<std::string> kGoodWords = {
    "excellent", "healthy", "clean", "passed", "zero ", ">100%", " 100%", "100 %", "0 storage panics",
    "errors r/w=0", "+0.00 gb", "Δ: +0", "ok (stable)", "Δ health: +0", "100/100",
};

bool namesWhatWasNotRead(const std::string& lowerLine) {
    return lowerLine.find("not checked") != std::string::npos || lowerLine.find("not read") != std::string::npos;
}

// Whether a JSON form, lowercased, says that something was not read: in words beside it, or by a key of its own
// ("foldersNotRead", "healthEstimatedWithNothingRead", "gradeNotCovering").
bool saysWhatWasNotRead(const std::string& lower) {
    for (const char* words : {"not read", "not checked", "notread", "nothingread", "notcovering", "notchecked"}) {
        if (lower.find(words) != std::string::npos) return true;
    }
    return false;
}

// The counts nobody read: null wherever a document holds them.
const std::set<std::string> kUnreadCounts = {"readErrors",     "writeErrors",         "readRetries",
                                             "writeRetries",   "mediaAndBadSectorCount", "pendingSectorCount",
                                             "reallocatedSectorCount", "crcInterfaceErrorCount"};

void expectNothingUnreadIsGood(const host::Json& json, const std::string& where) {
    if (json.is_object()) {
        for (const auto& [key, value] : json.items()) {
            if (kUnreadCounts.contains(key)) {
                EXPECT_TRUE(value.is_null()) << where << ": " << key << " " << value.dump();
            }
            // No figure of what nobody measured: a performance score stands on counters read.
            if (key == "performanceScore") {
                EXPECT_TRUE(value.is_null()) << where << ": " << value.dump();
            }
            if (key == "healthEstimatedWithNothingRead") {
                EXPECT_EQ(value, json.contains("healthScore") && !json.at("healthScore").is_null()) << where;
            }
            if (key == "hadEvidence" && value == false) {
                EXPECT_TRUE(json.at("score").is_null()) << where;
            }
            // No grade of what nobody read: the drive's is its own "unknown", the audit's none.
            if (key == "healthGrade") {
                EXPECT_EQ(value, "unknown") << where;
            }
            if (key == "letterGrade" || key == "overallScore") {
                EXPECT_TRUE(value.is_null()) << where << "." << key;
            }
            expectNothingUnreadIsGood(value, where + "." + key);
        }
    } else if (json.is_array()) {
        for (const auto& value : json) expectNothingUnreadIsGood(value, where);
    }
}

TEST(NothingReadMachineForms, NoFormCallsWhatWasNotReadGood) {
    const auto forms = formsOfTheTool("vda");
    // The forms the usage lists today, so a usage line the parser missed cannot pass unseen.
    std::set<std::string> covered;
    for (const auto& form : forms) {
        std::string name;
        for (const auto& argument : form.arguments) name += (name.empty() ? "" : " ") + argument;
        covered.insert(name + (form.exportExtension.empty() ? "" : " ." + form.exportExtension));
    }
    for (const char* expected : {"status", "status vda --json", "smart vda", "triage vda", "selftest vda", "panics",
                                 "check --json", "audit", "baseline", "kernel-errors", "report --out .html",
                                 "report --out .json", "audit --out .html", "audit --out .json", "audit --out .md"}) {
        EXPECT_TRUE(covered.contains(expected)) << expected;
    }

    testsupport::TempDir data("drevon-nothing-read");
    auto options = testsupport::onSimulatedMachine(kNothingRead);
    options.environment["XDG_DATA_HOME"] = (data / "data").string();
    for (const auto& form : forms) {
        auto arguments = form.arguments;
        const auto exported = data / ("form." + form.exportExtension);
        if (!form.exportExtension.empty()) arguments.push_back(exported.string());
        std::string trace;
        for (const auto& argument : arguments) trace += argument + " ";
        SCOPED_TRACE(trace);

        const auto run = testsupport::drevon(arguments, options);
        EXPECT_NE(run.exitCode, -1);
        std::string shown = run.standardOutput + run.standardError;
        if (!form.exportExtension.empty()) {
            ASSERT_TRUE(fs::exists(exported)) << run.standardError;
            shown = testsupport::readFile(exported);
        }
        // The disk is named by its node, the identifier at most beside it: no form names a /dev path that does not
        // exist here, and every form that names disk0 names vda too.
        EXPECT_EQ(shown.find("/dev/disk"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("/dev/rdisk"), std::string::npos) << shown;
        if (shown.find("disk0") != std::string::npos) {
            EXPECT_NE(shown.find("vda"), std::string::npos) << shown;
        }
        const bool json = form.exportExtension == "json" ||
                          std::find(arguments.begin(), arguments.end(), "--json") != arguments.end();
        if (json) {
            // Documents keep their stored values; what tells them apart is null, "unknown" or said beside them.
            expectNothingUnreadIsGood(host::parseJson(form.exportExtension == "json" ? shown : run.standardOutput),
                                      trace);
            // What the text form says was not read, the JSON form says too (in the document or beside it): an
            // empty list alone reads as a clean machine.
            if (form.exportExtension.empty()) {
                auto textArguments = arguments;
                std::erase(textArguments, "--json");
                const auto text = testsupport::drevon(textArguments, options);
                if (namesWhatWasNotRead(lowercased(text.standardOutput + text.standardError))) {
                    EXPECT_TRUE(saysWhatWasNotRead(lowercased(shown))) << shown;
                    EXPECT_EQ(run.exitCode, text.exitCode);
                }
            }
            continue;
        }
        // A table row of a page that names what was not read carries no verdict pill.
        for (std::size_t row = shown.find("<tr>"); row != std::string::npos; row = shown.find("<tr>", row + 1)) {
            const auto block = lowercased(shown.substr(row, shown.find("</tr>", row) - row));
            if (namesWhatWasNotRead(block)) {
                EXPECT_EQ(block.find("class=\"pill\""), std::string::npos) << block;
            }
        }
        // A verdict heading ("[PASSED]") stands on the summary under it, which names what it did not check.
        const bool formNamesUnread = namesWhatWasNotRead(lowercased(shown));
        for (const auto& line : testsupport::linesOf(shown)) {
            const auto lower = lowercased(line);
            if (namesWhatWasNotRead(lower)) {
                // A row's verdict stands on all of it: none beside a part that was not read.
                EXPECT_FALSE(lower.ends_with("[ok]")) << line;
                continue;
            }
            for (const auto& word : kGoodWords) {
                if (word == "passed" && formNamesUnread) continue;
                EXPECT_EQ(lower.find(word), std::string::npos) << word << ": " << line;
            }
            // An OK beside what was not checked names it on the same line; a row that was not read has no verdict.
            EXPECT_FALSE(line.starts_with("[OK]")) << line;
            EXPECT_EQ(line.find("N/A ["), std::string::npos) << line;
            EXPECT_EQ(line.find("— [OK]"), std::string::npos) << line;
        }
    }
}

// Crash records nobody could read were an empty list with exit status 0 in JSON, where the text named them: both
// forms name the folders, in the same words, and exit with status 1.
TEST(NothingReadMachineForms, PanicsNamesTheFoldersItDidNotReadInEveryForm) {
    testsupport::TempDir data("drevon-nothing-read-panics");
    auto options = testsupport::onSimulatedMachine(kNothingRead);
    options.environment["XDG_DATA_HOME"] = data.path().string();
    const auto text = testsupport::drevon({"panics"}, options);
    const auto json = testsupport::drevon({"panics", "--json"}, options);
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_EQ(json.exitCode, 1);
    const auto answer = host::parseJson(json.standardOutput);
    EXPECT_EQ(answer.at("panics").size(), 0u);
    ASSERT_FALSE(answer.at("foldersNotRead").empty()) << json.standardOutput;
    const auto said = testsupport::linesOf(json.standardError);
    ASSERT_EQ(said.size(), 1u) << json.standardError;
    EXPECT_NE(text.standardOutput.find("  ⚠ " + said[0] + "\n"), std::string::npos) << text.standardOutput;
    for (const auto& folder : answer.at("foldersNotRead")) {
        EXPECT_NE(said[0].find(folder.get<std::string>()), std::string::npos) << said[0];
    }
}

// Where not one crash-record folder could be read (each closed to this user, or none there at all), the audit's
// panic line said "none in what could be read": every form of the audit and of panics says nothing was checked.
TEST(NothingReadMachineForms, NoCrashRecordFolderReadIsNotCheckedInEveryForm) {
    const std::string notChecked = "not checked (nothing could be read)";
    const struct {
        const char* name;
        std::string refused;  // the recorded folders kept from the user; none when no folder is there
        std::string why;
    } machines[] = {
        {"every folder closed", "system\nuser\n", "listing needs root. No other panic report folder was found."},
        {"no folder there", "", "No panic report folder was found."},
    };
    for (const auto& machine : machines) {
        SCOPED_TRACE(machine.name);
        testsupport::TempDir folder("drevon-no-crash-records");
        auto options = testsupport::onSimulatedMachine(kNothingRead);
        options.machine = folder / "machine";
        fs::copy(*testsupport::onSimulatedMachine(kNothingRead).machine, *options.machine,
                 fs::copy_options::recursive);
        const auto reports = *options.machine / "DiagnosticReports";
        if (machine.refused.empty()) {
            fs::remove_all(reports);
        } else {
            testsupport::writeFile(reports / "refused", machine.refused);
        }
        options.environment["XDG_DATA_HOME"] = (folder / "data").string();

        const auto json = host::parseJson(testsupport::drevon({"audit", "--json"}, options).standardOutput);
        EXPECT_EQ(json.value("panicReportsNoneRead", false), true) << json.dump();
        EXPECT_NE(json.value("panicReportsNotReadReason", "").find(machine.why), std::string::npos) << json.dump();
        const auto panics = testsupport::drevon({"panics", "--json"}, options);
        EXPECT_EQ(panics.exitCode, 1);
        EXPECT_EQ(host::parseJson(panics.standardOutput).value("nothingRead", false), true) << panics.standardOutput;

        std::vector<std::pair<std::string, std::string>> shown;
        for (const char* extension : {"md", "html"}) {
            const auto exported = folder / (std::string("audit.") + extension);
            testsupport::drevon({"audit", "--out", exported.string()}, options);
            auto text = testsupport::readFile(exported);
            std::erase(text, '\\');  // Markdown's escapes of outside text
            shown.emplace_back(extension, text);
        }
        shown.emplace_back("audit", testsupport::drevon({"audit"}, options).standardOutput);
        const auto panicsText = testsupport::drevon({"panics"}, options);
        EXPECT_EQ(panicsText.exitCode, 1);
        shown.emplace_back("panics", panicsText.standardOutput);
        for (const auto& [form, text] : shown) {
            EXPECT_NE(text.find(notChecked), std::string::npos) << form << ":\n" << text;
            for (const char* untold : {"none in what could be read", "Clean"}) {
                EXPECT_EQ(text.find(untold), std::string::npos) << form << ": " << untold << "\n" << text;
            }
        }
    }
}

// Strict, the gate fails on what it could not check; plain, its status stays the gate's own.
TEST(NothingReadMachineForms, AStrictCheckFailsOnWhatWasNotChecked) {
    testsupport::TempDir data("drevon-nothing-read-check");
    auto options = testsupport::onSimulatedMachine(kNothingRead);
    options.environment["XDG_DATA_HOME"] = data.path().string();
    const auto plain = testsupport::drevon({"check"}, options);
    EXPECT_EQ(plain.exitCode, 0) << plain.standardOutput;
    EXPECT_EQ(testsupport::linesOf(plain.standardOutput).at(0),
              "[OK] Kernel log not read — No finding in what was read across 1 drive(s); NOT CHECKED: S.M.A.R.T. "
              "and kernel error counters of disk0, crash records.");
    const auto strict = testsupport::drevon({"check", "--strict", "--json"}, options);
    EXPECT_EQ(strict.exitCode, 1) << strict.standardOutput;
    EXPECT_EQ(host::parseJson(strict.standardOutput).at("status"), "WARNING");
}

// A name that names no disk was an empty success for status and triage, and nothing at all for a baseline reset:
// every command that takes a disk refuses it.
TEST(NothingReadMachineForms, EveryCommandThatTakesADiskRefusesANameOfNone) {
    testsupport::TempDir data("drevon-unknown-disk");
    auto options = testsupport::onSimulatedMachine(kNothingRead);
    options.environment["XDG_DATA_HOME"] = data.path().string();
    std::size_t commands = 0;
    for (const auto& entry : drevon::cli::commandTable()) {
        if (entry.diskArguments.empty()) continue;
        for (const std::string name : {"disk99", "sdz"}) {
            std::vector<std::string> arguments{std::string(entry.word)};
            for (auto word : wordsOf(std::string(entry.diskArguments))) {
                arguments.push_back(word == "{}" ? name : word);
            }
            for (const bool json : {false, true}) {
                auto run = arguments;
                if (json) run.push_back("--json");
                SCOPED_TRACE(std::string(entry.word) + " " + name + (json ? " --json" : ""));
                const auto answer = testsupport::drevon(run, options);
                EXPECT_EQ(answer.exitCode, 2) << answer.standardOutput << answer.standardError;
                EXPECT_NE(answer.standardError.find("named " + name), std::string::npos) << answer.standardError;
                EXPECT_EQ(answer.standardOutput, "");
            }
        }
        ++commands;
    }
    EXPECT_GE(commands, 8u);
    // Every usage line that takes a disk belongs to a command the table says takes one.
    for (const auto& line : testsupport::linesOf(drevon::cli::usageText())) {
        const auto words = wordsOf(line);
        if (words.size() < 2 || line.find("diskID") == std::string::npos) continue;
        const auto* entry = drevon::cli::findCommand(words[1]);
        ASSERT_NE(entry, nullptr) << line;
        EXPECT_FALSE(entry->diskArguments.empty()) << line;
    }
}

// A second disk was passed over: `status disk0 disk17` reported disk0 alone as if that were all it was asked.
TEST(NothingReadMachineForms, ADriveCommandRefusesASecondDisk) {
    testsupport::TempDir data("drevon-second-disk");
    auto options = testsupport::onSimulatedMachine(kNothingRead);
    options.environment["XDG_DATA_HOME"] = data.path().string();
    for (const std::string command : {"status", "triage", "selftest"}) {
        SCOPED_TRACE(command);
        const auto answer = testsupport::drevon({command, "disk0", "disk17", "--json"}, options);
        EXPECT_EQ(answer.exitCode, 2) << answer.standardError;
        EXPECT_NE(answer.standardError.find("disk17 is a second"), std::string::npos) << answer.standardError;
        EXPECT_EQ(answer.standardOutput, "");
    }
}

// The simulated Linux machine's boot disk is refused in this system's words, never with a Mac's integrity advice.
TEST(NothingReadMachineForms, ItsBootDiskIsRefusedInItsOwnSystemsWords) {
    const auto answer = testsupport::drevon({"scan", "disk0"}, testsupport::onSimulatedMachine(kNothingRead));
    EXPECT_NE(answer.exitCode, 0);
    EXPECT_NE(answer.standardError.find("disk0"), std::string::npos) << answer.standardError;
    EXPECT_EQ(answer.standardError.find("Integrity Protection"), std::string::npos) << answer.standardError;
    EXPECT_EQ(answer.standardError.find("macOS"), std::string::npos) << answer.standardError;
}

}  // namespace
