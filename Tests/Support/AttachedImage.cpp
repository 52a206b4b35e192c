#include "Support/AttachedImage.hpp"

#include <unistd.h>

#include "Support/BundleProgram.hpp"

namespace testsupport {

namespace {

constexpr const char* losetup = "/usr/sbin/losetup";

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

AttachedImage::AttachedImage(const std::filesystem::path& image, Access access) {
    if (::geteuid() != 0) {
        failure_ = "attaching a loop device needs root";
        return;
    }
    std::vector<std::string> arguments{"--find", "--show", image.string()};
    if (access == Access::readOnly) arguments.insert(arguments.begin() + 2, "--read-only");
    const auto run = runProgram(losetup, arguments);
    const auto device = firstLine(run.standardOutput);
    if (run.exitCode != 0 || !device.starts_with("/dev/loop")) {
        failure_ = "losetup could not attach the image: " + firstLine(run.standardError);
        return;
    }
    kernelName_ = device.substr(5);
}

AttachedImage::~AttachedImage() { detach(); }

bool AttachedImage::detach() {
    if (!attached()) return true;
    const auto run = runProgram(losetup, {"--detach", "/dev/" + kernelName_});
    if (run.exitCode != 0) return false;
    kernelName_.clear();
    return true;
}

}  // namespace testsupport
