/*
 * Makes folders with a chosen owner and mode, and reads an entry's status, with failures reported
 * through gtest.
 */
#include "Support/OwnedFolder.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

namespace testsupport {

void makeFolder(const std::filesystem::path& path, uid_t owner, mode_t mode) {
    std::filesystem::create_directories(path);
    // The owner's number serves as the group as well. Parents made on the way keep the caller's
    // ids.
    ASSERT_EQ(::chown(path.c_str(), owner, owner), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

struct stat statusOf(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

}  // namespace testsupport
