#pragma once
// Pages of a device held in the kernel's cache as a program that maps them holds them (udev's probe reading a new
// disk, a viewer of its blocks): a request to drop them leaves them there, so a read through the cache gets them
// however the medium answers now. Mapped and locked while the medium still reads; let go at scope end.

#include <cstddef>
#include <cstdint>
#include <string>

namespace testsupport {

class PinnedPages {
public:
    // The pages that hold the `length` bytes at `offset` of the device at `device`.
    PinnedPages(const std::string& device, std::uint64_t offset, std::uint64_t length);
    ~PinnedPages();
    PinnedPages(const PinnedPages&) = delete;
    PinnedPages& operator=(const PinnedPages&) = delete;

    // Whether every page is in memory and stays there.
    bool pinned() const { return pinned_; }

private:
    void* mapped_ = nullptr;
    std::size_t length_ = 0;
    bool pinned_ = false;
};

}  // namespace testsupport
