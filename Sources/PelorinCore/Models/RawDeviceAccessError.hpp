#pragma once
// Why a disk or image could not be opened for raw reading, with or without escalation.

#include <string>
#include <variant>

#include "VyraKit/Localization/BilingualCaseError.hpp"

namespace pelorin {

struct RawDeviceAccessErrorCases {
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
    // `detail` is the system's own words, or words written here; `detailTR` is the latter in Turkish (empty
    // for the system's words, which are put in Turkish where they are a known error).
    struct DeviceBusy {
        std::string path;
        std::string detail;
        std::string detailTR = {};
        bool operator==(const DeviceBusy&) const = default;
    };
    struct PermissionDenied {
        std::string path;
        std::string detail;
        std::string detailTR = {};
        bool operator==(const PermissionDenied&) const = default;
    };
    // `message` is the helper's or the system's words, or words written here; `messageTR` is the latter in
    // Turkish (empty for the others, which are put in Turkish part by part where their words are known).
    struct ElevationFailed {
        std::string message;
        std::string messageTR = {};
        bool operator==(const ElevationFailed&) const = default;
    };
    // The authorization helper that opens a disk for a user it refuses, at the path it was looked for.
    struct HelperBinaryMissing {
        std::string helperPath;
        bool operator==(const HelperBinaryMissing&) const = default;
    };
    struct UserCancelled {
        bool operator==(const UserCancelled&) const = default;
    };
    using Case = std::variant<InvalidDevicePath, SipProtectedBootDisk, TccPermissionRequired, DeviceBusy,
                              PermissionDenied, ElevationFailed, HelperBinaryMissing, UserCancelled>;
};

class RawDeviceAccessError : public vyra::BilingualCaseError<RawDeviceAccessErrorCases> {
public:
    explicit RawDeviceAccessError(Case errorCase);

    // Only the privacy refusal can be lifted by the user in the system's settings.
    bool requiresPrivacySettings() const { return as<TccPermissionRequired>() != nullptr; }
};

}  // namespace pelorin
