// Root runs the desktop's tools only from folders no other account can change, with an environment of its own; an
// ordinary account runs them as its own PATH and environment find them.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Support/BundleProgram.hpp"
#include "Support/OwnedFolder.hpp"
#include "Support/TempDir.hpp"
#include "VyraKit/System/VyraDesktopToolEnvironment.hpp"

namespace {

constexpr uid_t nobody = 65534;

void writeProgram(const std::filesystem::path& file) {
    testsupport::writeFile(file, "#!/bin/sh\nexit 0\n");
    ::chmod(file.c_str(), 0755);
}

class DesktopToolEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "another account's folders are made by root";
        testsupport::makeFolder(folder / "root-bin", 0, 0755);
        writeProgram(folder / "root-bin" / "xdg-open");
    }

    // A caller's environment whose PATH names `planted` first, then root's own folder.
    std::map<std::string, std::string> callerWith(const std::filesystem::path& planted) const {
        return {{"PATH", planted.string() + ":" + (folder / "root-bin").string()}};
    }

    testsupport::TempDir folder{"desktop-tools"};
};

// Every way another account can put a program of its choosing in root's way: its own folder, a folder of root's
// that anyone may write, a folder of root's inside one of its own, its own file in a folder of root's, and a link
// in root's folder to its file. Root passes them all over for its own copy; an ordinary account takes what its PATH
// names first.
TEST_F(DesktopToolEnvironment, RootTakesOnlyProgramsNoOtherAccountCanChangeAndAUserItsOwnPath) {
    struct Case {
        std::string name;
        std::filesystem::path planted;  // the folder first on the PATH, holding xdg-open
        uid_t programOwner;
    };
    const auto account = folder / "account";
    testsupport::makeFolder(account, nobody, 0755);
    testsupport::makeFolder(folder / "open-to-all", 0, 0777);
    testsupport::makeFolder(account / "roots-inside", 0, 0755);
    testsupport::makeFolder(folder / "roots-with-a-file-of-theirs", 0, 0755);
    testsupport::makeFolder(folder / "roots-with-a-link", 0, 0755);
    const std::vector<Case> cases{
        {"the account's own folder", account, nobody},
        {"a folder of root's that anyone may write", folder / "open-to-all", 0},
        {"a folder of root's inside the account's", account / "roots-inside", 0},
        {"the account's file in a folder of root's", folder / "roots-with-a-file-of-theirs", nobody},
        {"a link in root's folder to the account's file", folder / "roots-with-a-link", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto program = c.planted / "xdg-open";
        if (c.planted == folder / "roots-with-a-link") {
            std::filesystem::create_symlink(account / "xdg-open", program);
        } else {
            writeProgram(program);
            ASSERT_EQ(::chown(program.c_str(), c.programOwner, c.programOwner), 0);
        }
        const vyra::VyraDesktopToolEnvironment asRoot(callerWith(c.planted), 0, "/root");
        EXPECT_EQ(asRoot.locate("xdg-open"), folder / "root-bin" / "xdg-open");
        const vyra::VyraDesktopToolEnvironment asUser(callerWith(c.planted), 1000, "/home/user");
        EXPECT_EQ(asUser.locate("xdg-open"), program);
    }
}

// What root passes on: a display, the language (locales of the machine, languages that name no folder) and a bus
// address that only connects; a home and data or
// configuration folders only where no other account can change them, root's own home otherwise; nothing else of the
// caller's, least of all what names a program (BROWSER, a bus that runs one) or what a program loads.
TEST_F(DesktopToolEnvironment, RootsToolsGetAnEnvironmentOfTheirOwnAndAUsersTheirWhole) {
    const auto account = folder / "account";
    testsupport::makeFolder(account, nobody, 0755);
    testsupport::makeFolder(account / "share", nobody, 0755);
    testsupport::makeFolder(folder / "roots-share", 0, 0755);
    const std::map<std::string, std::string> caller{
        {"PATH", account.string() + ":" + (folder / "root-bin").string()},
        {"HOME", account.string()},
        {"XDG_DATA_HOME", (account / "share").string()},
        {"XDG_CONFIG_HOME", (folder / "roots-share").string()},
        {"XDG_DATA_DIRS", (account / "share").string() + ":" + (folder / "roots-share").string()},
        {"XDG_CONFIG_DIRS", (account / "share").string()},
        {"DISPLAY", ":1"},
        {"XAUTHORITY", (account / ".Xauthority").string()},
        {"LANG", "C.UTF-8"},
        {"LC_TIME", "POSIX"},
        {"LC_MESSAGES", "../../../.." + (account / "locale").string()},
        {"LC_CTYPE", (account / "locale").string()},
        {"LC_PAPER", "xx_XX.UTF-8"},  // no such locale here
        {"LANGUAGE", "tr:../../../.." + (account / "msgs").string() + "::de:" + (account / "msgs").string()},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"},
        {"BROWSER", (account / "browser").string()},
        {"XDG_CURRENT_DESKTOP", "KDE"},
        {"LD_PRELOAD", (account / "hook.so").string()},
        {"GCONV_PATH", account.string()},
        {"XDG_RUNTIME_DIR", "/run/user/1000"},
    };
    const vyra::VyraDesktopToolEnvironment asRoot(caller, 0, "/root");
    const std::map<std::string, std::string> rootSees{
        {"HOME", "/root"},
        {"XDG_CONFIG_HOME", (folder / "roots-share").string()},
        {"XDG_DATA_DIRS", (folder / "roots-share").string()},
        {"DISPLAY", ":1"},
        {"XAUTHORITY", (account / ".Xauthority").string()},
        {"LANG", "C.UTF-8"},
        {"LC_TIME", "POSIX"},
        {"LANGUAGE", "tr:de"},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"},
    };
    auto seen = asRoot.environment();
    // Root's own folder, then the system's folders as this machine has them (merged or not).
    const auto path = seen["PATH"];
    EXPECT_TRUE(path.starts_with((folder / "root-bin").string() + ":/usr/")) << path;
    EXPECT_EQ(path.find(account.string()), std::string::npos) << path;
    seen.erase("PATH");
    EXPECT_EQ(seen, rootSees);
    EXPECT_EQ(asRoot.dataFolders().front(), std::filesystem::path("/root/.local/share"));

    for (const auto* address : {"unixexec:path=/bin/sh,argv1=-c", "autolaunch:", "unix:path=/run/bus;unixexec:path=x",
                                "tcp:host=127.0.0.1,port=4000"}) {
        auto withBus = caller;
        withBus["DBUS_SESSION_BUS_ADDRESS"] = address;
        EXPECT_FALSE(vyra::VyraDesktopToolEnvironment(withBus, 0, "/root").environment().contains(
            "DBUS_SESSION_BUS_ADDRESS"))
            << address;
    }

    const vyra::VyraDesktopToolEnvironment asUser(caller, 1000, "/home/user");
    EXPECT_EQ(asUser.environment(), caller);
    EXPECT_EQ(asUser.dataFolders().front(), account / "share");

    auto onlyAPath = caller;
    onlyAPath["LANGUAGE"] = "../../../.." + (account / "msgs").string();
    EXPECT_FALSE(vyra::VyraDesktopToolEnvironment(onlyAPath, 0, "/root").environment().contains("LANGUAGE"));
}

// A message catalog in the form gettext reads (little-endian), with `messages` sorted by their original text.
std::string messageCatalog(const std::vector<std::pair<std::string, std::string>>& messages) {
    std::string bytes;
    const auto word = [&bytes](std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
    };
    const auto count = static_cast<std::uint32_t>(messages.size());
    const std::uint32_t originals = 28, translations = originals + 8 * count;
    std::uint32_t text = translations + 8 * count;
    for (const auto value : {0x950412deu, 0u, count, originals, translations, 0u, text}) word(value);
    std::string texts;
    for (const bool translated : {false, true}) {
        for (const auto& [original, translation] : messages) {
            const auto& string = translated ? translation : original;
            word(static_cast<std::uint32_t>(string.size()));
            word(text);
            texts += string + '\0';
            text += static_cast<std::uint32_t>(string.size() + 1);
        }
    }
    return bytes + texts;
}

// Another account's catalog reached through LANGUAGE is the format of what root's tool prints: with the caller's
// environment as it was kept, head takes the account's text; with the one root gives its tools, its own.
TEST_F(DesktopToolEnvironment, RootsToolsLoadNoCatalogALanguagePathNames) {
    const auto account = folder / "account";
    testsupport::makeFolder(account / "msgs/LC_MESSAGES", nobody, 0755);
    testsupport::writeFile(account / "msgs/LC_MESSAGES/coreutils.mo",
                           messageCatalog({{"", "Content-Type: text/plain; charset=UTF-8\n"},
                                           {"cannot open %s for reading", "PLANTED %s"}}));
    const std::map<std::string, std::string> caller{
        {"PATH", "/usr/bin:/bin"}, {"LANG", "C.UTF-8"}, {"LANGUAGE", "../../../.." + (account / "msgs").string()}};
    const auto headSays = [&](const std::map<std::string, std::string>& environment) {
        std::vector<std::string> entries;
        for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
        std::vector<std::string> arguments{"-i"};
        arguments.insert(arguments.end(), entries.begin(), entries.end());
        arguments.insert(arguments.end(), {"head", (folder / "missing").string()});
        return testsupport::runProgram("/usr/bin/env", arguments).standardError;
    };
    EXPECT_NE(headSays(caller).find("PLANTED"), std::string::npos) << "the catalog is not one gettext reads";
    const auto roots = headSays(vyra::VyraDesktopToolEnvironment(caller, 0, "/root").environment());
    EXPECT_EQ(roots.find("PLANTED"), std::string::npos) << roots;
    EXPECT_NE(roots.find("cannot open"), std::string::npos) << roots;
}

}  // namespace
