#pragma once
// Runs of the bundle's disk utility verifying a volume, as a user would run it (a PATH without /sbin): as root,
// as nobody, and as a member of the disk group, whose loop device node is lent to that group for the test.

#include <sys/types.h>

#include <string>

#include "Support/BundleProgram.hpp"

namespace sample {

testsupport::ProgramRun verify(const std::string& target);
// As nobody, who may not open the machine's disks.
testsupport::ProgramRun verifyAsNobody(const std::string& target);
// As a member of the disk group, who may read the disk but not the kernel's log.
testsupport::ProgramRun verifyAsDiskMember(const std::string& target, gid_t disk);

bool says(const testsupport::ProgramRun& run, const std::string& text);

// What the verification says once it could not be checked: the reason after the volume's name.
std::string notCheckedReason(const testsupport::ProgramRun& run);

// The node of a loop device as udev leaves a disk: the disk group may read it. Put back at scope end.
class DiskGroupNode {
public:
    DiskGroupNode(std::string path, gid_t group);
    ~DiskGroupNode();
    DiskGroupNode(const DiskGroupNode&) = delete;
    DiskGroupNode& operator=(const DiskGroupNode&) = delete;
    bool made() const { return saved_; }

private:
    std::string path_;
    bool saved_ = false;
    uid_t owner_ = 0;
    gid_t group_ = 0;
    mode_t mode_ = 0600;
};

}  // namespace sample
