/*
 * Maps a command word to the handler that runs it and to the way a disk is passed to that command.
 * The rows sit in one constexpr array: findCommand searches it for DrevonCLI::main, and
 * commandTable hands out the same rows as a view. Words may share a handler, as status and smart
 * do, and the handler gets only the arguments after the word, so it cannot tell which one was
 * typed.
 */
#include "DrevonCLI/CommandTable.hpp"

#include <algorithm>
#include <array>

#include "DrevonCLI/DrevonCLI.hpp"

namespace drevon::cli {
namespace {

// A command is one handler file plus its rows here.
constexpr std::array kCommands{
    CommandEntry{"status", &DrevonCLI::runStatus, "{}"},
    CommandEntry{"smart", &DrevonCLI::runStatus, "{}"},
    CommandEntry{"triage", &DrevonCLI::runTriage, "{}"},
    CommandEntry{"panics", &DrevonCLI::runPanics},
    CommandEntry{"scan", &DrevonCLI::runSurfaceScan, "{}"},
    CommandEntry{"verify", &DrevonCLI::runVerify, "{}"},
    CommandEntry{"verify-capacity", &DrevonCLI::runVerifyCapacity},
    CommandEntry{"consistency", &DrevonCLI::runConsistencyCheck},
    CommandEntry{"cache-cliff", &DrevonCLI::runCacheCliffProfile},
    CommandEntry{"seek-test", &DrevonCLI::runSeekTest},
    CommandEntry{"check", &DrevonCLI::runHealthGateCheck},
    CommandEntry{"label", &DrevonCLI::runDriveLabel, "{} --name Label"},
    CommandEntry{"blockers", &DrevonCLI::runEjectBlockers, "{}"},
    CommandEntry{"selftest", &DrevonCLI::runSelfTest, "{}"},
    CommandEntry{"writers", &DrevonCLI::runTopWriters},
    CommandEntry{"audit", &DrevonCLI::runFullAudit},
    CommandEntry{"baseline", &DrevonCLI::runBaseline, "--reset {}"},
    CommandEntry{"kernel-errors", &DrevonCLI::runKernelErrors},
    CommandEntry{"report", &DrevonCLI::runReport},
};

}  // namespace

// The view points into the static array, so it stays valid for the whole run.
std::span<const CommandEntry> commandTable() { return kCommands; }

const CommandEntry* findCommand(std::string_view word) {
    const auto found = std::find_if(kCommands.begin(), kCommands.end(), [&](const auto& e) { return e.word == word; });
    // The entry belongs to the table and is not to be freed; main answers a null result with the
    // usage text and exit status 2.
    return found == kCommands.end() ? nullptr : &*found;
}

}  // namespace drevon::cli
