/*
 * Stacks a loop device on a failing medium: the medium is served first, then its file is attached,
 * and the first step to fail supplies the reason in `unavailable_`. `device_` stays unset when the
 * medium is not served, and is set but unattached when losetup fails.
 */
#include "Support/FailingMediumDevice.hpp"

namespace testsupport {

FailingMediumDevice::FailingMediumDevice(const std::filesystem::path& folder, std::uint64_t bytes,
                                         std::chrono::milliseconds delayPerRead,
                                         const std::optional<std::filesystem::path>& image,
                                         FailingMedium::Access access,
                                         const std::optional<FailingMedium::WriteCache>& cache)
    : medium_(folder, bytes, delayPerRead, image, access, cache), unavailable_(medium_.unavailable()) {
    if (unavailable_) return;
    device_.emplace(medium_.file(), access == FailingMedium::Access::writable ? AttachedImage::Access::writable
                                                                              : AttachedImage::Access::readOnly);
    if (!device_->attached()) unavailable_ = device_->failure();
}

FailingMediumDevice::~FailingMediumDevice() {
    // A read held on the medium would keep the device attached until it returned.
    if (!unavailable_) medium_.injectFaults({});
    // Comes before the members are destroyed, because the medium cannot be unmounted while the
    // loop device holds its file open.
    detach();
}

std::string FailingMediumDevice::kernelName() const { return device_ ? device_->kernelName() : std::string(); }

bool FailingMediumDevice::detach() {
    // Having nothing attached counts as success, so repeated calls are harmless.
    if (!device_ || !device_->attached()) return true;
    return device_->detach();
}

}  // namespace testsupport
