/*
 * Starts command-line tools as child processes and turns their exit status and output into gtest
 * verdicts, packet tables or frame counts. Every run goes through runMediaTool; the yes-or-no
 * checks add runsCleanly, while packets and videoDecodes parse standard output themselves.
 * sampleContent stands apart and builds reproducible input without a tool.
 */
#include "PelorinCoreTests/Support/MediaTools.hpp"

#include <algorithm>
#include <random>
#include <sstream>

#include "VyraKit/System/VyraProcessRunner.hpp"

namespace testsupport {

ToolRun runMediaTool(const std::filesystem::path& tool, const std::vector<std::string>& arguments) {
    if (!std::filesystem::exists(tool)) {
        // ADD_FAILURE lets the test go on, so the caller gets an empty run whose exit code is -1,
        // which also fails the verdicts built on it.
        ADD_FAILURE() << tool << " is missing: run scripts/setup.sh";
        return {};
    }
    const auto result = vyra::VyraProcessRunner::run(tool, arguments, std::nullopt, std::nullopt, true);
    // Building the string from a range keeps zero bytes in the output.
    return {result.exitCode, std::string(result.stdout.begin(), result.stdout.end()), result.stderrString()};
}

testing::AssertionResult runsCleanly(const std::filesystem::path& tool, const std::vector<std::string>& arguments) {
    const auto run = runMediaTool(tool, arguments);
    if (run.exitCode == 0 && run.standardError.empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << tool.filename() << " exited " << run.exitCode << ": " << run.standardError;
}

testing::AssertionResult imageOpens(const std::filesystem::path& file) {
    // With this option identify's exit status reflects warnings too.
    return runsCleanly(identifyTool, {"-regard-warnings", file.string()});
}

testing::AssertionResult pdfChecksOut(const std::filesystem::path& file) {
    return runsCleanly(qpdfTool, {"--check", file.string()});
}

testing::AssertionResult archiveTestsOK(const std::filesystem::path& file) {
    return runsCleanly(unzipTool, {"-tq", file.string()});
}

std::vector<Packet> packets(const std::filesystem::path& recording) {
    const auto run = runMediaTool(ffprobeTool, {"-v", "error", "-show_entries", "packet=pos,size", "-of", "csv=p=0",
                                                recording.string()});
    std::vector<Packet> found;
    std::istringstream lines(run.standardOutput);
    for (std::string line; std::getline(lines, line);) {
        // A packet with side data ends its line in a comma and is followed by an empty one.
        const auto comma = line.find(',');
        if (comma == std::string::npos) continue;
        // The size comes first on the line: "1200,4096" becomes at 4096 and size 1200. A comma
        // after the position does no harm, since stoul stops there.
        found.push_back({std::stoul(line.substr(comma + 1)), std::stoul(line.substr(0, comma))});
    }
    // Ordering by position makes the result independent of the order in which ffprobe lists the
    // packets.
    std::ranges::sort(found, {}, &Packet::at);
    return found;
}

testing::AssertionResult videoDecodes(const std::filesystem::path& file, int expectedFrames) {
    const auto run =
        runMediaTool(ffprobeTool, {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                   "stream=nb_read_frames", "-of", "csv=p=0", file.string()});
    if (run.exitCode != 0 || !run.standardError.empty()) {
        return testing::AssertionFailure() << "ffprobe exited " << run.exitCode << ": " << run.standardError;
    }
    // The whole output is compared, newline included: 25 frames must read "25\n", so extra lines
    // or a missing count fail.
    if (run.standardOutput != std::to_string(expectedFrames) + "\n") {
        return testing::AssertionFailure() << "ffprobe read frames: " << run.standardOutput;
    }
    return testing::AssertionSuccess();
}

std::string sampleContent(std::size_t size, bool noise, unsigned seed) {
    // The standard fixes the sequence of mt19937, so a seed gives the same numbers with every
    // library.
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < size) {
        if (noise) {
            text += static_cast<char>(random());
        } else {
            text += "entry " + std::to_string(random() % 100'000) + " of the log\n";
        }
    }
    // A log line can overshoot the size, so the last one is cut to make the length exact.
    text.resize(size);
    return text;
}

}  // namespace testsupport
