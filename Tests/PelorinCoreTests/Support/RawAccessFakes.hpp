#pragma once
// Stand-ins for raw access tests: a machine whose plain opens can be refused, whose escalation
// helper is this test program playing a part, whose disk utility answers from a table and records
// its runs, whose disks' volume paths are set by the test, and whose clock only moves when a test
// moves it.

#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "FerrowCoreTests/RecordingDiskUtility.hpp"
#include "HostPlatform/Clock.hpp"
#include "PelorinCore/Engine/RawAccessHost.hpp"
#include "Support/TempDir.hpp"

namespace rawaccess {

// What the helper does when this program is started as it: exit with `status` after writing
// `stderrText`; or pass `sendPath` opened read-only (read-write with `sendWritable`), with `extra`
// further descriptors in the same message; or never answer.
struct HelperPart {
    int status = 0;
    std::string stderrText;
    std::optional<std::filesystem::path> sendPath;
    bool sendWritable = false;
    int extra = 0;
    bool hang = false;

    static HelperPart sending(std::filesystem::path path, bool writable = false, int extra = 0) {
        HelperPart part;
        part.sendPath = std::move(path);
        part.sendWritable = writable;
        part.extra = extra;
        return part;
    }
    static HelperPart exiting(int status, std::string stderrText = "") {
        HelperPart part;
        part.status = status;
        part.stderrText = std::move(stderrText);
        return part;
    }
    static HelperPart hanging() {
        HelperPart part;
        part.hang = true;
        return part;
    }
};

class FakeMachine : public pelorin::RawAccessHost {
public:
    FakeMachine();
    ~FakeMachine() override;

    // Plain opens of `path` fail with `error`; other paths open as files.
    void refuse(const std::string& path, int error) { refused_[path] = error; }
    void playHelper(const HelperPart& part);
    void removeHelper() { helperMissing_ = true; }
    // The host's own helper (the stand-in of the bundle) instead of this program.
    void useHostHelper() { hostHelper_ = true; }
    void setKnownDisks(bool known) { knownDisks_ = known; }
    // A kernel device path of this machine that stands for `alias`.
    void setDiskAlias(const std::string& devicePath, const std::string& alias) { aliases_[devicePath] = alias; }
    // The kernel node an alias path opens; without one a path is its own node.
    void setDeviceNode(const std::string& devicePath, const std::string& node) { nodes_[devicePath] = node; }
    // The disk list the disk utility prints: `wholeDisk` beside another disk.
    void listDisks(const std::string& wholeDisk, const std::vector<std::string>& partitions,
                   const std::vector<std::string>& apfsVolumes);
    void setVolumePath(const std::string& bsdName, const std::string& path) { volumePaths_[bsdName] = path; }
    void withoutDiskArbitration() { diskArbitration_ = false; }
    // A Linux host: nothing but the device's permissions refuses the boot disk.
    void withoutBootDiskIntegrityProtection() { integrityProtection_ = false; }
    void runAsRoot() { root_ = true; }
    // A Linux host, which reads a mounted disk raw as it is (a Mac unmounts it first).
    void readMountedDisksAsTheyAre() { unmounts_ = false; }

    // Unmounting and mounting succeed unless the test answers otherwise.
    ferrowtest::RecordingDiskUtility& diskUtilityTool() { return *diskUtility_; }
    const std::vector<std::string>& diskUtilityRuns() const { return diskUtility_->runs; }
    // The helper's arguments.
    std::vector<std::string> helperArguments() const;

    host::ManualClock& manualClock() { return clock_; }
    const std::filesystem::path& folder() const { return dir_.path(); }

    int openReadOnly(const std::string& path) override;
    std::filesystem::path authorizationHelperPath() override;
    bool isKnownDisk(const std::string&) override { return knownDisks_; }
    std::optional<std::string> diskAliasOf(const std::string& devicePath) override;
    std::string deviceNodeOf(const std::string& devicePath) override {
        const auto it = nodes_.find(devicePath);
        return it != nodes_.end() ? it->second : devicePath;
    }
    bool hasBootDiskIntegrityProtection() override { return integrityProtection_; }
    bool runsAsRoot() override { return root_; }
    bool unmountsForRawAccess() override { return unmounts_; }
    std::shared_ptr<const ferrow::DiskUtilityTool> diskUtility() override { return diskUtility_; }
    std::unique_ptr<host::DiskArbitration> diskArbitration() override;
    const host::Clock& clock() override { return clock_; }

private:
    testsupport::TempDir dir_{"pelorin-rawaccess"};
    std::shared_ptr<ferrowtest::RecordingDiskUtility> diskUtility_ =
        std::make_shared<ferrowtest::RecordingDiskUtility>();
    std::map<std::string, int> refused_;
    std::map<std::string, std::string> volumePaths_;
    std::map<std::string, std::string> aliases_;
    std::map<std::string, std::string> nodes_;
    bool helperMissing_ = false;
    bool hostHelper_ = false;
    bool knownDisks_ = true;
    bool diskArbitration_ = true;
    bool integrityProtection_ = true;
    bool root_ = false;
    bool unmounts_ = true;
    host::ManualClock clock_;
};

// The number of descriptors this process has open.
int openDescriptorCount();
// True when this process has no child left to reap.
bool noChildrenLeft();

}  // namespace rawaccess
