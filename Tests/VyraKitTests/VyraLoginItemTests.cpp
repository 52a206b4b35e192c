/*
 * Checks the switch that starts the application at login, both through the general on/off
 * functions and through the service that keeps a desktop entry in the autostart folder.
 * setEnabled() passes the request to a service and turns its exceptions into false, while
 * isEnabled() asks for the service's status anew. The remaining tests look at how that status is
 * read from the entry's text and how the program's path is quoted.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "HostPlatform/Paths.hpp"
#include "Support/TempDir.hpp"
#include "VyraKit/System/VyraLoginItem.hpp"
#include "VyraKit/System/XdgAutostartLoginItem.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;
using vyra::VyraLoginItemStatus;
using vyra::XdgAutostartLoginItem;

TEST(VyraLoginItem, TheAutostartEntryAppearsAndDisappearsWithTheSwitch) {
    const auto entry = host::paths::config() / "autostart" / "VyraKitTests.desktop";
    // This test uses the real default service and configuration folder. An entry left by an
    // interrupted run would spoil the first check; removing a missing file is no error.
    fs::remove(entry);
    EXPECT_FALSE(vyra::VyraLoginItem::isEnabled());

    EXPECT_TRUE(vyra::VyraLoginItem::setEnabled(true));
    EXPECT_TRUE(vyra::VyraLoginItem::isEnabled());
    const auto text = readFile(entry);
    EXPECT_NE(text.find("[Desktop Entry]\nType=Application\nName=VyraKitTests\n"), std::string::npos) << text;
    // The entry must start the running program itself, here the test binary, by its full path.
    EXPECT_NE(text.find("\nExec=\"" + fs::read_symlink("/proc/self/exe").string() + "\"\n"), std::string::npos)
        << text;

    EXPECT_TRUE(vyra::VyraLoginItem::setEnabled(false));
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(vyra::VyraLoginItem::isEnabled());
    EXPECT_TRUE(vyra::VyraLoginItem::setEnabled(false)) << "nothing left to remove";
}

TEST(VyraLoginItem, ARefusedChangeReportsFalseAndTheStatusStaysTheSystems) {
    TempDir dir;
    // A plain file at this path makes it impossible to create the folder, so registration fails in
    // the file system.
    writeFile(dir / "autostart", "a file where the folder belongs");
    XdgAutostartLoginItem blocked("com.brantovel.drevon", "Drevon", "/opt/drevon/Drevon", dir / "autostart");
    EXPECT_FALSE(vyra::VyraLoginItem::setEnabled(true, blocked));
    EXPECT_FALSE(vyra::VyraLoginItem::isEnabled(blocked));

    // As a file name this identifier would lead out of the autostart folder, so it is refused and
    // its status is notFound.
    XdgAutostartLoginItem badID("../escape", "Drevon", "/opt/drevon/Drevon", dir / "folder");
    EXPECT_FALSE(vyra::VyraLoginItem::setEnabled(true, badID));
    EXPECT_EQ(badID.status(), VyraLoginItemStatus::notFound);
    // A line break in the path would split the Exec line in two.
    XdgAutostartLoginItem badPath("com.brantovel.drevon", "Drevon", "/opt/drevon\n/Drevon", dir / "folder");
    EXPECT_FALSE(vyra::VyraLoginItem::setEnabled(true, badPath));
    // Both bad values are turned down before anything is written: not even the folder was made.
    EXPECT_FALSE(fs::exists(dir / "folder"));
}

TEST(VyraLoginItem, OnlyAnEnabledRegistrationCounts) {
    // Reports a fixed status, refuses registration and accepts removal, so the result of a switch
    // can be told apart from the status.
    struct FixedService final : vyra::VyraLoginItemService {
        VyraLoginItemStatus reported;
        explicit FixedService(VyraLoginItemStatus s) : reported(s) {}
        VyraLoginItemStatus status() const override { return reported; }
        void registerItem() override { throw std::runtime_error("needs approval"); }
        void unregisterItem() override {}
    };
    const std::pair<VyraLoginItemStatus, bool> cases[] = {
        {VyraLoginItemStatus::notRegistered, false},
        {VyraLoginItemStatus::enabled, true},
        {VyraLoginItemStatus::requiresApproval, false},
        {VyraLoginItemStatus::notFound, false},
    };
    for (const auto& [status, enabled] : cases) {
        FixedService service(status);
        // False even where the status is already enabled: the result comes from the attempt to
        // register, not from the status.
        EXPECT_FALSE(vyra::VyraLoginItem::setEnabled(true, service));
        EXPECT_TRUE(vyra::VyraLoginItem::setEnabled(false, service));
        EXPECT_EQ(vyra::VyraLoginItem::isEnabled(service), enabled) << static_cast<int>(status);
    }
}

TEST(XdgAutostartLoginItem, AnEntrySwitchedOffInTheDesktopEntryIsNotRegistered) {
    TempDir dir;
    XdgAutostartLoginItem item("com.brantovel.drevon", "Drevon", "/opt/drevon/Drevon", dir.path());
    // Spaces around the equals sign are allowed. In the last row Hidden stands in the group of an
    // action, so it says nothing about the entry itself.
    const std::pair<const char*, VyraLoginItemStatus> cases[] = {
        {"[Desktop Entry]\nExec=drevon\n", VyraLoginItemStatus::enabled},
        {"[Desktop Entry]\nExec=drevon\nHidden=true\n", VyraLoginItemStatus::notRegistered},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled = false\n", VyraLoginItemStatus::notRegistered},
        {"[Desktop Entry]\nExec=drevon\n[Desktop Action quit]\nHidden=true\n", VyraLoginItemStatus::enabled},
    };
    for (const auto& [text, status] : cases) {
        writeFile(item.entryFile(), text);
        EXPECT_EQ(item.status(), status) << text;
    }
    fs::remove(item.entryFile());
    // A folder in the entry's place exists but can't be read as an entry. The file has to go
    // first, or the folder could not be created.
    fs::create_directory(item.entryFile());
    EXPECT_EQ(item.status(), VyraLoginItemStatus::notFound);
}

TEST(XdgAutostartLoginItem, ExecQuotesThePathAsOneArgument) {
    // Two layers of escaping apply in turn. A quote becomes \" inside the quoted argument, then
    // the backslash is doubled for the file, giving \\". A single backslash therefore ends as
    // four. A percent sign is doubled because it would otherwise begin a field code. A tab or an
    // empty path gives no value.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/opt/drevon/Drevon", R"("/opt/drevon/Drevon")"},
        {"/home/a b/Drevon", R"("/home/a b/Drevon")"},
        {R"(/x/"q"/$HOME/`c`)", R"("/x/\\"q\\"/\\$HOME/\\`c\\`")"},
        {R"(/x\y)", R"("/x\\\\y")"},
        {"/100%/Drevon", R"("/100%%/Drevon")"},
        {"/x\ty", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [path, exec] : cases) EXPECT_EQ(XdgAutostartLoginItem::execValue(path), exec) << path;
}

}  // namespace
