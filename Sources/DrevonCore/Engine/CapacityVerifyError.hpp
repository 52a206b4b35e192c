#pragma once
// Why a fake-capacity test could not give a verdict. Descriptions follow the interface language
// in effect when they are asked for.

#include <cstdint>
#include <exception>
#include <string>

namespace drevon {

class CapacityVerifyError : public std::exception {
public:
    enum class Kind { insufficientFreeSpace, readOnlyTarget, ioFailed, cancelled };

    static CapacityVerifyError insufficientFreeSpace(std::int64_t requiredMB, std::int64_t availableMB);
    static CapacityVerifyError readOnlyTarget(std::string path);
    static CapacityVerifyError ioFailed(std::string systemText);
    static CapacityVerifyError cancelled();

    Kind kind() const { return kind_; }
    std::int64_t requiredMB() const { return requiredMB_; }
    std::int64_t availableMB() const { return availableMB_; }
    // The read-only path or the system's error text.
    const std::string& detail() const { return detail_; }

    std::string descriptionEN() const;
    std::string descriptionTR() const;
    std::string localizedDescription() const;
    const char* what() const noexcept override { return english_.c_str(); }

private:
    CapacityVerifyError(Kind kind, std::int64_t requiredMB, std::int64_t availableMB, std::string detail);

    Kind kind_;
    std::int64_t requiredMB_ = 0;
    std::int64_t availableMB_ = 0;
    std::string detail_;
    std::string english_;
};

}  // namespace drevon
