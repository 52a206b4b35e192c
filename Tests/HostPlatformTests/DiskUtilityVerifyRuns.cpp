/*
 * Runs the bundled diskutil on one target under different accounts and helps tests read the
 * answer. The runs share a fixed PATH and differ in the account and its groups. A scope object
 * lends a device node to a group and restores it afterwards, so it has to outlive the runs that
 * need the node.
 */
#include "DiskUtilityVerifyRuns.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "HostPlatform/BuildPaths.hpp"
#include "Support/OrdinaryAccountRun.hpp"

namespace sample {
namespace {

namespace fs = std::filesystem;
using testsupport::ProgramRun;

constexpr const char* kOrdinaryPath = "/usr/local/bin:/usr/bin:/bin";

ProgramRun verifyAs(const std::string& target, std::vector<gid_t> groups) {
    const auto tool = fs::path(buildpaths::bundleDir) / "Contents/Resources/bin/diskutil";
    testsupport::ProgramOptions options;
    options.environment["PATH"] = kOrdinaryPath;
    return testsupport::runAsNobody(tool, {"verifyVolume", target}, groups, options);
}

}  // namespace

ProgramRun verify(const std::string& target) {
    testsupport::ProgramOptions options;
    options.environment["PATH"] = kOrdinaryPath;
    return testsupport::runBundleProgram("Resources/bin/diskutil", {"verifyVolume", target}, options);
}

ProgramRun verifyAsNobody(const std::string& target) { return verifyAs(target, {}); }

ProgramRun verifyAsDiskMember(const std::string& target, gid_t disk) { return verifyAs(target, {disk}); }

bool says(const ProgramRun& run, const std::string& text) {
    return run.standardOutput.find(text) != std::string::npos || run.standardError.find(text) != std::string::npos;
}

std::string notCheckedReason(const ProgramRun& run) {
    const auto at = run.standardError.find(" could not be checked: ");
    // Keeps the text from the marker to the end of the stream. If the marker is absent, the whole
    // output comes back behind "(checked) ", so a failed comparison shows what was printed
    // instead.
    return at == std::string::npos ? "(checked) " + run.standardOutput + run.standardError : run.standardError.substr(at);
}

DiskGroupNode::DiskGroupNode(std::string path, gid_t group) : path_(std::move(path)) {
    struct stat info {};
    // The chain stops at the first failure, so made() is true only if all three calls succeeded.
    // stat comes first because it must see the old owner and mode.
    saved_ = ::stat(path_.c_str(), &info) == 0 && ::chown(path_.c_str(), 0, group) == 0 &&
             ::chmod(path_.c_str(), 0660) == 0;
    owner_ = info.st_uid;
    group_ = info.st_gid;
    // Drops the file type, which chmod does not take: a block device's 060660 becomes 0660.
    mode_ = info.st_mode & 07777;
}

DiskGroupNode::~DiskGroupNode() {
    ::chmod(path_.c_str(), mode_);
    ::chown(path_.c_str(), owner_, group_);
}

}  // namespace sample
