// Strings from outside the program (a drive's model, a USB bridge's serial number, a process's name) that
// carry escape sequences and line breaks, run through every command that prints them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "HostPlatform/JsonCodec.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/TempDir.hpp"
#include "Support/TextOccurrences.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramOptions;
using testsupport::ProgramRun;

const std::string kMacMini = "mac-mini-usb-ssd-failing-hdd";

// Clears the screen, retitles the window and forges a report line of its own, in JSON's notation.
constexpr std::string_view kHostileJson = R"(\u001b[2J\u001b]0;owned\u0007\nFORGED [CRITICAL] \u009b31m)";
constexpr std::string_view kHostile = "\x1b[2J\x1b]0;owned\x07\nFORGED [CRITICAL] \xc2\x9b" "31m";

// Any byte a terminal acts on, other than the line ends of the tool's own lines.
bool hasControlCharacter(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return true;
        if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) return true;
    }
    return false;
}

bool holdsText(const host::Json& json, std::string_view text) {
    if (json.is_string()) return json.get<std::string>().find(text) != std::string::npos;
    if (!json.is_structured()) return false;
    for (const auto& item : json) {
        if (holdsText(item, text)) return true;
    }
    return false;
}

// The failing-HDD Mac mini whose SATA SSD names itself, whose USB bridge gives its serial number, and one of whose
// processes is called, with the hostile string.
class HostileStrings : public ::testing::Test {
protected:
    HostileStrings() {
        fs::copy(testsupport::machineFolder(kMacMini), machine_, fs::copy_options::recursive);
        replaceIn("diskarbitration.json", "Samsung SSD 860 EVO 500GB", std::string(kHostileJson));
        replaceIn("smartctl/disk0.json", "Samsung SSD 860 EVO 500GB", std::string(kHostileJson));
        replaceIn("ioreg.json", "123456789012", std::string(kHostileJson));
        replaceIn("processes.json", "/usr/bin/rsync", "/usr/bin/rsync" + std::string(kHostileJson));
    }

    ProgramRun drevon(const std::vector<std::string>& arguments) const {
        ProgramOptions options;
        options.machine = machine_;
        options.environment["XDG_DATA_HOME"] = data_.path().string();
        return testsupport::runBundleProgram("MacOS/drevon", arguments, options);
    }

private:
    void replaceIn(const std::string& file, const std::string& from, const std::string& to) const {
        auto text = testsupport::readFile(machine_ / file);
        ASSERT_NE(text.find(from), std::string::npos) << file;
        for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
        testsupport::writeFile(machine_ / file, text);
    }

    testsupport::TempDir copy_{"drevon-machine"};
    fs::path machine_ = copy_ / kMacMini;
    testsupport::TempDir data_{"drevon-data"};
};

TEST_F(HostileStrings, TextOutputShowsTheirControlCharactersAsPlaceholders) {
    const std::vector<std::vector<std::string>> runs{
        {"status"}, {"audit"},    {"check"},  {"triage", "disk0"}, {"baseline"}, {"label", "disk0", "--name", "Boot"},
        {"label", "disk0"}, {"selftest", "disk0"}, {"writers"},
    };
    std::string everything;
    for (const auto& arguments : runs) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const auto run = drevon(arguments);
        EXPECT_FALSE(hasControlCharacter(run.standardOutput)) << run.standardOutput;
        EXPECT_FALSE(hasControlCharacter(run.standardError)) << run.standardError;
        for (const auto& line : testsupport::linesOf(run.standardOutput)) EXPECT_FALSE(line.starts_with("FORGED"));
        everything += run.standardOutput;
    }
    const std::string shown = "�[2J�]0;owned��FORGED [CRITICAL] �31m";
    EXPECT_GE(testsupport::occurrences(everything, shown), 4u) << everything;
}

TEST_F(HostileStrings, JsonKeepsThemAsTheyAre) {
    for (const auto& arguments : std::vector<std::vector<std::string>>{{"status", "--json"}, {"writers", "--json"}}) {
        const auto run = drevon(arguments);
        EXPECT_TRUE(holdsText(host::parseJson(run.standardOutput), kHostile)) << ::testing::PrintToString(arguments);
    }
}

}  // namespace
