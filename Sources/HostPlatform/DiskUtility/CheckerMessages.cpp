#include "HostPlatform/DiskUtility/CheckerMessages.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>

#include "HostPlatform/Linux/SysfsFile.hpp"

namespace host {
namespace {

// strerror(EIO), and the library's words for a read that came back short.
constexpr std::array<std::string_view, 2> kReadErrorTexts = {"Input/output error", "short read"};

void add(std::vector<CheckerProblem>& problems, std::string text, std::size_t firstLine, std::size_t lastLine) {
    if (!text.empty()) problems.push_back({std::move(text), firstLine, lastLine});
}

bool carriesReadErrorText(std::string_view line) {
    return std::any_of(kReadErrorTexts.begin(), kReadErrorTexts.end(),
                       [&](std::string_view error) { return line.find(error) != std::string_view::npos; });
}

// The problem in a line that ends with an answered question: the text before the question's sentence,
// or none when the question stands alone.
std::optional<std::string> problemBeforeQuestion(std::string_view line) {
    const auto question = line.rfind('?');
    const auto sentenceEnd = line.substr(0, question).rfind(". ");
    if (sentenceEnd == std::string_view::npos) return std::nullopt;
    return trimmedText(line.substr(0, sentenceEnd + 1));
}

bool endsWithAnswer(std::string_view line, std::string_view answer) {
    const auto text = trimmedText(line);
    return text.ends_with(answer) && text.size() > answer.size() && text[text.size() - answer.size() - 1] == '?';
}

// Problems put as questions that were answered `answer` ("no", "n"), in order of their lines; a question alone
// asks about the line before.
std::vector<CheckerProblem> answeredQuestions(const std::vector<std::string_view>& lines, std::string_view answer) {
    std::vector<CheckerProblem> problems;
    std::optional<std::size_t> previous;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!endsWithAnswer(lines[i], " " + std::string(answer))) {
            previous = i;
            continue;
        }
        if (const auto problem = problemBeforeQuestion(lines[i])) {
            add(problems, *problem, i, i);
        } else if (previous) {
            add(problems, trimmedText(lines[*previous]), *previous, i);
        }
        previous.reset();
    }
    return problems;
}

// The decimal number that follows `before` in the line; none when there is none or it does not fit.
std::optional<std::uint64_t> numberAfter(std::string_view line, std::string_view before) {
    const auto at = line.find(before);
    if (at == std::string_view::npos) return std::nullopt;
    const auto digits = line.substr(at + before.size());
    std::uint64_t value = 0;
    std::size_t count = 0;
    for (; count < digits.size() && digits[count] >= '0' && digits[count] <= '9'; ++count) {
        const auto digit = static_cast<std::uint64_t>(digits[count] - '0');
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    if (count == 0) return std::nullopt;
    return value;
}

// Unit `index` at each of the sizes it may have; sizes whose range would not fit are left out.
std::vector<DeviceByteRange> unitAtEachSize(std::uint64_t index, std::initializer_list<std::uint64_t> sizes) {
    std::vector<DeviceByteRange> ranges;
    for (const auto size : sizes) {
        if (index <= (UINT64_MAX - size) / size) ranges.push_back({index * size, size});
    }
    return ranges;
}

// Whether the line starts with the program's name as it was run, "e2fsck: " or "/usr/sbin/e2fsck: ".
bool startsWithProgramName(std::string_view line, std::string_view program) {
    const auto colon = line.find(": ");
    if (colon == std::string_view::npos) return false;
    const auto name = line.substr(0, colon);
    if (name == program) return true;
    return name.starts_with('/') && name.ends_with(program) && name[name.size() - program.size() - 1] == '/' &&
           name.find(' ') == std::string_view::npos;
}

// Problems in order of their lines.
std::vector<CheckerProblem> inLineOrder(std::vector<CheckerProblem> problems) {
    std::stable_sort(problems.begin(), problems.end(),
                     [](const CheckerProblem& a, const CheckerProblem& b) { return a.firstLine < b.firstLine; });
    return problems;
}

}  // namespace

std::vector<CheckerProblem> e2fsckFindings(const std::vector<std::string_view>& lines) {
    return answeredQuestions(lines, "no");
}

std::vector<CheckerProblem> exfatFindings(const std::vector<std::string_view>& lines) {
    auto problems = answeredQuestions(lines, "n");
    constexpr std::string_view kError = "ERROR: ";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto line = lines[i];
        if (line.starts_with(kError) && !endsWithAnswer(line, " n")) {
            add(problems, trimmedText(line.substr(kError.size())), i, i);
        }
    }
    return inLineOrder(std::move(problems));
}

std::vector<CheckerProblem> fatFindings(const std::vector<std::string_view>& lines) {
    std::vector<CheckerProblem> problems;
    std::optional<std::size_t> path;  // a file's path, waiting for the problem of that file below it
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto line = lines[i];
        if (line.starts_with(' ') || line.starts_with('\t')) {
            if (path) add(problems, std::string(lines[*path]) + ": " + trimmedText(line), *path, i);
            path.reset();
            continue;
        }
        path.reset();
        // Its version, its closing words and its count of files ("/dev/loop4: 3 files, 12/8167 clusters").
        if (line.starts_with("fsck.fat ") || line == "Leaving filesystem unchanged." ||
            line.find(" files, ") != std::string_view::npos) {
            continue;
        }
        if (line.starts_with('/')) {
            path = i;
        } else {
            add(problems, trimmedText(line), i, i);
        }
    }
    return problems;
}

bool isE2fsckReadFailure(std::string_view line) {
    // Its findings start with what they are about ("Entry 'x' in /Input/output error (13) …"); its own errors do not.
    const bool ownMessage =
        line.starts_with("Error") || line.starts_with("Warning") || startsWithProgramName(line, "e2fsck");
    return ownMessage && carriesReadErrorText(line);
}

bool isFatReadFailure(std::string_view line) {
    return (line.starts_with("Got ") && line.find(" bytes instead of ") != std::string_view::npos) ||
           (line.starts_with("Read ") && line.find(" bytes at ") != std::string_view::npos) ||
           line.starts_with("Failed to read ");
}

bool isExfatReadFailure(std::string_view line) {
    if (line.starts_with("ERROR: ")) return line.starts_with("ERROR: failed to read");  // else a file's path follows
    return line.starts_with("failed to read") || line.find("read failed") != std::string_view::npos ||
           line.ends_with(": Input/output error");
}

bool isE2fsckInvalidSuperblock(std::string_view line) {
    if (!startsWithProgramName(line, "e2fsck") && !line.starts_with("ext2fs_open2: ")) return false;
    constexpr std::array<std::string_view, 3> kInvalid = {
        "Superblock invalid", "Corruption found in superblock", "Superblock checksum does not match superblock"};
    return std::any_of(kInvalid.begin(), kInvalid.end(),
                       [&](std::string_view words) { return line.find(words) != std::string_view::npos; });
}

std::vector<DeviceByteRange> e2fsckReadRanges(std::string_view line) {
    if (!isE2fsckReadFailure(line)) return {};
    const auto block = numberAfter(line, "block ");
    return block ? unitAtEachSize(*block, {1024, 2048, 4096, 65536}) : std::vector<DeviceByteRange>{};
}

std::vector<DeviceByteRange> fatReadRanges(std::string_view line) {
    if (!isFatReadFailure(line)) return {};
    const auto offset = numberAfter(line, " at ");
    // "Got <got> bytes instead of <wanted> at …" and "Read <wanted> bytes at …".
    const auto wanted = line.starts_with("Got ") ? numberAfter(line, " instead of ") : numberAfter(line, "Read ");
    if (!offset || !wanted || *wanted == 0) return {};
    return {{*offset, *wanted}};
}

std::vector<DeviceByteRange> exfatReadRanges(std::string_view line) {
    if (!isExfatReadFailure(line)) return {};
    if (line.find("boot sector") != std::string_view::npos) return {{0, 512}};
    const auto sector = numberAfter(line, "sector(");
    return sector ? unitAtEachSize(*sector, {512, 1024, 2048, 4096}) : std::vector<DeviceByteRange>{};
}

std::optional<FolderCount> exfatCountIn(std::string_view line) {
    // Its last words, after the device's name, which may hold anything: the count is read from the line's end.
    constexpr std::string_view kFolders = ". directories ";
    const auto at = line.rfind(kFolders);
    if (at == std::string_view::npos) return std::nullopt;
    const auto count = line.substr(at + 1);
    const auto folders = numberAfter(count, "directories ");
    const auto files = numberAfter(count, ", files ");
    if (!folders || !files || !count.ends_with(", files " + std::to_string(*files))) return std::nullopt;
    return FolderCount{*folders, *files};
}

std::optional<FolderCount> fatCountIn(std::string_view line) {
    // Its last words, after the device's name, which may hold anything: the count is read from the line's end.
    const auto at = line.rfind(": ");
    if (at == std::string_view::npos || !line.ends_with(" clusters")) return std::nullopt;
    const auto count = line.substr(at + 2);
    const auto entries = numberAfter(count, "");
    if (!entries || !count.starts_with(std::to_string(*entries) + " files, ")) return std::nullopt;
    return FolderCount{0, *entries};
}

}  // namespace host
