/*
 * Attaches an image by running losetup as a child program and keeps only the kernel name of the
 * device it got. An empty name means nothing is attached, whether the attach failed or a detach
 * has already succeeded. A failed attach leaves its reason in `failure_` instead of throwing one.
 */
#include "Support/AttachedImage.hpp"

#include <unistd.h>

#include "Support/BundleProgram.hpp"

namespace testsupport {

namespace {

constexpr const char* losetup = "/usr/sbin/losetup";

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

AttachedImage::AttachedImage(const std::filesystem::path& image, Access access, const std::string& device) {
    if (::geteuid() != 0) {
        failure_ = "attaching a loop device needs root";
        return;
    }
    // losetup names the device it found; one named to it is the one taken.
    std::vector<std::string> arguments{"--find", "--show", image.string()};
    if (!device.empty()) arguments = {"/dev/" + device, image.string()};
    if (access == Access::readOnly) arguments.insert(arguments.begin(), "--read-only");
    const auto run = runProgram(losetup, arguments);
    const auto shown = device.empty() ? firstLine(run.standardOutput) : "/dev/" + device;
    // losetup prints the device only for `--show`, so with a named device the exit code alone
    // tells of failure.
    if (run.exitCode != 0 || !shown.starts_with("/dev/loop")) {
        failure_ = "losetup could not attach the image: " + firstLine(run.standardError);
        return;
    }
    // Drops the five characters of "/dev/": "/dev/loop7" is kept as "loop7".
    kernelName_ = shown.substr(5);
}

AttachedImage::~AttachedImage() { detach(); }

bool AttachedImage::detach() {
    if (!attached()) return true;
    const auto run = runProgram(losetup, {"--detach", "/dev/" + kernelName_});
    // The name stays when losetup refuses, so a later call or the destructor tries again.
    if (run.exitCode != 0) return false;
    kernelName_.clear();
    return true;
}

}  // namespace testsupport
