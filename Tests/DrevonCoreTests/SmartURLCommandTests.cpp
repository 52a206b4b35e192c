/*
 * Checks how link text becomes a command: parse returns an optional SmartURLCommand, which the
 * tests compare with values built by the class's own factory functions. A table covers the host
 * words, a second test covers query items, and the last covers text that yields no command.
 */
#include <gtest/gtest.h>

#include "DrevonCore/Engine/SmartURLCommand.hpp"

namespace {

using drevon::SmartURLCommand;

TEST(SmartURLCommandTests, HostWordsChooseTheCommandWhateverTheirCase) {
    struct Case {
        const char* url;
        SmartURLCommand expected;
    };
    // Host and query key match in any case, but a value keeps its own: DISK=Disk4 gives "Disk4".
    // Here path= gives an empty path, while ?path without the sign gives none.
    const Case cases[] = {
        {"drevon://health?disk=disk4", SmartURLCommand::openHealth("disk4")},
        {"DREVON://SMART?DISK=Disk4", SmartURLCommand::openHealth("Disk4")},
        {"drevon://overview", SmartURLCommand::openHealth(std::nullopt)},
        {"drevon://?disk=disk2", SmartURLCommand::openHealth("disk2")},
        {"drevon:?disk=disk2", SmartURLCommand::openHealth("disk2")},
        {"drevon://scan?path=%2FVolumes%2FMy%20Disk", SmartURLCommand::openSurface("/Volumes/My Disk")},
        {"drevon://BadSector", SmartURLCommand::openSurface(std::nullopt)},
        {"drevon://surface?path=", SmartURLCommand::openSurface("")},
        {"drevon://benchmark", SmartURLCommand::openIntegrity()},
        {"drevon://Stress?disk=disk4", SmartURLCommand::openIntegrity()},
        {"drevon://report", SmartURLCommand::openHistory()},
        {"drevon://reports", SmartURLCommand::openHistory()},
        {"drevon://settings", SmartURLCommand::openSettings()},
        {"DreVon://Audit", SmartURLCommand::runAudit()},
        // A host we do not know opens the overview and selects nothing.
        {"drevon://wipe?disk=disk0", SmartURLCommand::openHealth(std::nullopt)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SmartURLCommand::parse(c.url), c.expected) << c.url;
    }
}

TEST(SmartURLCommandTests, QueryItemsWithoutValueAreIgnoredAndRepeatsDoNotFail) {
    EXPECT_EQ(SmartURLCommand::parse("drevon://scan?path"), SmartURLCommand::openSurface(std::nullopt));
    // The first disk has no value and is skipped, so it does not hide disk3.
    EXPECT_EQ(SmartURLCommand::parse("drevon://health?disk&disk=disk3"), SmartURLCommand::openHealth("disk3"));
    const auto repeated = SmartURLCommand::parse("drevon://health?disk=disk1&DISK=disk2");
    ASSERT_TRUE(repeated.has_value());
    EXPECT_EQ(repeated->kind(), SmartURLCommand::Kind::openHealth);
    // Only presence is checked; whether disk1 or disk2 wins is left open.
    EXPECT_TRUE(repeated->diskID().has_value());
    // A value that cannot be decoded leaves the link without query items rather than failing it.
    EXPECT_EQ(SmartURLCommand::parse("drevon://health?disk=%zz"), SmartURLCommand::openHealth(std::nullopt));
}

TEST(SmartURLCommandTests, LinksOfOtherSchemesAreNotOurs) {
    // drevonx begins with drevon, so comparing just the start of the scheme would wrongly accept
    // it.
    for (const char* url : {"https://health?disk=disk4", "drevonx://health", "file:///tmp/x", "no scheme at all", ""}) {
        EXPECT_EQ(SmartURLCommand::parse(url), std::nullopt) << url;
    }
}

}  // namespace
