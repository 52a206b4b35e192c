#include "DrevonCLI/DrevonCLI.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <string_view>

#include "DrevonCLI/CommandInterruption.hpp"
#include "DrevonCLI/CommandOutput.hpp"
#include "DrevonCLI/CommandArguments.hpp"
#include "DrevonCLI/CommandTable.hpp"
#include "DrevonCLI/DriveInspection.hpp"
#include "DrevonCLI/OptionRules.hpp"
#include "DrevonCLI/UsageText.hpp"
#include "DrevonCore/Services/DriveDataFolder.hpp"
#include "HostPlatform/Linux/CommandProbeWait.hpp"
#include "HostPlatform/Linux/DiskLook.hpp"

namespace drevon::cli {
namespace {

void printUsage() { printOutput(usageText()); }

// A store whose file is damaged starts empty: without a word here, labels or baselines would just vanish.
void tellOfDamagedStore(const std::filesystem::path& storeFile, const std::filesystem::path& keptAs) {
    printErrorLine(fmt::format("Damaged store: {} could not be read and starts empty; the damaged copy was kept as {}",
                               storeFile.string(), keptAs.string()));
}

// Commands that inspect the disks as they stand, asking about them from many places: they read the machine
// once and hand that one look on. Commands that test a disk or follow it over time look anew at each question.
bool inspectsOnce(std::string_view word) {
    constexpr std::array<std::string_view, 7> words{"status", "smart",  "check",   "triage",
                                                    "audit",  "report", "blockers"};
    return std::find(words.begin(), words.end(), word) != words.end();
}

// Commands that show drives alone, nothing of what a disk image holds: the inspections but blockers, and those
// that act on one physical drive (a disk image named to them is refused by name).
bool showsDrivesAlone(std::string_view word) {
    constexpr std::array<std::string_view, 3> onePhysicalDrive{"label", "baseline", "selftest"};
    return (inspectsOnce(word) && word != "blockers") ||
           std::find(onePhysicalDrive.begin(), onePhysicalDrive.end(), word) != onePhysicalDrive.end();
}

// Commands about the disk their first argument names, when it names one (a folder names none: its command reads
// the volume under it, not the disk listing): their programs wait for that disk's probe alone, once between them. A
// kernel name is told once its alias is known.
void tellOfNamedDisk(std::string_view word, const std::string& target) {
    constexpr std::array<std::string_view, 2> aboutOneDisk{"scan", "verify"};
    if (std::find(aboutOneDisk.begin(), aboutOneDisk.end(), word) == aboutOneDisk.end()) return;
    if (!namesDisk(target) || target.starts_with("-")) return;
    const auto typed = typedDiskName(target);
    host::waitForOneDisk(typed);
    if (const auto identifier = normalizedDiskIdentifier(target); identifier != typed) {
        host::waitForOneDisk(identifier);
    }
}

}  // namespace

void DrevonCLI::main(const std::vector<std::string>& processArguments) {
    // Whatever wait an environment kept from elsewhere names is no command's of this program.
    host::takeProbeWaitFromParent();
    observeDamagedStores(tellOfDamagedStore);
    if (processArguments.size() < 2) {
        printUsage();
        exitWithStatus(0);
    }
    const std::string& word = processArguments[1];
    if (word == "--version" || word == "-v" || word == "version") {
        printLine("drevon " + resolveBundledVersion(processArguments.front()));
        return;
    }
    if (word == "--help" || word == "-h" || word == "help") {
        printUsage();
        return;
    }
    // These commands show drives alone: no program of theirs waits for a disk image's probe, and all of them
    // wait once between them. Told before any thread starts.
    if (showsDrivesAlone(word)) {
        host::waitForDrivesOnly();
    } else if (processArguments.size() > 2) {
        tellOfNamedDisk(word, processArguments[2]);
    }
    // Before any command runs, so that an interruption at any moment of it ends the program with 128 + the
    // signal; printing the version or the usage needs no watcher (and its thread would double their time).
    CommandInterruption::install();
    const auto* command = findCommand(word);
    if (command == nullptr) {
        printErrorLine("Unknown command: " + word);
        printUsage();
        exitWithStatus(2);
    }
    const CommandArguments args({processArguments.begin() + 2, processArguments.end()});
    if (const auto refusal = optionRefusal(word, args)) {
        printErrorLine(*refusal);
        exitWithStatus(2);
    }
    std::optional<host::HeldDiskLook> look;
    try {
        if (inspectsOnce(word)) look.emplace();
        command->handler(args);
    } catch (const std::exception& error) {
        // A failure no command foresaw still ends the tool with an error line, never an abort.
        exitWithError("drevon: ", error.what());
    }
}

}  // namespace drevon::cli
