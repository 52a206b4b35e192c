#pragma once
// Password-protected disk images through the system's disk-image tool: create, attach, verify,
// compact and convert. The password reaches the tool only on its standard input.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "FerrowCore/Models/DiskVaultSpec.hpp"

namespace ferrow {

class EncryptedVaultEngine {
public:
    // The disk-image tool of this machine (none exists on Linux, so every run fails to start).
    EncryptedVaultEngine();
    explicit EncryptedVaultEngine(std::filesystem::path tool);

    // Every operation throws DiskOperationError::VaultOperationFailed with the tool's own words
    // when it exits non-zero, and std::system_error when it cannot be started.

    // A password of fewer than 6 characters is refused before the tool starts. Returns spec.outputURL().
    std::filesystem::path createEncryptedVault(const DiskVaultSpec& spec, const std::string& password) const;
    // An empty password attaches as without one. Returns the tool's output untrimmed.
    std::string attachImage(const std::filesystem::path& image, const std::optional<std::string>& password) const;
    std::string verifyImage(const std::filesystem::path& image) const;
    std::string compactSparseImage(const std::filesystem::path& image) const;
    // Only "UDZO", "UDTO", "UDRW" and "UDSP" (exact case) are accepted.
    std::string convertImage(const std::filesystem::path& source, const std::filesystem::path& destination,
                             const std::string& format) const;

    static std::vector<std::string> createArguments(const DiskVaultSpec& spec);

private:
    std::string runWithPassword(const std::vector<std::string>& arguments, const std::string& password) const;
    std::string runPlain(const std::vector<std::string>& arguments, bool trimOutput) const;

    std::filesystem::path tool_;
};

}  // namespace ferrow
