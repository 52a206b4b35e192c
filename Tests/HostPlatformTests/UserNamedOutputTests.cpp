#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <future>
#include <system_error>

#include "HostPlatform/UserNamedOutput.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using host::UserNamedOutput;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

void write(const fs::path& named, std::string_view bytes) {
    host::writeUserNamedOutput(host::resolveUserNamedOutput(named), bytes);
}

TEST(UserNamedOutput, RegularTargetsAreReplacedThroughTheirLinks) {
    TempDir dir;
    writeFile(dir / "old.html", "old");
    fs::create_directory(dir / "reports");
    fs::create_symlink("reports/real.html", dir / "dangling.html");
    writeFile(dir / "reports/target.html", "old");
    fs::create_symlink("target.html", dir / "reports/hop");
    fs::create_symlink(dir / "reports/hop", dir / "twice.html");
    struct Case {
        const char* named;
        const char* written;  // where the bytes end up
    };
    for (const auto& c : {Case{"new.html", "new.html"}, Case{"old.html", "old.html"},
                          Case{"dangling.html", "reports/real.html"}, Case{"twice.html", "reports/target.html"}}) {
        const auto resolved = host::resolveUserNamedOutput(dir / c.named);
        EXPECT_EQ(resolved.kind, UserNamedOutput::Kind::replaceFile) << c.named;
        EXPECT_EQ(fs::weakly_canonical(resolved.path), fs::weakly_canonical(dir / c.written)) << c.named;
        host::writeUserNamedOutput(resolved, c.named);
        EXPECT_EQ(readFile(dir / c.written), c.named);
    }
    // The links are still links.
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.html"));
    EXPECT_TRUE(fs::is_symlink(dir / "twice.html"));
    EXPECT_TRUE(fs::is_symlink(dir / "reports/hop"));
}

TEST(UserNamedOutput, DevicesAndFifosAreWrittenInPlace) {
    const auto null = host::resolveUserNamedOutput("/dev/null");
    EXPECT_EQ(null.kind, UserNamedOutput::Kind::writeInPlace);
    host::writeUserNamedOutput(null, "discarded");
    struct stat status {};
    ASSERT_EQ(::lstat("/dev/null", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));

    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink(dir / "pipe", dir / "to-pipe.csv");
    auto reader = std::async(std::launch::async, [&] { return readFile(dir / "pipe"); });
    write(dir / "to-pipe.csv", "through the pipe");
    EXPECT_EQ(reader.get(), "through the pipe");
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "pipe")));
}

TEST(UserNamedOutput, WhatCannotBeWrittenIsRefusedAndNothingIsCreated) {
    TempDir dir;
    fs::create_directory(dir / "folder");
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    struct Case {
        fs::path named;
        int error;
    };
    const Case cases[] = {
        {"", ENOENT},
        {dir / "folder", EISDIR},
        {dir / "missing/report.html", ENOENT},
        {dir / "loop-a", ELOOP},
        {dir / std::string(256, 'n'), ENAMETOOLONG},
    };
    for (const auto& c : cases) {
        try {
            write(c.named, "x");
            ADD_FAILURE() << c.named << ": written";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code().value(), c.error) << c.named << ": " << error.what();
        }
    }
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

}  // namespace
