/*
 * Creates an empty file, stretches it to the wanted size and hands it to a mkfs program as the
 * last argument. The ext4 variant goes the same way with fixed arguments.
 */
#include "Support/FormattedImage.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "Support/BundleProgram.hpp"

namespace testsupport {

std::filesystem::path formattedImage(const std::filesystem::path& image, const std::string& mkfs,
                                     std::vector<std::string> arguments, std::uintmax_t megabytes) {
    std::ofstream(image, std::ios::binary).close();
    // The shift turns MiB into bytes: 16 becomes 16777216.
    std::filesystem::resize_file(image, megabytes << 20);
    arguments.push_back(image.string());
    const auto made = runProgram(mkfs, arguments);
    // EXPECT does not end the function, so the path is returned after a failed mkfs too.
    EXPECT_EQ(made.exitCode, 0) << mkfs << ": " << made.standardError;
    return image;
}

std::filesystem::path ext4Image(const std::filesystem::path& folder, const std::string& label,
                                std::uintmax_t megabytes) {
    return formattedImage(folder / (label + ".img"), "/usr/sbin/mkfs.ext4", {"-q", "-F", "-L", label}, megabytes);
}

}  // namespace testsupport
