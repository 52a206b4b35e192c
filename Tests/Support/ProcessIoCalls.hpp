#pragma once
// How many read and write system calls this process has made so far (from /proc/self/io), so a
// test can count the calls behind one operation.

#include <cstdint>

namespace testsupport {

struct IoCalls {
    std::uint64_t reads = 0;
    std::uint64_t writes = 0;
};

// Zeros when the counters cannot be read.
IoCalls processIoCalls();

}  // namespace testsupport
