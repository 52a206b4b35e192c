/*
 * Checks how ferrow links become commands. The word after the scheme selects the command, and the
 * query can supply a path for it. A foreign scheme or unknown word gives no command, while a
 * malformed query value costs only the path.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "FerrowCore/Models/DiskURLCommand.hpp"

namespace {

using ferrow::DiskURLCommand;
using Command = DiskURLCommand;

TEST(DiskURLCommand, LinksMapToTheirCommands) {
    struct Case {
        const char* link;
        std::optional<DiskURLCommand> expected;
    };
    // Case is ignored in scheme, command and query keys, and values are percent-decoded. For
    // flash, image wins over path even when path comes first. "path" without "=" gives no value,
    // but "path=" gives an empty text.
    const Case cases[] = {
        {"ferrow://flash?image=/tmp/a.iso", Command{Command::OpenFlasher{"/tmp/a.iso"}}},
        {"FERROW://FLASHER?path=/tmp/b%20c.img", Command{Command::OpenFlasher{"/tmp/b c.img"}}},
        {"ferrow://flash?path=/p&image=/i", Command{Command::OpenFlasher{"/i"}}},
        {"ferrow:", Command{Command::Refresh{}}},
        {"ferrow://drives?path=/x", Command{Command::Refresh{}}},
        {"ferrow://locks", Command{Command::InspectLocks{std::nullopt}}},
        {"ferrow://unlock?PATH=/Volumes/My%20Disk", Command{Command::InspectLocks{"/Volumes/My Disk"}}},
        {"ferrow://speed?path", Command{Command::OpenBenchmark{std::nullopt}}},
        {"ferrow://benchmark?path=", Command{Command::OpenBenchmark{""}}},
        {"ferrow://eject-all", Command{Command::EjectAll{}}},
        {"ferrow://EjectAll", Command{Command::EjectAll{}}},
        {"ferrow://vaults?image=/x", Command{Command::OpenVaults{}}},
        {"ferrow://settings", std::nullopt},
        {"pelorin://flash?image=/x", std::nullopt},
        {"/just/a/path", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(DiskURLCommand::parse(c.link), c.expected) << c.link;
}

TEST(DiskURLCommand, RepeatedOrMalformedItemsDoNotStopParsing) {
    const auto twice = DiskURLCommand::parse("ferrow://locks?path=/a&Path=/b");
    ASSERT_TRUE(twice);
    const auto* locks = std::get_if<Command::InspectLocks>(&twice->command);
    ASSERT_NE(locks, nullptr);
    // Either value is accepted for a repeated key; the link just has to yield one of them.
    EXPECT_TRUE(locks->path == "/a" || locks->path == "/b");

    // "%zz" is not a valid escape, so the path is dropped and the command remains.
    EXPECT_EQ(DiskURLCommand::parse("ferrow://locks?path=%zz"), (Command{Command::InspectLocks{std::nullopt}}));
}

}  // namespace
