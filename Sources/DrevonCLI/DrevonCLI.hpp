#pragma once
// The `drevon` tool: one command per run. Each command has one handler, which gets the arguments after
// the command word, builds the engines and stores it needs, prints, and either returns (exit status 0)
// or ends the process with its own exit status. The words that reach each handler are listed in
// CommandTable.cpp.

#include <string>
#include <vector>

#include "DrevonCLI/CommandArguments.hpp"

namespace drevon::cli {

struct DrevonCLI {
    // Dispatches on the first argument after the program path; returns when the command ended with
    // status 0, exits the process otherwise.
    static void main(const std::vector<std::string>& processArguments);

    // "v1.2.3 (456)" from the Info.plist two folders above the program as invoked (the bundle's
    // Contents/Info.plist for Contents/MacOS/drevon), else from the bundle that holds the running
    // program, else "v1.0.0 (100)".
    static std::string resolveBundledVersion(const std::string& programPath);

    // Handlers, one per command.
    static void runStatus(const CommandArguments& args);
    static void runTriage(const CommandArguments& args);
    static void runPanics(const CommandArguments& args);
    static void runSurfaceScan(const CommandArguments& args);
    static void runVerify(const CommandArguments& args);
    static void runVerifyCapacity(const CommandArguments& args);
    static void runConsistencyCheck(const CommandArguments& args);
    static void runCacheCliffProfile(const CommandArguments& args);
    static void runSeekTest(const CommandArguments& args);
    static void runHealthGateCheck(const CommandArguments& args);
    static void runDriveLabel(const CommandArguments& args);
    static void runEjectBlockers(const CommandArguments& args);
    static void runSelfTest(const CommandArguments& args);
    static void runTopWriters(const CommandArguments& args);
    static void runFullAudit(const CommandArguments& args);
    static void runBaseline(const CommandArguments& args);
    static void runKernelErrors(const CommandArguments& args);
    static void runReport(const CommandArguments& args);
};

}  // namespace drevon::cli
