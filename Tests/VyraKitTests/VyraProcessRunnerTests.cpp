/*
 * Runs real shell commands through the process runner and checks what comes back: exit code,
 * captured output, streamed text and errors. Output is read on the runner's own thread, so
 * callbacks, cancellation and exceptions have to cross from there to the caller. Cancellation is
 * tested before, during and just after a launch, since a token may fire at each of these points.
 * Commands that would last 30 seconds are paired with a 10 second limit, which makes a runner that
 * waits too long fail. The last tests cover error texts in two languages and the decoding of
 * invalid UTF-8.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <mutex>
#include <system_error>

#include "LanguageTestSupport.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"
#include "VyraKit/System/VyraChildProcess.hpp"
#include "VyraKit/System/VyraProcessRunner.hpp"
#include "VyraKit/System/Utf8Decoding.hpp"

namespace {

using vyra::VyraProcessCancellation;
using vyra::VyraProcessError;
namespace runner = vyra::VyraProcessRunner;

const std::filesystem::path kShell = "/bin/sh";

std::string text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Uses the steady clock, so a change of the system time during a run can't distort the result.
std::chrono::steady_clock::duration timeOf(const std::function<void()>& body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::steady_clock::now() - start;
}

// Collects what a run streams; the callback runs on the runner's reading thread.
struct Stream {
    // Guards the received text while the callback appends to it. The tests read it without the
    // lock, which relies on run having returned first.
    std::mutex lock;
    std::string received;
    std::function<void(const std::string&)> handler() {
        // The callback holds a pointer to this object, so the Stream must outlive the run it is
        // handed to.
        return [this](const std::string& chunk) {
            std::lock_guard guard(lock);
            received += chunk;
        };
    }
};

TEST(VyraProcessRunner, KeepsTheTailOfLargeOutputUnlessAskedForAll) {
    std::string expected;
    // Builds the text that seq prints, one number per line, then cuts it to exactly 100000 bytes,
    // possibly in the middle of a line.
    for (int i = 1; expected.size() < 100000; ++i) expected += std::to_string(i) + "\n";
    expected.resize(100000);
    // Counting to 30000 yields 168894 bytes, so both head commands reach their full size of 100000
    // and 50000.
    const std::vector<std::string> script = {"-c", "seq 1 30000 | head -c 100000; seq 1 30000 | head -c 50000 >&2"};

    const auto tail = runner::run(kShell, script);
    EXPECT_EQ(tail.exitCode, 0);
    // The kept tail is 32768 bytes, so it starts at offset 100000 - 32768 = 67232.
    EXPECT_EQ(text(tail.stdout), expected.substr(100000 - 32768));
    // Standard error holds the first 50000 bytes of the same text, so its tail starts at 17232.
    EXPECT_EQ(text(tail.stderr), expected.substr(50000 - 32768, 32768));

    const auto full = runner::run(kShell, script, std::nullopt, std::nullopt, true);
    EXPECT_EQ(text(full.stdout), expected);
    // Asking for full output lifts the limit for standard output, while standard error stays cut
    // to its tail.
    EXPECT_EQ(full.stderr.size(), 32768u);
}

TEST(VyraProcessRunner, ReturnsAFailedExitWithItsStandardError) {
    // A non-zero exit is an ordinary result here, not an exception; the caller has to look at
    // exitCode.
    const auto result = runner::run(kShell, {"-c", "echo 'disk is busy' >&2; exit 3"});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.stderrString(), "disk is busy\n");
    EXPECT_TRUE(result.stdout.empty());
}

TEST(VyraProcessRunner, StreamsValidTextAndCapturesInvalidBytesWithReplacements) {
    Stream streamed;
    const auto hello = runner::run(kShell, {"-c", "echo hello"}, std::nullopt, std::nullopt, false, nullptr,
                                   streamed.handler());
    EXPECT_EQ(hello.stdoutString(), "hello\n");
    EXPECT_EQ(streamed.received, "hello\n");

    Stream nothing;
    // The raw string leaves the octal escapes to the shell's printf. It writes FF and FE, each
    // invalid by itself, then E2 82, the start of a three-byte character that is cut off. That
    // makes three replacements after "ok".
    const auto invalid = runner::run(kShell, {"-c", R"(printf 'ok\377\376\342\202')"}, std::nullopt, std::nullopt,
                                     false, nullptr, nothing.handler());
    EXPECT_EQ(invalid.stdoutString(), "ok\uFFFD\uFFFD\uFFFD");
    // Not even the valid "ok" is streamed, while the captured result still has it.
    EXPECT_EQ(nothing.received, "");
}

TEST(VyraProcessRunner, EnvironmentMapOverridesOneVariableAndKeepsTheRest) {
    testsupport::ScopedEnv probe("VYRA_PROBE", "inherited");
    testsupport::ScopedEnv kept("VYRA_KEPT", "kept");
    testsupport::TempDir folder("vyra-run");
    const auto result = runner::run(kShell, {"-c", "pwd; env"}, folder.path(),
                                    std::map<std::string, std::string>{{"VYRA_PROBE", "override"}, {"VYRA_NEW", "1"}});
    const std::string out = result.stdoutString();
    // The shell prints a resolved working directory, so the expected path is made canonical in
    // case the temporary folder lies behind a symbolic link.
    EXPECT_EQ(out.substr(0, out.find('\n')), std::filesystem::canonical(folder.path()).string());
    // The newlines on both sides tie the match to a whole line. The line from pwd guarantees that
    // even the first variable has a newline before it.
    EXPECT_NE(out.find("\nVYRA_PROBE=override\n"), std::string::npos);
    EXPECT_EQ(out.find("VYRA_PROBE=inherited"), std::string::npos);
    EXPECT_NE(out.find("\nVYRA_KEPT=kept\n"), std::string::npos);
    EXPECT_NE(out.find("\nVYRA_NEW=1\n"), std::string::npos);
    // HOME isn't set by this test, so the process running it must have it in its environment.
    EXPECT_NE(out.find("\nHOME="), std::string::npos);

    // Without a map the child sees the parent's value, which also shows that the override didn't
    // leak into this process.
    const auto inherited = runner::run(kShell, {"-c", "echo $VYRA_PROBE"});
    EXPECT_EQ(inherited.stdoutString(), "inherited\n");
}

TEST(VyraProcessRunner, StandardInputIsTheNullDevice) {
    // With the null device cat meets end of file at once. An inherited terminal would leave it
    // waiting for input.
    EXPECT_EQ(runner::run(kShell, {"-c", "cat; echo end"}).stdoutString(), "end\n");
}

TEST(VyraProcessRunner, LaunchFailuresAreThePlatformsErrors) {
    try {
        // A failed launch has to surface as a system_error with the system's code, not as an exit
        // code from a child.
        runner::run("/nonexistent/tool", {});
        FAIL() << "a missing tool was started";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    }
    testsupport::TempDir folder("vyra-run");
    testsupport::writeFile(folder / "script", "#!/bin/sh\necho hi\n");  // not executable
    EXPECT_THROW(runner::run(folder / "script", {}), std::system_error);
}

TEST(VyraProcessRunner, ATokenCancelledBeforehandStartsNothing) {
    testsupport::TempDir folder("vyra-run");
    VyraProcessCancellation token;
    token.cancel();
    try {
        runner::run(kShell, {"-c", "touch started"}, folder.path(), std::nullopt, false, &token);
        FAIL() << "the run was not refused";
    } catch (const VyraProcessError& error) {
        EXPECT_EQ(error.errorCase(), VyraProcessError::Case::cancelled);
    }
    // The command would have created this file in its working directory, so its absence shows that
    // the shell didn't run.
    EXPECT_FALSE(std::filesystem::exists(folder / "started"));
}

TEST(VyraProcessRunner, CancellingARunningToolEndsTheRunPromptly) {
    VyraProcessCancellation token;
    const auto elapsed = timeOf([&] {
        // The first output triggers the cancel from inside the callback. With exec the shell
        // becomes the sleep itself, so ending the launched process leaves no sleeping child
        // behind.
        EXPECT_THROW(runner::run(kShell, {"-c", "echo started; exec sleep 30"}, std::nullopt, std::nullopt, false,
                                 &token, [&](const std::string&) { token.cancel(); }),
                     VyraProcessError);
    });
    EXPECT_LT(elapsed, std::chrono::seconds(10));
    EXPECT_TRUE(token.isCancelled());
    // Once cancelled, the token refuses every later run.
    EXPECT_THROW(runner::run(kShell, {"-c", "true"}, std::nullopt, std::nullopt, false, &token), VyraProcessError);
}

TEST(VyraProcessRunner, AProcessAttachedToACancelledTokenIsTerminatedAtOnce) {
    // The window between the runner's check and its launch: the attach itself must stop the tool.
    VyraProcessCancellation token;
    token.cancel();
    const auto child = vyra::VyraChildProcess::launch("/bin/sleep", {"30"}, std::nullopt, std::nullopt);
    token.attach(child);
    // For a process ended by a signal, waitForExit gives the bare signal number, not 128 plus it
    // as a shell would.
    EXPECT_EQ(child->waitForExit(), SIGTERM);
    EXPECT_FALSE(child->isRunning());
    child->terminate();  // after the exit: nothing to signal
}

TEST(VyraProcessRunner, AGrandchildHoldingThePipeDoesNotHoldTheRun) {
    std::string out;
    // The shell exits at once, but the background sleep inherits its output pipe and keeps it
    // open. A runner that waited for end of file would take the full 30 seconds. The echoed $! is
    // the sleep's process id.
    const auto elapsed = timeOf([&] { out = runner::run(kShell, {"-c", "sleep 30 & echo $!"}).stdoutString(); });
    EXPECT_LT(elapsed, std::chrono::seconds(10));
    const pid_t grandchild = std::stoi(out);
    // A kill with zero would signal the test's own process group, so the id must be positive
    // before it is used.
    ASSERT_GT(grandchild, 0);
    ::kill(grandchild, SIGKILL);
}

TEST(VyraProcessRunner, ACallbackFailureIsRaisedAfterTheToolHasEnded) {
    // Throws at the first chunk, while the tool still has "two" to write. The exception must reach
    // the caller of run with its type intact.
    const auto throwing = [](const std::string&) { throw std::runtime_error("viewer closed"); };
    EXPECT_THROW(runner::run(kShell, {"-c", "echo one; sleep 0.2; echo two"}, std::nullopt, std::nullopt, false,
                             nullptr, throwing),
                 std::runtime_error);
}

TEST(VyraProcessError, DescribesItselfInTheInterfaceLanguage) {
    kittest::ScopedLanguageEnvironment environment("en_US.UTF-8");
    struct Case {
        VyraProcessError error;
        const char* english;
        const char* turkish;
    };
    // Standard error is shown trimmed and untranslated when it has text. When it is only
    // whitespace, the exit code takes its place, in English for both languages.
    const std::vector<Case> cases = {
        {VyraProcessError::binaryNotFound("smartctl"), "Required executable 'smartctl' was not found.",
         "Gerekli 'smartctl' aracı bulunamadı."},
        {VyraProcessError::nonZeroExit(2, "  Resource busy\n"), "Resource busy", "Resource busy"},
        {VyraProcessError::nonZeroExit(7, " \n\t"), "Process exited with code 7.", "Process exited with code 7."},
        {VyraProcessError::cancelled(), "Operation cancelled.", "İşlem iptal edildi."},
    };
    for (const auto& c : cases) {
        vyra::VyraLanguage::setCurrent(vyra::VyraLanguage::en);
        EXPECT_EQ(c.error.localizedDescription(), c.english);
        vyra::VyraLanguage::setCurrent(vyra::VyraLanguage::tr);
        EXPECT_EQ(c.error.localizedDescription(), c.turkish);
        // Turkish is the current language at this point, so what() is shown to stay English
        // whatever the setting.
        EXPECT_STREQ(c.error.what(), c.english);
    }
}

TEST(Utf8Decoding, ReplacesEachMaximalInvalidSubpart) {
    struct Case {
        std::string bytes;
        std::string expected;
    };
    // The number of replacements follows the bytes that can't continue a character: E2 82 is a
    // valid start and counts once, while in ED A0 80 each byte counts. F4 90 80 80 would be
    // U+110000, just past the last code point, and gives four.
    const std::vector<Case> cases = {
        {"plain ✓", "plain ✓"},
        {"\xC0\xAF", "\uFFFD\uFFFD"},              // overlong lead bytes are never valid
        {"\xE2\x82", "\uFFFD"},                    // a cut character is one replacement
        {"\xE2\x82" "a", "\uFFFD" "a"},
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},    // surrogates
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(vyra::decodeUtf8Replacing(bytes), c.expected) << c.bytes;
        // Decoding leaves valid text unchanged, so comparing input with expected output tells
        // validity. This holds because no input contains U+FFFD itself.
        EXPECT_EQ(vyra::isValidUtf8(bytes), c.bytes == c.expected) << c.bytes;
    }
}

}  // namespace
