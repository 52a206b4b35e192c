#pragma once
// A test's own image file attached to a free loop device (or a named one), detached again at scope end. Attaching
// needs root and loop devices; where it cannot be done the object says why, so the test can skip.

#include <filesystem>
#include <string>

namespace testsupport {

class AttachedImage {
public:
    enum class Access { readOnly, writable };

    // `device`: the loop device to attach it to (a kernel name such as loop7), when not the first free one.
    explicit AttachedImage(const std::filesystem::path& image, Access access = Access::readOnly,
                           const std::string& device = {});
    ~AttachedImage();
    AttachedImage(const AttachedImage&) = delete;
    AttachedImage& operator=(const AttachedImage&) = delete;

    bool attached() const { return !kernelName_.empty(); }
    const std::string& kernelName() const { return kernelName_; }  // loop7
    const std::string& failure() const { return failure_; }

    // Detaches now (also done at scope end); true when the device let go of the image.
    bool detach();

private:
    std::string kernelName_;
    std::string failure_;
};

}  // namespace testsupport
