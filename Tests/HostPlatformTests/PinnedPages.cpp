/*
 * Maps the whole pages around a byte range of a device, shared and read-only, then asks the kernel
 * which of them are resident; the destructor unmaps them. If the open or the mapping fails,
 * nothing stays mapped and pinned() is false.
 */
#include "PinnedPages.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "HostPlatform/FileDescriptor.hpp"

namespace testsupport {

PinnedPages::PinnedPages(const std::string& device, std::uint64_t offset, std::uint64_t length) {
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    // mmap takes only page-aligned offsets, so the range grows outwards: with 4096-byte pages,
    // offset 5000 and length 4000 give start 4096 and length_ 8192.
    const auto start = offset / page * page;
    length_ = static_cast<std::size_t>((offset + length + page - 1) / page * page - start);
    const host::FileDescriptor file(::open(device.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.isOpen()) return;
    // Populated and locked by the mapping itself: the sanitizers take mlock for a call that does nothing.
    void* mapped = ::mmap(nullptr, length_, PROT_READ, MAP_SHARED | MAP_POPULATE | MAP_LOCKED, file.get(),
                          static_cast<off_t>(start));
    if (mapped == MAP_FAILED) return;
    mapped_ = mapped;
    std::vector<unsigned char> resident(length_ / page);
    pinned_ = ::mincore(mapped_, length_, resident.data()) == 0 &&
              std::all_of(resident.begin(), resident.end(), [](unsigned char in) { return (in & 1) != 0; });
}

PinnedPages::~PinnedPages() {
    if (mapped_ != nullptr) ::munmap(mapped_, length_);
}

}  // namespace testsupport
