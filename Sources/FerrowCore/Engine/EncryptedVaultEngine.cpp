/*
 * Builds argument lists for hdiutil and runs them in one of two ways. A command that carries a
 * password goes through runWithPassword, which hands it to the tool on standard input; the others
 * go through runPlain. Both turn a non-zero exit into VaultOperationFailed, so a returned string
 * comes from a run that succeeded. The tool's path is set at construction and is the engine's only
 * state, so calls do not depend on one another.
 */
#include "FerrowCore/Engine/EncryptedVaultEngine.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "FerrowCore/Engine/StdinPasswordRun.hpp"
#include "FerrowCore/Models/DiskOperationError.hpp"
#include "HostPlatform/ToolPaths.hpp"
#include "HostPlatform/UnicodeText.hpp"
#include "VyraKit/Localization/VyraText.hpp"
#include "VyraKit/System/VyraProcessRunner.hpp"
#include "VyraKit/Utilities/UserCharacters.hpp"

namespace ferrow {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t minimumPasswordCharacters = 6;

[[noreturn]] void fail(std::string message) {
    throw DiskOperationError(DiskOperationError::VaultOperationFailed{std::move(message)});
}

// Compares the byte length of the first five characters with that of the whole password; equal
// lengths mean that nothing follows the fifth. "abcde" gives 5 and 5 and is too short, "abcdef"
// gives 5 and 6 and passes.
bool isTooShort(const std::string& password) {
    return vyra::leadingCharacters(password, minimumPasswordCharacters - 1).size() == password.size();
}

// Absolute, so an image path can never read as an option of the tool.
std::string operand(const fs::path& path) { return fs::absolute(path).lexically_normal().string(); }

}  // namespace

EncryptedVaultEngine::EncryptedVaultEngine() : tool_(host::toolPath("/usr/bin/hdiutil")) {}

EncryptedVaultEngine::EncryptedVaultEngine(fs::path tool) : tool_(std::move(tool)) {}

// The password is not in this list: "-stdinpass" makes the tool wait for it on standard input, so
// the list has to be run through runWithPassword. A sizeGB of 10 becomes "10g".
std::vector<std::string> EncryptedVaultEngine::createArguments(const DiskVaultSpec& spec) {
    return {"create",
            "-size",
            std::to_string(spec.sizeGB) + "g",
            "-fs",
            spec.caseSensitive ? "Case-sensitive APFS" : "APFS",
            "-volname",
            spec.effectiveVolumeName(),
            "-type",
            std::string(rawValue(spec.vaultType)),
            "-encryption",
            std::string(rawValue(spec.encryption)),
            "-stdinpass",
            operand(spec.outputURL())};
}

fs::path EncryptedVaultEngine::createEncryptedVault(const DiskVaultSpec& spec, const std::string& password) const {
    if (isTooShort(password)) {
        fail(vyra::vyraText("Vault password must be at least 6 characters.", "Kasa parolası en az 6 karakter olmalıdır.",
                            std::nullopt, vyra::VyraLanguage::current()));
    }
    runWithPassword(createArguments(spec), password);
    return spec.outputURL();
}

std::string EncryptedVaultEngine::attachImage(const fs::path& image, const std::optional<std::string>& password) const {
    // "-stdinpass" is added only when there is a password to send, so a missing and an empty one
    // both take the plain path below.
    if (password && !password->empty()) return runWithPassword({"attach", "-stdinpass", operand(image)}, *password);
    return runPlain({"attach", operand(image)}, false);
}

std::string EncryptedVaultEngine::verifyImage(const fs::path& image) const {
    return runPlain({"verify", operand(image)}, true);
}

std::string EncryptedVaultEngine::compactSparseImage(const fs::path& image) const {
    return runPlain({"compact", operand(image)}, true);
}

std::string EncryptedVaultEngine::convertImage(const fs::path& source, const fs::path& destination,
                                               const std::string& format) const {
    static constexpr std::array<std::string_view, 4> formats = {"UDZO", "UDTO", "UDRW", "UDSP"};
    // Checked before the run, so an unlisted format, or a listed one in lower case, never starts
    // the tool.
    if (std::find(formats.begin(), formats.end(), format) == formats.end()) {
        fail("Unsupported hdiutil format: " + format);
    }
    return runPlain({"convert", operand(source), "-format", format, "-o", operand(destination)}, true);
}

std::string EncryptedVaultEngine::runWithPassword(const std::vector<std::string>& arguments,
                                                  const std::string& password) const {
    std::string input = password;
    // hdiutil reads the password up to a NUL byte, and a line break before it would count as part
    // of the password. "secret" is therefore sent as 7 bytes.
    input.push_back('\0');
    const auto result = runWithStdin(tool_, arguments, input);
    // The exit code is judged before delivery, because a tool that fails early may also close its
    // input, and its own message says more than the generic one below.
    if (result.exitCode != 0) fail(result.combinedError());
    // A zero exit is still a failure when part of the password was not taken, since the tool then
    // did not work from the whole of it.
    if (!result.inputDelivered) {
        auto message = result.combinedError();
        fail(message.empty() ? "The disk-image tool closed its input before the password was written." : message);
    }
    return result.stdout;
}

std::string EncryptedVaultEngine::runPlain(const std::vector<std::string>& arguments, bool trimOutput) const {
    const auto result = vyra::VyraProcessRunner::run(tool_, arguments, std::nullopt, std::nullopt, true);
    const auto output = result.stdoutString();
    if (result.exitCode != 0) {
        auto message = host::trimmingWhitespaceAndNewlines(result.stderrString());
        // Some failures are reported only on standard output, so that text stands in when standard
        // error is blank.
        fail(message.empty() ? output : message);
    }
    return trimOutput ? host::trimmingWhitespaceAndNewlines(output) : output;
}

}  // namespace ferrow
