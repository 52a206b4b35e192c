// The application an opener started is known by what it became: a launcher script that `exec`s the real program
// leaves a process holding the link, whatever it runs now; the opener's own subshells and MIME query hold the link
// too while they look for the application, and are not it.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/TempDir.hpp"
#include "VyraKit/System/VyraLinkHolder.hpp"

namespace {

// One row of the invented process table that add() turns into a folder under proc. The parent
// numbers alone make the tree, so a row can sit under the opener, under another row or outside it.
struct FakeProcess {
    int pid;
    int parent;
    std::string exe;                     // relative to the test folder, or an absolute path
    std::vector<std::string> arguments;  // "{link}", "{path}" and "{folder}" are filled in
};

// Keeps a miniature of /proc and of the installed programs in a temporary folder, so a case
// decides exactly which processes exist and what they run.
class LinkHolder : public ::testing::Test {
protected:
    void SetUp() override {
        // These must exist on disk before held() runs: std::filesystem::canonical throws on a
        // missing path. The content hardly matters, since nothing here is started.
        for (const auto* program : {"bin/xdg-open", "bin/xdg-mime", "bin/launcher", "lib/browser"}) {
            testsupport::writeFile(folder / program, "#!/bin/sh\n");
            ::chmod((folder / program).c_str(), 0755);
        }
    }

    std::string filled(std::string text) const {
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"{link}", link},
                                         {"{path}", path},
                                         {"{folder}", folder.path().string()}}) {
            // The search restarts from the beginning after each replacement, so it ends only
            // because no value contains its own placeholder.
            for (auto at = text.find(key); at != std::string::npos; at = text.find(key)) {
                text.replace(at, key.size(), value);
            }
        }
        return text;
    }

    void add(const FakeProcess& process) const {
        const auto entry = folder / "proc" / std::to_string(process.pid);
        std::filesystem::create_directories(entry);
        // The name holds a space and a closing parenthesis on purpose. For process 105 the line
        // reads "105 (a) name) S 100 1 1 0 -1", so the parent is found only by counting from the
        // last parenthesis.
        testsupport::writeFile(entry / "stat", std::to_string(process.pid) + " (a) name) S " +
                                                   std::to_string(process.parent) + " 1 1 0 -1\n");
        std::string commandLine;
        // A zero byte ends each argument, as in the real cmdline file. An argument with spaces
        // therefore stays one argument, which is how the rows with a rewritten command line are
        // made.
        for (const auto& argument : process.arguments) commandLine += filled(argument) + '\0';
        testsupport::writeFile(entry / "cmdline", commandLine);
        // The link's target need not exist, so rows may name system programs that this machine
        // lacks.
        std::filesystem::create_symlink(filled(process.exe), entry / "exe");
    }

    // Rebuilds the process table from nothing, then asks whether anything below process 100 counts
    // as the application. Without the removal, processes of the previous case would remain and
    // creating their exe links again would fail.
    bool held(const std::vector<FakeProcess>& processes) const {
        std::filesystem::remove_all(folder / "proc");
        for (const auto& process : processes) add(process);
        const auto canonical = [&](const char* program) { return std::filesystem::canonical(folder / program); };
        const vyra::VyraOpenedLink opened{
            .targets = {link, path},
            .handlerProgram = canonical("bin/launcher"),
            .openerTools = {canonical("bin/xdg-open"), canonical("bin/xdg-mime")},
            .forwardedDocumentName = "",
        };
        // Process 100 is the opener in each case, so a row's place in the tree is judged from
        // there.
        return !vyra::vyraLinkHoldersUnder(100, opened, folder / "proc").empty();
    }

    testsupport::TempDir folder{"link-holder"};
    // The same file in the two forms a program may be handed: here the space is written %20, in
    // the path below it is a plain space.
    const std::string link = "file:///srv/Drevon%20Report.html";
    const std::string path = "/srv/Drevon Report.html";
};

TEST_F(LinkHolder, TheApplicationIsWhatTheLaunchersProcessBecameAndNeverTheOpenersOwnWork) {
    const FakeProcess opener{100, 1, "/bin/sh", {"/bin/sh", "{folder}/bin/xdg-open", "{link}"}};
    const FakeProcess subshell{101, 100, "/bin/sh", {"/bin/sh", "{folder}/bin/xdg-open", "{link}"}};
    // Holds the path two levels down, yet must not count. Its parent 101 still runs the opener's
    // script, whereas process 106 in a later case holds the link below the application.
    const FakeProcess subshellsTool{102, 101, "/usr/bin/file", {"file", "--mime-type", "{path}"}};
    const FakeProcess mimeQuery{103, 100, "/bin/sh", {"/bin/sh", "{folder}/bin/xdg-mime", "query", "filetype", "{path}"}};
    const FakeProcess sleeper{104, 100, "/usr/bin/sleep", {"sleep", "1.5"}};
    struct Case {
        std::string name;
        std::vector<FakeProcess> processes;
        bool held;
    };
    // The launcher row counts without the link, because its script is the handler program. In a
    // command line rewritten as one string, the path must end where an argument could end:
    // "Report.html" matches, "Report.html.bak" does not. A link in the first argument is only the
    // program's name, and a parent of 1 puts a process outside the opener's tree. The last case
    // makes 100 and 110 each other's parent, so a walk that doesn't remember where it has been
    // would not end.
    const std::vector<Case> cases{
        {"the opener still looking", {opener, subshell, subshellsTool, mimeQuery, sleeper}, false},
        {"the launcher, not yet exec'd",
         {opener, {105, 100, "/bin/sh", {"/bin/sh", "{folder}/bin/launcher", "--new-window"}}}, true},
        {"what the launcher became, handed the file",
         {opener, sleeper, {105, 100, "{folder}/lib/browser", {"{folder}/lib/browser", "--flag", "{path}"}}}, true},
        {"what the launcher became, handed the link",
         {opener, {105, 100, "{folder}/lib/browser", {"{folder}/lib/browser", "{link}"}}}, true},
        {"what the launcher became, its command line rewritten as one line",
         {opener, {105, 100, "{folder}/lib/browser", {"{folder}/lib/browser --flag {path}"}}}, true},
        {"a command line rewritten as one line, naming another file",
         {opener, {105, 100, "{folder}/lib/browser", {"{folder}/lib/browser --flag {path}.bak --x"}}}, false},
        {"the application's own child, below it",
         {opener, {105, 100, "{folder}/lib/browser", {"{folder}/lib/browser", "--type=zygote"}},
          {106, 105, "{folder}/lib/browser", {"{folder}/lib/browser", "{link}"}}},
         true},
        {"a program holding the link as its own name only", {opener, {105, 100, "/usr/bin/true", {"{link}"}}}, false},
        {"a program of someone else's holding the link",
         {opener, {105, 1, "{folder}/lib/browser", {"{folder}/lib/browser", "{link}"}}}, false},
        {"parents that name each other",
         {{100, 110, "/bin/sh", {"/bin/sh", "{folder}/bin/xdg-open", "{link}"}},
          {110, 100, "/usr/bin/sleep", {"sleep", "5"}}},
         false},
    };
    for (const auto& c : cases) EXPECT_EQ(held(c.processes), c.held) << c.name;
}

}  // namespace
