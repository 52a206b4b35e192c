/*
 * Checks that a scratch folder works through the directory it opened rather than through its path,
 * and that it can act with another user's rights. Both tests open a folder, make a private
 * subfolder with a file in it, look at the result by path and remove it again.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "HostPlatform/ScratchFolder.hpp"
#include "Support/OwnedFolder.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::makeFolder;
using testsupport::statusOf;

constexpr uid_t kOtherUser = 65534;
const host::UserCredentials kOtherUserRights{kOtherUser, kOtherUser, {kOtherUser}};

// Gives 0 when the body throws nothing, so it compares directly with errno values. Other exception
// types pass through and fail the test.
int errorOf(const std::function<void()>& body) {
    try {
        body();
        return 0;
    } catch (const std::system_error& error) {
        return error.code().value();
    }
}



// Once held, the folder is where every name goes: renamed away and replaced by a link meanwhile, nothing follows it.
TEST(ScratchFolder, NamesAreMadeAndRemovedInTheFolderHeld) {
    testsupport::TempDir dir;
    fs::create_directories(dir / "named");
    fs::create_directories(dir / "elsewhere");
    const auto folder = host::ScratchFolder::open(dir / "named", std::nullopt);
    fs::rename(dir / "named", dir / "moved");
    fs::create_directory_symlink(dir / "elsewhere", dir / "named");

    const auto run = folder.makePrivateFolder("run");
    const host::FileDescriptor file = run.createFile("part");
    ASSERT_EQ(::write(file.get(), "x", 1), 1);
    // The mask drops the file type but keeps the setuid, setgid and sticky bits, so those must be
    // clear too.
    EXPECT_EQ(statusOf(dir / "moved/run").st_mode & 07777, 0700u);
    EXPECT_EQ(statusOf(dir / "moved/run/part").st_mode & 07777, 0600u);
    EXPECT_EQ(errorOf([&] { run.createFile("part"); }), EEXIST);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"run"});
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
    // "run" still holds "part" here, so remove has to take a folder with its contents.
    folder.remove("run");
    EXPECT_TRUE(fs::is_empty(dir / "moved"));
    EXPECT_TRUE(folder.availableBytes().has_value());
}

// Run for a user (sudo), the test writes only where that user could, and what it makes is theirs.
TEST(ScratchFolder, RunForAUserItsNamesAreTheirsAndOnlyWhereTheyMayWrite) {
    if (::geteuid() != 0) GTEST_SKIP() << "taking on another user's rights needs root";
    testsupport::TempDir dir;
    // The other user must be able to pass through the parent: otherwise the missing folder below
    // would give EACCES instead of ENOENT.
    makeFolder(dir.path(), 0, 0755);
    makeFolder(dir / "theirs", kOtherUser, 0755);
    makeFolder(dir / "roots", 0, 0755);
    EXPECT_EQ(errorOf([&] { host::ScratchFolder::open(dir / "roots", kOtherUserRights); }), EACCES);
    EXPECT_EQ(errorOf([&] { host::ScratchFolder::open(dir / "missing", kOtherUserRights); }), ENOENT);

    const auto folder = host::ScratchFolder::open(dir / "theirs", kOtherUserRights);
    const auto run = folder.makePrivateFolder("run");
    const host::FileDescriptor file = run.createFile("part");
    ASSERT_EQ(::write(file.get(), "x", 1), 1);
    for (const auto& made : {dir / "theirs/run", dir / "theirs/run/part"}) EXPECT_EQ(statusOf(made).st_uid, kOtherUser);
    EXPECT_TRUE(run.openFile("part").isOpen());
    folder.remove("run");
    EXPECT_TRUE(fs::is_empty(dir / "theirs"));
}

}  // namespace
