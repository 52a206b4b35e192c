// The desktop's default application for a MIME type, read from its lists and entries in the order its MIME query
// takes them, with no program started; and the looks that tell when the answer may have changed.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Support/TempDir.hpp"
#include "VyraKit/System/VyraMimeDefaults.hpp"

namespace {

constexpr std::string_view scheme = "x-scheme-handler/pelorin";

// The folders of one desktop, all below `root`, as an ordinary account's environment names them.
vyra::VyraDesktopToolEnvironment desktopBelow(const std::filesystem::path& root) {
    // Each folder the lookup may consult is set explicitly, so the lists of the machine running
    // the tests can't affect the result. PATH is real, because the entries name /bin/true.
    const std::map<std::string, std::string> environment{
        {"HOME", (root / "home").string()},           {"XDG_CONFIG_HOME", (root / "config").string()},
        {"XDG_CONFIG_DIRS", (root / "etc").string()}, {"XDG_DATA_HOME", (root / "data").string()},
        {"XDG_DATA_DIRS", (root / "share").string()}, {"XDG_CURRENT_DESKTOP", "XFCE"},
        {"PATH", "/usr/bin:/bin"},
    };
    return vyra::VyraDesktopToolEnvironment(environment, 1000, root / "home");
}

// The extra lines land in the [Desktop Entry] group, since it is the only one and they come last.
// They must bring their own line ends.
std::string entry(const std::string& program, const std::string& extra = "") {
    return "[Desktop Entry]\nType=Application\nName=App\nExec=" + program + " %u\n" + extra;
}

// The entries go in as written, so a case can test one name with or without the closing semicolon,
// or several in order of preference.
std::string defaults(const std::string& entries) { return "[Default Applications]\n" + std::string(scheme) + "=" + entries + "\n"; }

TEST(VyraMimeDefaults, TheDefaultIsReadInTheOrderTheDesktopsQueryTakesIt) {
    // Installed with their programs: a, b; c's program is missing.
    const std::vector<std::pair<std::string, std::string>> installed{
        {"data/applications/a.desktop", entry("/bin/true")},
        {"data/applications/b.desktop", entry("/bin/true")},
        {"data/applications/c.desktop", entry("/nowhere/c")},
    };
    // Each case places the competing names in two sources, or a good name behind bad ones, so the
    // answer shows which was consulted first. With "gone.desktop;c.desktop;b.desktop;" the first
    // has no file and the second names a missing program, which leaves b. The XFCE desktop's list
    // is looked for under its lower-case name. In the declaring case, d's preference of 5 beats a,
    // which states none, and the file vendor/d.desktop is known as "vendor-d.desktop".
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        std::optional<std::string> expected;
    } cases[] = {
        {"the user's list before the system's",
         {{"config/mimeapps.list", defaults("a.desktop")}, {"etc/mimeapps.list", defaults("b.desktop")}},
         "a.desktop"},
        {"the current desktop's own list first",
         {{"config/mimeapps.list", defaults("a.desktop")}, {"config/xfce-mimeapps.list", defaults("b.desktop;")}},
         "b.desktop"},
        {"a listed entry not installed, or without its program, is passed over",
         {{"config/mimeapps.list", defaults("gone.desktop;c.desktop;b.desktop;")}},
         "b.desktop"},
        {"configuration lists before the data folders' lists",
         {{"data/applications/mimeapps.list", defaults("b.desktop")}, {"etc/mimeapps.list", defaults("a.desktop")}},
         "a.desktop"},
        {"an association outside the defaults is no default",
         {{"config/mimeapps.list", "[Added Associations]\n" + std::string(scheme) + "=a.desktop;\n"}},
         std::nullopt},
        {"the MIME cache when no list names one",
         {{"share/applications/mimeinfo.cache", "[MIME Cache]\n" + std::string(scheme) + "=b.desktop;a.desktop;\n"}},
         "b.desktop"},
        {"else the declaring entry with the highest preference, a vendor's by its id",
         {{"data/applications/a.desktop", entry("/bin/true", "MimeType=" + std::string(scheme) + ";\n")},
          {"share/applications/vendor/d.desktop",
           entry("/bin/true", "MimeType=text/plain;" + std::string(scheme) + ";\nInitialPreference=5\n")}},
         "vendor-d.desktop"},
        {"nothing names or declares it", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        // A new root for each case, so lists written for one can't answer the next.
        testsupport::TempDir root("mime-defaults");
        for (const auto& [file, text] : installed) testsupport::writeFile(root / file, text);
        // Written after the installed entries because a case may replace one: the declaring case
        // gives a.desktop a MimeType line this way.
        for (const auto& [file, text] : c.files) testsupport::writeFile(root / file, text);
        EXPECT_EQ(vyra::vyraDefaultDesktopEntry(scheme, desktopBelow(root.path())), c.expected) << c.name;
    }
}

TEST(VyraMimeDefaults, TheLooksChangeWhenAListOrAnEntryIsWrittenAddedOrRemoved) {
    testsupport::TempDir root("mime-looks");
    testsupport::writeFile(root / "share/applications/vendor/old.desktop", entry("/bin/true"));
    const auto desktop = desktopBelow(root.path());
    // Takes a look before and after the change and compares the two. The lookup itself isn't run:
    // a look only has to differ whenever the answer might.
    const auto changed = [&](auto&& change) {
        const auto before = vyra::vyraMimeDefaultsLook(desktop);
        change();
        return vyra::vyraMimeDefaultsLook(desktop) != before;
    };
    // The control: with nothing changed, two looks must be equal, or the checks below would pass
    // for no reason.
    EXPECT_FALSE(changed([] {}));
    EXPECT_TRUE(changed([&] { testsupport::writeFile(root / "config/mimeapps.list", defaults("a.desktop")); }));
    // Replaced as the desktop's tools replace it: written aside, then renamed over it.
    EXPECT_TRUE(changed([&] {
        // After the rename the list has the same name as before but is another file, so noticing
        // only that a list exists is not enough.
        testsupport::writeFile(root / "config/mimeapps.list.new", defaults("b.desktop"));
        std::filesystem::rename(root / "config/mimeapps.list.new", root / "config/mimeapps.list");
    }));
    // The data folder didn't exist at the first look, so a folder that appears later must be
    // noticed along with its entry.
    EXPECT_TRUE(changed([&] { testsupport::writeFile(root / "data/applications/a.desktop", entry("/bin/true")); }));
    // This entry lies one level below applications, so the look has to go into subfolders too.
    EXPECT_TRUE(changed([&] { std::filesystem::remove(root / "share/applications/vendor/old.desktop"); }));
    EXPECT_TRUE(changed([&] { std::filesystem::remove(root / "config/mimeapps.list"); }));
}

}  // namespace
