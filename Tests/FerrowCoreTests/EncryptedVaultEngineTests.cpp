/*
 * Runs EncryptedVaultEngine against a bash script that plays the disk-image tool, so arguments,
 * password bytes and exit codes can be checked without making an image. Tests that need a run
 * build a FakeDiskImageTool, give its path to the engine and choose with reply() what the script
 * prints and returns; that reply stays in force until it is replaced. The script and the test
 * share one temporary folder, through which the recorded arguments come back after a call.
 * Expected failures go through vaultMessage, which turns the error into comparable text.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <system_error>
#include <vector>

#include "FerrowCore/Engine/EncryptedVaultEngine.hpp"
#include "FerrowCore/Models/DiskOperationError.hpp"
#include "Support/TempDir.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace {

using ferrow::DiskOperationError;
using ferrow::DiskVaultEncryption;
using ferrow::DiskVaultSpec;
using ferrow::DiskVaultType;
using ferrow::EncryptedVaultEngine;
using namespace std::string_literals;

// Stands in for the disk-image tool: records its arguments (one per line) and every byte of its
// standard input, then answers as the test's "reply" script says.
class FakeDiskImageTool {
public:
    FakeDiskImageTool() {
        reply("echo done; exit 0");
        // The redirection truncates args on each run, so the file describes the latest call alone.
        // The reply is sourced, not started as a child, so its `exit` ends the tool itself and its
        // `exec 0<&-` closes the tool's own standard input.
        testsupport::writeFile(tool(), "#!/bin/bash\nprintf '%s\\n' \"$@\" > '" + (dir_ / "args").string() + "'\n" +
                                           "source '" + (dir_ / "reply").string() + "'\n");
        ::chmod(tool().c_str(), 0755);
    }
    std::filesystem::path tool() const { return dir_ / "hdiutil"; }
    const std::filesystem::path& dir() const { return dir_.path(); }
    void reply(const std::string& script) { testsupport::writeFile(dir_ / "reply", script + "\n"); }
    // This file appears only after a reply that copies standard input into it, as the `cat` in the
    // create test does.
    std::string stdinBytes() const { return testsupport::readFile(dir_ / "stdin"); }
    std::vector<std::string> arguments() const {
        std::vector<std::string> lines;
        std::string text = testsupport::readFile(dir_ / "args");
        // Relies on the newline that printf writes after each argument: "a\nb\n" gives {"a", "b"},
        // and the walk ends when start reaches the size, 4, with no empty last entry. An argument
        // that itself holds a newline would come back as two.
        for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
            end = text.find('\n', start);
            lines.push_back(text.substr(start, end - start));
        }
        return lines;
    }

private:
    testsupport::TempDir dir_;
};

// Gives the vault failure's message, or a fixed text for another kind of disk error or for no
// error, so a wrong outcome shows up as a string mismatch. Other exceptions, such as
// std::system_error, pass through and fail the test.
std::string vaultMessage(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const DiskOperationError& error) {
        if (const auto* failed = error.as<DiskOperationError::VaultOperationFailed>()) return failed->message;
        return "other disk error";
    }
    return "no error";
}

TEST(DiskVaultSpec, ClampsSizeAndNamesTheFileSafely) {
    EXPECT_EQ(DiskVaultSpec("v", "/d", 0, DiskVaultType::sparseBundle, DiskVaultEncryption::aes256, false).sizeGB, 1);
    EXPECT_EQ(DiskVaultSpec("v", "/d", -5, DiskVaultType::sparseBundle, DiskVaultEncryption::aes256, false).sizeGB, 1);
    EXPECT_EQ(DiskVaultSpec("v", "/d", 5000, DiskVaultType::udifDMG, DiskVaultEncryption::aes128, false).sizeGB, 4096);

    // A blank name falls back to VyraVault for both the file and the volume. A usable name is
    // trimmed and has its separators replaced for the file alone: " a/b:c " gives a-b-c, while the
    // volume keeps the text as typed.
    const DiskVaultSpec blank("   ", "/vaults", 4, DiskVaultType::udifDMG, DiskVaultEncryption::aes256, false);
    EXPECT_EQ(blank.outputURL(), "/vaults/VyraVault.dmg");
    EXPECT_EQ(blank.effectiveVolumeName(), "VyraVault");
    const DiskVaultSpec odd(" a/b:c ", "/vaults", 4, DiskVaultType::sparseBundle, DiskVaultEncryption::aes256, true);
    EXPECT_EQ(odd.outputURL(), "/vaults/a-b-c.sparsebundle");
    EXPECT_EQ(odd.effectiveVolumeName(), " a/b:c ");
}

TEST(EncryptedVaultEngine, CreatePassesThePasswordOnStandardInputOnly) {
    FakeDiskImageTool fake;
    // `cat` returns only at end of input, so the engine has to close its end of the pipe after the
    // password; otherwise tool and test would wait for each other.
    fake.reply("cat > '" + (fake.dir() / "stdin").string() + "'; echo created");
    const EncryptedVaultEngine engine(fake.tool());
    const DiskVaultSpec spec(" a/b:c ", "/vaults", 8, DiskVaultType::sparseBundle, DiskVaultEncryption::aes128, true);

    EXPECT_EQ(engine.createEncryptedVault(spec, "sécret"), "/vaults/a-b-c.sparsebundle");
    // The s suffix keeps the zero byte that a plain C string comparison would drop. The tool must
    // get the UTF-8 bytes and one terminating zero, without a newline.
    EXPECT_EQ(fake.stdinBytes(), "sécret\0"s);
    const std::vector<std::string> expected = {"create", "-size",  "8g",          "-fs",        "Case-sensitive APFS",
                                               "-volname", " a/b:c ", "-type",    "SPARSEBUNDLE", "-encryption",
                                               "AES-128", "-stdinpass", "/vaults/a-b-c.sparsebundle"};
    // Comparing the whole list also proves that the password is not among the arguments, where
    // other processes could read it.
    EXPECT_EQ(fake.arguments(), expected);

    // attachImage returns the output as printed, newline included, whereas verifyImage and
    // convertImage trim theirs.
    EXPECT_EQ(engine.attachImage("/vaults/x.dmg", "sécret"), "created\n");
    EXPECT_EQ(fake.arguments(), (std::vector<std::string>{"attach", "-stdinpass", "/vaults/x.dmg"}));
    EXPECT_EQ(fake.stdinBytes(), "sécret\0"s);
}

TEST(EncryptedVaultEngine, ShortPasswordsAreRefusedBeforeTheToolRuns) {
    FakeDiskImageTool fake;
    const EncryptedVaultEngine engine(fake.tool());
    const DiskVaultSpec spec("v", "/vaults", 1, DiskVaultType::udifDMG, DiskVaultEncryption::aes256, false);
    vyra::VyraLanguage::setCurrent(vyra::VyraLanguage::tr);
    // Five letters but ten bytes in UTF-8, so a minimum checked in bytes would let this password
    // through.
    EXPECT_EQ(vaultMessage([&] { engine.createEncryptedVault(spec, "şşşşş"); }),
              "Kasa parolası en az 6 karakter olmalıdır.");
    vyra::VyraLanguage::setCurrent(vyra::VyraLanguage::en);
    EXPECT_EQ(vaultMessage([&] { engine.createEncryptedVault(spec, "12345"); }),
              "Vault password must be at least 6 characters.");
    // The script writes args as its first act, so a missing file shows that both refusals came
    // before the launch.
    EXPECT_FALSE(std::filesystem::exists(fake.dir() / "args"));
    // A tool that ends before reading the password has not taken it: this one reads it first.
    fake.reply("cat > /dev/null; echo done; exit 0");
    // Six characters is the lowest accepted length. The returned path comes from the spec: the
    // fake makes no image, and a zero exit status is enough.
    EXPECT_EQ(engine.createEncryptedVault(spec, "123456"), "/vaults/v.dmg");
}

TEST(EncryptedVaultEngine, ToolFailuresCarryTheToolsWords) {
    FakeDiskImageTool fake;
    const EncryptedVaultEngine engine(fake.tool());
    const DiskVaultSpec spec("v", "/vaults", 1, DiskVaultType::udifDMG, DiskVaultEncryption::aes256, false);

    // Error output wins over standard output and is trimmed; standard output serves only when the
    // error stream is empty. The tool may exit before the password is written, and its own words
    // must still be what the caller sees.
    fake.reply("echo ' out '; echo '  hdiutil: create failed  ' >&2; exit 1");
    EXPECT_EQ(vaultMessage([&] { engine.createEncryptedVault(spec, "123456"); }), "hdiutil: create failed");
    fake.reply("echo ' only out '; exit 1");
    EXPECT_EQ(vaultMessage([&] { engine.createEncryptedVault(spec, "123456"); }), "only out");
    // A failing verifyImage passes the text on untrimmed, unlike createEncryptedVault above and
    // unlike its own success below.
    EXPECT_EQ(vaultMessage([&] { engine.verifyImage("/v.dmg"); }), " only out \n");
    fake.reply("echo '  checksum ok  '; exit 0");
    EXPECT_EQ(engine.verifyImage("/v.dmg"), "checksum ok");
    EXPECT_EQ(engine.compactSparseImage("/v.sparsebundle"), "checksum ok");
    EXPECT_EQ(fake.arguments(), (std::vector<std::string>{"compact", "/v.sparsebundle"}));
}

TEST(EncryptedVaultEngine, AToolThatStopsReadingIsAnErrorNotACrash) {
    FakeDiskImageTool fake;
    const EncryptedVaultEngine engine(fake.tool());
    const DiskVaultSpec spec("v", "/vaults", 1, DiskVaultType::udifDMG, DiskVaultEncryption::aes256, false);
    const std::string longPassword(1 << 20, 'p');  // more than a pipe holds

    // Closing standard input makes the rest of the write fail with a broken pipe, whose signal
    // would by default end the test process. With a failing exit status the tool's message takes
    // precedence over the write error.
    fake.reply("exec 0<&-; echo 'bad password' >&2; exit 2");
    EXPECT_EQ(vaultMessage([&] { engine.createEncryptedVault(spec, longPassword); }), "bad password");
    // A zero exit status does not count as success when the password could not be delivered in
    // full.
    fake.reply("exec 0<&-; exit 0");
    EXPECT_EQ(vaultMessage([&] { engine.createEncryptedVault(spec, longPassword); }),
              "The disk-image tool closed its input before the password was written.");
}

TEST(EncryptedVaultEngine, BothOutputStreamsAreDrainedTogether) {
    FakeDiskImageTool fake;
    const EncryptedVaultEngine engine(fake.tool());
    // 300000 bytes overfill a pipe, so the tool blocks on its error stream before it prints
    // "attached". An engine that read standard output to its end first would wait forever. The
    // flood of error text must not leak into the result either.
    fake.reply("cat > /dev/null; head -c 300000 /dev/zero | tr '\\0' e >&2; echo attached; exit 0");
    EXPECT_EQ(engine.attachImage("/v.dmg", "123456"), "attached\n");
}

TEST(EncryptedVaultEngine, AttachWithoutPasswordAndConvertFormats) {
    FakeDiskImageTool fake;
    const EncryptedVaultEngine engine(fake.tool());
    fake.reply("echo ' /dev/disk5 '");
    // An absent and an empty password mean the same: no -stdinpass argument.
    for (const std::optional<std::string>& password : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
        EXPECT_EQ(engine.attachImage("/v.dmg", password), " /dev/disk5 \n");
        EXPECT_EQ(fake.arguments(), (std::vector<std::string>{"attach", "/v.dmg"}));
    }
    EXPECT_EQ(engine.convertImage("/a.dmg", "/b.dmg", "UDZO"), "/dev/disk5");
    EXPECT_EQ(fake.arguments(), (std::vector<std::string>{"convert", "/a.dmg", "-format", "UDZO", "-o", "/b.dmg"}));
    // Removing the record of the accepted conversion lets the check below show that the refused
    // one started nothing. Format names are case-sensitive: UDZO passes and udzo does not.
    std::filesystem::remove(fake.dir() / "args");
    EXPECT_EQ(vaultMessage([&] { engine.convertImage("/a.dmg", "/b.dmg", "udzo"); }),
              "Unsupported hdiutil format: udzo");
    EXPECT_FALSE(std::filesystem::exists(fake.dir() / "args"));
}

// A tool that cannot be started gives std::system_error, not DiskOperationError, so callers can
// tell it from a tool that ran and failed.
TEST(EncryptedVaultEngine, WithoutTheDiskImageToolEveryOperationFailsToStart) {
    const EncryptedVaultEngine engine;  // this system has no disk-image tool
    const DiskVaultSpec spec("v", "/vaults", 1, DiskVaultType::udifDMG, DiskVaultEncryption::aes256, false);
    EXPECT_THROW(engine.createEncryptedVault(spec, "123456"), std::system_error);
    EXPECT_THROW(engine.attachImage("/v.dmg", std::nullopt), std::system_error);
    EXPECT_THROW(engine.verifyImage("/v.dmg"), std::system_error);
}

}  // namespace
