/*
 * Picks the two system call counters out of the key and number pairs of /proc/self/io, passing
 * over the other keys.
 */
#include "Support/ProcessIoCalls.hpp"

#include <fstream>
#include <string>

namespace testsupport {

IoCalls processIoCalls() {
    IoCalls calls;
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "syscr:") calls.reads = value;
        if (key == "syscw:") calls.writes = value;
    }
    return calls;
}

}  // namespace testsupport
