// The installed tool run as a whole program, on the simulated machines and on this one, compared with
// the expected outputs in Tests/Fixtures/cli.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "HostPlatform/BuildPaths.hpp"
#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/PropertyList.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/TempDir.hpp"
#include "Support/TextOccurrences.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramOptions;
using testsupport::ProgramRun;
using testsupport::drevon;
using testsupport::drevonOn;

const std::vector<std::string> kMachines{"macbook-pro-nvme", "mac-mini-usb-ssd-failing-hdd", "macbook-air-disk-image"};
const std::string kMacMini = "mac-mini-usb-ssd-failing-hdd";

std::string expected(const std::string& name) {
    return testsupport::readFile(fs::path(buildpaths::fixturesDir) / "cli" / name);
}

// Keeps the data folder between runs, as a user's would be.
ProgramOptions withDataFolder(const fs::path& folder) {
    ProgramOptions options;
    options.environment["XDG_DATA_HOME"] = folder.string();
    return options;
}

TEST(DrevonProgram, UsageForNoCommandAndTheHelpWords) {
    const auto usage = expected("usage.txt");
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"help"}, {"-h"}, {"--help"}, {"--help", "status"}}) {
        const auto run = drevon(arguments);
        EXPECT_EQ(run.exitCode, 0) << ::testing::PrintToString(arguments);
        EXPECT_EQ(run.standardOutput, usage);
        EXPECT_EQ(run.standardError, "");
    }
}

// The usage says what a command does in words, never by the name of a system flag the user does not type (a flag
// that may not even be used: a file system that refuses direct I/O is read with its cached pages dropped instead).
TEST(DrevonProgram, UsageNamesNoSystemFlag) {
    const std::regex systemFlag(R"(\b[OF]_[A-Z]+\b)");
    for (const auto& line : testsupport::linesOf(drevon({}).standardOutput)) {
        EXPECT_FALSE(std::regex_search(line, systemFlag)) << line;
    }
}

TEST(DrevonProgram, CommandWordsAreCaseSensitive) {
    const auto run = drevon({"Status"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.standardError, "Unknown command: Status\n");
    EXPECT_EQ(run.standardOutput, expected("usage.txt"));
}

// The tool placed at `executable`, linked from the built one (or copied when that cannot be linked).
void placeTool(const fs::path& executable) {
    fs::create_directories(executable.parent_path());
    const fs::path built = fs::path(buildpaths::bundleDir) / "Contents/MacOS/drevon-cli";
    std::error_code error;
    fs::create_hard_link(built, executable, error);
    if (error) fs::copy_file(built, executable);
}

TEST(DrevonProgram, VersionComesFromTheEnclosingApplication) {
    const auto info = host::readPropertyListFile(fs::path(buildpaths::bundleDir) / "Contents/Info.plist");
    ASSERT_TRUE(info && info->dict());
    const auto built = "drevon v" + *info->dict()->string("CFBundleShortVersionString") + " (" +
                       *info->dict()->string("CFBundleVersion") + ")\n";
    for (const std::string word : {"--version", "-v", "version"}) EXPECT_EQ(drevon({word}).standardOutput, built);

    testsupport::TempDir folder("drevon-version");
    placeTool(folder / "loose/drevon-cli");
    const auto loose = testsupport::runProgram(folder / "loose/drevon-cli", {"--version"});
    EXPECT_EQ(loose.exitCode, 0);
    EXPECT_EQ(loose.standardOutput, "drevon v1.0.0 (100)\n");

    const auto contents = folder / "Test.app/Contents";
    placeTool(contents / "MacOS/drevon-cli");
    fs::create_symlink("drevon-cli", contents / "MacOS/drevon");
    testsupport::writeFile(contents / "Info.plist",
                           host::formatXmlPropertyList(host::PlistDictionary{{{"CFBundleShortVersionString", "9.8.7"},
                                                                              {"CFBundleVersion", "654"}}}));
    EXPECT_EQ(testsupport::runProgram(contents / "MacOS/drevon", {"--version"}).standardOutput,
              "drevon v9.8.7 (654)\n");
}

TEST(DrevonProgram, StatusOfEachSimulatedMachine) {
    for (const auto& machine : kMachines) {
        SCOPED_TRACE(machine);
        const auto status = drevonOn(machine, {"status"});
        EXPECT_EQ(status.exitCode, 0);
        EXPECT_EQ(status.standardError, "");
        EXPECT_EQ(status.standardOutput, expected("status-" + machine + ".txt"));
        EXPECT_EQ(drevonOn(machine, {"smart"}).standardOutput, status.standardOutput);
    }
}

// The tool speaks English: none of the Turkish the records keep beside their English (a sensor list, power-on
// hours in "saat", "s (…g …s)" and "yıl") reaches its text, on any simulated machine.
TEST(DrevonProgram, EnglishOutputCarriesNoTurkishWordsOrUnits) {
    const std::regex turkish(R"((ğ|ş|ı|ç|ö|ü|İ|Ğ|Ş|Ç|Ö|Ü|\bsaat\b|\b[0-9]+ s \())");
    std::size_t machines = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(buildpaths::fixturesDir) / "machines")) {
        if (!entry.is_directory()) continue;
        ++machines;
        for (const auto* command : {"status", "triage", "audit"}) {
            const auto machine = entry.path().filename().string();
            SCOPED_TRACE(machine + " " + command);
            for (const auto& line : testsupport::linesOf(drevonOn(machine, {command}).standardOutput)) {
                EXPECT_FALSE(std::regex_search(line, turkish)) << line;
            }
        }
    }
    EXPECT_GE(machines, 5u);
}

TEST(DrevonProgram, StatusKeepsOnlyTheNamedDrive) {
    const auto byPath = drevonOn(kMacMini, {"status", "/dev/rdisk3", "--verbose"});
    EXPECT_EQ(byPath.exitCode, 0);
    EXPECT_NE(byPath.standardOutput.find("(1 physical drive(s))\n"), std::string::npos);
    EXPECT_NE(byPath.standardOutput.find("\n[disk3] "), std::string::npos);
    EXPECT_EQ(drevonOn(kMacMini, {"status", "disk3"}).standardOutput, byPath.standardOutput);

    // A name of no disk is no empty answer, in either form.
    for (const auto& arguments : {std::vector<std::string>{"status", "disk9"}, {"status", "disk9", "--json"}}) {
        const auto unknown = drevonOn(kMacMini, arguments);
        EXPECT_EQ(unknown.exitCode, 2);
        EXPECT_EQ(unknown.standardOutput, "");
        EXPECT_EQ(unknown.standardError, "No disk named disk9\n");
    }
}

TEST(DrevonProgram, FirstRunSeedsBaselinesAndLaterRunsShowTheChange) {
    testsupport::TempDir data("drevon-data");
    // A simulated machine's drives are kept apart from this machine's own.
    const auto baselines = data / "Brantovel/Drevon/Simulated machines" / kMacMini / "baselines.json";

    const auto json = drevonOn(kMacMini, {"status", "--json"}, withDataFolder(data.path()));
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_EQ(host::parseJson(json.standardOutput).at("drives").size(), 3u);
    ASSERT_TRUE(fs::exists(baselines));
    EXPECT_FALSE(fs::exists(data / "Brantovel/Drevon/baselines.json"));
    auto seeded = host::parseJson(testsupport::readFile(baselines));
    EXPECT_EQ(seeded.size(), 3u);

    const auto first = drevonOn(kMacMini, {"status"}, withDataFolder(data.path()));
    EXPECT_EQ(first.standardOutput, expected("status-" + kMacMini + ".txt"));  // nothing changed yet

    // The failing disk had 1000 fewer bad sectors when its baseline was taken.
    for (auto& [key, baseline] : seeded.items()) {
        if (baseline.at("diskID") == "disk1") {
            baseline["mediaAndBadSectorCount"] = baseline.at("mediaAndBadSectorCount").get<std::uint64_t>() - 1000;
        }
    }
    testsupport::writeFile(baselines, seeded.dump());
    const auto later = drevonOn(kMacMini, {"status"}, withDataFolder(data.path()));
    EXPECT_EQ(testsupport::occurrences(later.standardOutput, "    Baseline Δ: "), 1u);
    EXPECT_NE(later.standardOutput.find("    Baseline Δ: Health +0% | New Bad Sectors: +1000 | New Kernel Err: +0 | "
                                        "Added TBW: —\n"),
              std::string::npos)
        << later.standardOutput;
}

// The report keeps its exit status, as check and audit do: the store error is said on standard error.
TEST(DrevonProgram, BaselineThatCannotBeStoredIsReportedAfterTheReport) {
    testsupport::TempDir data("drevon-data");
    testsupport::writeFile(data / "not-a-folder", "");
    const auto run = drevonOn(kMacMini, {"status"}, withDataFolder(data / "not-a-folder"));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.standardOutput, expected("status-" + kMacMini + ".txt"));
    EXPECT_TRUE(run.standardError.starts_with("Baseline store error: ")) << run.standardError;
    EXPECT_EQ(testsupport::occurrences(run.standardError, "\n"), 1u);
}

TEST(DrevonProgram, ReportWritesJsonOrTurkishHtmlByExtension) {
    testsupport::TempDir folder("drevon-report");
    ProgramOptions options;
    options.workingDirectory = folder.path();

    const auto json = drevonOn(kMacMini, {"report", "--out", "r.JSON"}, options);
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_EQ(json.standardOutput, "✅ Exported diagnostic report to " + (folder / "r.JSON").string() + "\n");
    EXPECT_EQ(host::parseJson(testsupport::readFile(folder / "r.JSON")).at("drives").size(), 3u);

    const auto html = drevonOn(kMacMini, {"report", "--out", "r.txt"}, options);
    EXPECT_EQ(html.exitCode, 0);
    const auto page = testsupport::readFile(folder / "r.txt");
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>"));
    EXPECT_NE(page.find("<html lang=\"tr\">"), std::string::npos);
    // A report neither seeds baselines nor needs the data folder.
    EXPECT_FALSE(fs::exists(folder / "Brantovel"));
}

TEST(DrevonProgram, ReportErrors) {
    const auto missing = drevonOn(kMacMini, {"report", "--out"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.standardOutput, "");
    EXPECT_EQ(missing.standardError, "Usage: drevon report --out <path.html|path.json>\n");
    EXPECT_EQ(drevonOn(kMacMini, {"report"}).exitCode, 2);

    testsupport::TempDir folder("drevon-report");
    testsupport::writeFile(folder / "file", "");
    const auto unwritable = drevonOn(kMacMini, {"report", "--out", (folder / "file/r.html").string()});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_EQ(unwritable.standardOutput, "");
    EXPECT_TRUE(unwritable.standardError.starts_with("Report export error: ")) << unwritable.standardError;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

// Scripts read `--json` output with a JSON parser: standard output is one document and nothing else.
TEST(DrevonProgram, EveryJsonRunPrintsOneDocument) {
    testsupport::TempDir folder("drevon-json");
    auto options = withDataFolder(folder.path());
    options.workingDirectory = folder.path();
    const std::vector<std::vector<std::string>> runs{
        {"status", "--json"},  {"smart", "disk3", "--json"}, {"audit", "--json"},
        {"audit", "--out", "audit.md", "--json"}, {"check", "--json"}, {"panics", "--json"},
        {"blockers", "disk3", "--json"}, {"writers", "--json"}, {"triage", "--json"},
    };
    for (const auto& arguments : runs) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const auto run = drevonOn(kMacMini, arguments, options);
        EXPECT_NO_THROW(host::parseJson(run.standardOutput)) << run.standardOutput.substr(0, 200);
    }
}

// Output that never arrived is a failure: a script must not take a report cut off by a full disk for a
// whole one. A verdict status (check's 2) stays; a 0 becomes 1.
TEST(DrevonProgram, OutputThatCannotBeWrittenFailsTheCommand) {
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full < 0) GTEST_SKIP() << "this system has no /dev/full";
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
    };
    for (const auto& c : {Case{{"status"}, 1}, Case{{"writers", "--json"}, 1}, Case{{"--version"}, 1},
                          Case{{"help"}, 1}, Case{{"check"}, 2}}) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        testsupport::TempDir data("drevon-data");
        auto options = withDataFolder(data.path());
        options.machine = testsupport::machineFolder(kMacMini);
        options.standardOutputDescriptor = full;
        const auto run = drevon(c.arguments, options);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.standardError.ends_with("drevon: standard output could not be written: No space left on device\n"))
            << run.standardError;
    }
    ::close(full);
    EXPECT_EQ(drevonOn(kMacMini, {"writers", "--json"}).exitCode, 0);
}

// `make run` builds the bundle's programs and nothing of the tests, benches or fuzz targets.
TEST(DrevonProgram, RunBuildsOnlyTheBundle) {
    const auto buildFolder = fs::path(buildpaths::bundleDir).parent_path();
    if (!fs::exists(buildFolder / "build.ninja")) GTEST_SKIP() << "the build is not a Ninja build";
    const auto commands =
        testsupport::runProgram("/usr/bin/ninja", {"-C", buildFolder.string(), "-t", "commands", "drevon_bundle"});
    ASSERT_EQ(commands.exitCode, 0) << commands.standardError;
    EXPECT_NE(commands.standardOutput.find("Contents/MacOS/drevon-cli"), std::string::npos);
    EXPECT_NE(commands.standardOutput.find("Contents/Resources/bin/diskutil"), std::string::npos);
    for (const auto* part : {"/Tests/", "/bench/", "gtest", "fuzz"}) {
        EXPECT_EQ(commands.standardOutput.find(part), std::string::npos) << part;
    }
    const auto run = testsupport::runProgram("/usr/bin/make", {"-n", "-C", buildpaths::sourceDir, "run"});
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(testsupport::occurrences(run.standardOutput, "cmake --build"), 1u) << run.standardOutput;
    EXPECT_NE(run.standardOutput.find("--target drevon_bundle"), std::string::npos) << run.standardOutput;
}

// What `make run` shows: this machine's drives, as a user without privileges (a root run becomes
// nobody, so no drive is opened).
TEST(DrevonProgram, StatusOnThisMachineListsItsDrives) {
    if (::getuid() != 0) GTEST_SKIP() << "runs as root, which runs the tool as nobody";
    constexpr const char* setpriv = "/usr/bin/setpriv";
    if (::access(setpriv, X_OK) != 0) GTEST_SKIP() << "setpriv is not installed";
    const auto tool = fs::path(buildpaths::bundleDir) / "Contents/MacOS/drevon";
    testsupport::TempDir data("drevon-data");
    fs::permissions(data.path(), fs::perms::all);  // nobody seeds the baselines here
    const auto run = testsupport::runProgram(
        setpriv, {"--reuid=65534", "--regid=65534", "--clear-groups", "--", tool.string(), "status"},
        withDataFolder(data.path()));
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    const std::string heading = "Drevon — Disk Health, Kernel I/O & S.M.A.R.T. Diagnostics (";
    ASSERT_TRUE(run.standardOutput.starts_with(heading)) << run.standardOutput;
    const auto drives = std::stoul(run.standardOutput.substr(heading.size()));
    EXPECT_EQ(testsupport::occurrences(run.standardOutput, "\n[disk"), drives);
    EXPECT_EQ(testsupport::occurrences(run.standardOutput, "\n    Kernel I/O: "), drives);
}

}  // namespace
