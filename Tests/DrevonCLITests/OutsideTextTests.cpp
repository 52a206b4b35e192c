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

// Clears the screen, retitles the window, forges a report line of its own, goes on with a name whose override
// makes it read "exe.jpg" and forges another line for a reader that breaks lines at Unicode's separators, behind
// bidirectional marks, in JSON's notation.
constexpr std::string_view kHostileJson =
    R"(\u001b[2J\u001b]0;owned\u0007\nFORGED [CRITICAL] \u009b31m\u202egpj.exe\u2028FORGED\u2029\u200f\u061c)";
constexpr std::string_view kHostile = "\x1b[2J\x1b]0;owned\x07\nFORGED [CRITICAL] \xc2\x9b" "31m\xe2\x80\xae" "gpj.exe"
                                      "\xe2\x80\xa8" "FORGED\xe2\x80\xa9\xe2\x80\x8f\xd8\x9c";

// Any byte a terminal acts on, other than the line ends of the tool's own lines, any line or paragraph separator
// (U+2028, U+2029) and any bidirectional mark, embedding, override or isolate (U+061C, U+200E, U+200F,
// U+202A–U+202E, U+2066–U+2069).
bool hasControlCharacter(std::string_view text) {
    const auto at = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0; };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = at(i);
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return true;
        if (byte == 0xC2 && at(i + 1) >= 0x80 && at(i + 1) <= 0x9F) return true;
        if (byte == 0xE2 && at(i + 1) == 0x80 && at(i + 2) >= 0xAA && at(i + 2) <= 0xAE) return true;
        if (byte == 0xE2 && at(i + 1) == 0x80 && (at(i + 2) == 0xA8 || at(i + 2) == 0xA9)) return true;
        if (byte == 0xE2 && at(i + 1) == 0x80 && (at(i + 2) == 0x8E || at(i + 2) == 0x8F)) return true;
        if (byte == 0xD8 && at(i + 1) == 0x9C) return true;
        if (byte == 0xE2 && at(i + 1) == 0x81 && at(i + 2) >= 0xA6 && at(i + 2) <= 0xA9) return true;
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
    const std::string shown = "�[2J�]0;owned��FORGED [CRITICAL] �31m�gpj.exe";
    EXPECT_GE(testsupport::occurrences(everything, shown), 4u) << everything;
}

// JSON escapes them, so its text acts on no terminal and reorders nothing, and its values read back whole.
TEST_F(HostileStrings, JsonKeepsThemAsTheyAre) {
    for (const auto& arguments : std::vector<std::vector<std::string>>{{"status", "--json"}, {"writers", "--json"}}) {
        const auto run = drevon(arguments);
        EXPECT_FALSE(hasControlCharacter(run.standardOutput)) << run.standardOutput;
        EXPECT_TRUE(holdsText(host::parseJson(run.standardOutput), kHostile)) << ::testing::PrintToString(arguments);
    }
}

// The exported documents, in every form: the name still reads "gpj.exe" behind a visible mark, and no line of a
// document is one the name forged.
TEST_F(HostileStrings, ExportsShowTheOverrideInsteadOfReversingTheName) {
    const testsupport::TempDir exports("drevon-exports");
    struct Form {
        std::string command;
        std::string file;
        std::string shown;
    };
    const std::vector<Form> forms{
        {"report", "report.html", "�gpj.exe"},
        {"report", "report.json", R"(\u202egpj.exe)"},
        {"audit", "audit.md", "�gpj.exe"},
        {"audit", "audit.html", "�gpj.exe"},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.file);
        const auto path = exports / form.file;
        const auto run = drevon({form.command, "--out", path.string()});
        ASSERT_EQ(run.exitCode, 0) << run.standardError;
        const auto text = testsupport::readFile(path);
        EXPECT_FALSE(hasControlCharacter(text));
        EXPECT_NE(text.find(form.shown), std::string::npos) << text;
        for (const auto& line : testsupport::linesOf(text)) EXPECT_FALSE(line.starts_with("FORGED")) << line;
    }
}

}  // namespace
