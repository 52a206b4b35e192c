#pragma once
// The error of disk operations: ejecting and mounting, the benchmark, the image flasher and the
// encrypted vaults.

#include <cstdint>
#include <exception>
#include <string>
#include <variant>
#include <vector>

namespace ferrow {

class DiskOperationError : public std::exception {
public:
    struct InvalidDiskIdentifier {
        std::string identifier;  // as the caller gave it
        bool operator==(const InvalidDiskIdentifier&) const = default;
    };
    struct EjectFailed {
        std::string identifier;
        std::string reason;
        bool operator==(const EjectFailed&) const = default;
    };
    struct MountFailed {
        std::string identifier;
        std::string reason;
        bool operator==(const MountFailed&) const = default;
    };
    struct UnsafeFlashTarget {
        std::vector<std::string> reasons;
        bool operator==(const UnsafeFlashTarget&) const = default;
    };
    struct InsufficientDiskSpace {
        std::int64_t requiredBytes = 0;
        std::int64_t availableBytes = 0;
        bool operator==(const InsufficientDiskSpace&) const = default;
    };
    struct VaultOperationFailed {
        std::string message;  // the tool's own words
        bool operator==(const VaultOperationFailed&) const = default;
    };
    using Case = std::variant<InvalidDiskIdentifier, EjectFailed, MountFailed, UnsafeFlashTarget,
                              InsufficientDiskSpace, VaultOperationFailed>;

    explicit DiskOperationError(Case errorCase);

    const Case& errorCase() const { return case_; }
    template <class C>
    const C* as() const {
        return std::get_if<C>(&case_);
    }

    // The description in the interface language in effect, built when asked.
    std::string localizedDescription() const;
    // The English description, for logs.
    const char* what() const noexcept override { return english_.c_str(); }

    bool operator==(const DiskOperationError& other) const { return case_ == other.case_; }

private:
    Case case_;
    std::string english_;
};

}  // namespace ferrow
