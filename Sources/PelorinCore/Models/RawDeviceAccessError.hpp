#pragma once
// Why a disk or image could not be opened for raw reading, with or without escalation.

#include <exception>
#include <string>
#include <variant>

namespace pelorin {

class RawDeviceAccessError : public std::exception {
public:
    struct InvalidDevicePath {
        std::string path;
        bool operator==(const InvalidDevicePath&) const = default;
    };
    struct SipProtectedBootDisk {
        std::string devicePath;
        bool operator==(const SipProtectedBootDisk&) const = default;
    };
    struct TccPermissionRequired {
        std::string path;
        std::string detail;
        bool operator==(const TccPermissionRequired&) const = default;
    };
    struct DeviceBusy {
        std::string path;
        std::string detail;
        bool operator==(const DeviceBusy&) const = default;
    };
    struct PermissionDenied {
        std::string path;
        std::string detail;
        bool operator==(const PermissionDenied&) const = default;
    };
    struct ElevationFailed {
        std::string message;
        bool operator==(const ElevationFailed&) const = default;
    };
    struct HelperBinaryMissing {
        bool operator==(const HelperBinaryMissing&) const = default;
    };
    struct UserCancelled {
        bool operator==(const UserCancelled&) const = default;
    };
    using Case = std::variant<InvalidDevicePath, SipProtectedBootDisk, TccPermissionRequired, DeviceBusy,
                              PermissionDenied, ElevationFailed, HelperBinaryMissing, UserCancelled>;

    explicit RawDeviceAccessError(Case errorCase);

    const Case& errorCase() const { return case_; }
    template <class C>
    const C* as() const {
        return std::get_if<C>(&case_);
    }

    // Only the privacy refusal can be lifted by the user in the system's settings.
    bool requiresPrivacySettings() const { return as<TccPermissionRequired>() != nullptr; }

    // The description in the interface language in effect, built when asked.
    std::string localizedDescription() const;
    // The English description, for logs.
    const char* what() const noexcept override { return english_.c_str(); }

    bool operator==(const RawDeviceAccessError& other) const { return case_ == other.case_; }

private:
    Case case_;
    std::string english_;
};

}  // namespace pelorin
