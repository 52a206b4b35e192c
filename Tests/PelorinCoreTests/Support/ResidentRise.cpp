#include "PelorinCoreTests/Support/ResidentRise.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace testsupport {
namespace {

// One "Vm…:  1234 kB" line of this process's status, in bytes.
std::uint64_t statusBytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == key + ":") {
            std::uint64_t kibibytes = 0;
            status >> kibibytes;
            return kibibytes * 1024;
        }
    }
    ADD_FAILURE() << "no " << key << " in /proc/self/status";
    return 0;
}

}  // namespace

std::uint64_t residentRise(const std::function<void()>& work) {
    // "5" sets the high-water mark back to the present resident size.
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5" << std::flush;
    EXPECT_TRUE(reset) << "the resident peak could not be reset";
    const auto before = statusBytes("VmRSS");
    work();
    const auto peak = statusBytes("VmHWM");
    return peak > before ? peak - before : 0;
}

}  // namespace testsupport
