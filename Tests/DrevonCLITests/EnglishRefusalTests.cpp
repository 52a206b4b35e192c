// The command line speaks English whatever the system's language: a refusal of every command, under a Turkish
// locale, is said in English. The commands come from the tool's own table, so a new one must say how it refuses.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "DrevonCLI/CommandTable.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/TempDir.hpp"

namespace {

// Letters only Turkish writes.
bool holdsTurkishLetters(const std::string& text) {
    for (const char* letter : {"ç", "ğ", "ı", "ö", "ş", "ü", "Ç", "Ğ", "İ", "Ö", "Ş", "Ü"}) {
        if (text.find(letter) != std::string::npos) return true;
    }
    return false;
}

TEST(EnglishRefusals, EveryCommandRefusesInEnglishUnderATurkishLocale) {
    testsupport::TempDir home("drevon-turkish-refusals");
    const auto empty = (home / "empty").string();
    const auto missing = (home / "missing").string();
    std::filesystem::create_directories(empty);
    // How each command is made to refuse; none for a command that takes nothing it could refuse.
    const std::map<std::string, std::vector<std::string>> refusals = {
        {"status", {"disk99"}},           {"smart", {"disk99"}},           {"triage", {"disk99"}},          {"panics", {"--days", "x"}},
        {"selftest", {"disk99"}},         {"scan", {missing}},             {"verify", {missing}},
        {"consistency", {empty}},         {"seek-test", {empty}},          {"cache-cliff", {missing}},
        {"verify-capacity", {missing}},   {"check", {}},                   {"label", {"disk99"}},
        {"blockers", {missing}},          {"writers", {"--top", "x"}},     {"audit", {"--hours", "x"}},
        {"baseline", {"--reset", "disk99"}}, {"kernel-errors", {"--hours", "x"}}, {"report", {"--out", missing + "/r.html"}},
    };
    auto options = testsupport::onSimulatedMachine("linux-vm-nothing-read");
    options.environment["HOME"] = home.path().string();
    options.environment["XDG_CONFIG_HOME"] = (home / "config").string();
    options.environment["XDG_DATA_HOME"] = (home / "data").string();
    options.environment["LANG"] = "tr_TR.UTF-8";
    options.environment["LC_ALL"] = "tr_TR.UTF-8";
    options.environment["LANGUAGE"] = "tr";
    for (const auto& entry : drevon::cli::commandTable()) {
        const std::string command(entry.word);
        SCOPED_TRACE(command);
        const auto refusal = refusals.find(command);
        ASSERT_NE(refusal, refusals.end()) << "say how " << command << " refuses";
        if (refusal->second.empty()) continue;
        std::vector<std::string> arguments{command};
        arguments.insert(arguments.end(), refusal->second.begin(), refusal->second.end());
        const auto run = testsupport::drevon(arguments, options);
        EXPECT_NE(run.exitCode, 0) << run.standardOutput;
        EXPECT_FALSE(run.standardError.empty()) << run.standardOutput;
        EXPECT_FALSE(holdsTurkishLetters(run.standardOutput + run.standardError))
            << run.standardOutput << run.standardError;
    }
}

}  // namespace
