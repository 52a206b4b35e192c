#pragma once
// How much memory a piece of work really touched: the rise of this process's resident size to its peak
// while the work ran, as the kernel keeps it (its high-water mark is reset first).

#include <cstdint>
#include <functional>

namespace testsupport {

// Bytes by which the resident peak rose above the resident size before `work`.
std::uint64_t residentRise(const std::function<void()>& work);

}  // namespace testsupport
