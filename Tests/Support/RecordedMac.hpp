#pragma once
// For as long as it lives, this process's host is a recorded Mac, where every disk identifier is its own device
// node: what a report says of "disk4" then does not depend on the disks this machine has attached.

#include "Support/BundleProgram.hpp"
#include "Support/ScopedEnv.hpp"

namespace testsupport {

class OnRecordedMac {
public:
    OnRecordedMac() : machine_("DREVON_HOST_FIXTURE", machineFolder("macbook-pro-nvme").string()) {}

private:
    ScopedEnv machine_;
};

}  // namespace testsupport
