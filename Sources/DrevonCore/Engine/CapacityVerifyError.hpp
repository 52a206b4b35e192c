#pragma once
// Why a fake-capacity test could not give a verdict. Descriptions follow the interface language
// in effect when they are asked for.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace drevon {

// Where a run's data failed to get to the medium, and whether what the run wrote is gone.
struct CapacityWriteFailure {
    enum class Step { create, write, writeBack, flush };
    std::string partFile;               // "verify-0001.part"
    std::optional<std::int64_t> atMiB;  // in the part file: the block written, or the stretch written back
    Step step = Step::write;
    std::string leftBehind;             // the run folder that could not be removed; empty once it is gone

    bool operator==(const CapacityWriteFailure&) const = default;
};

class CapacityVerifyError : public std::exception {
public:
    enum class Kind { insufficientFreeSpace, readOnlyTarget, ioFailed, cancelled, notWritable, inMemory };

    static CapacityVerifyError insufficientFreeSpace(std::int64_t requiredMB, std::int64_t availableMB);
    static CapacityVerifyError readOnlyTarget(std::string path);
    static CapacityVerifyError ioFailed(std::string systemText, std::optional<CapacityWriteFailure> where = std::nullopt);
    static CapacityVerifyError cancelled();
    // The folder is one the user may not write in.
    static CapacityVerifyError notWritable(std::string path);
    // The folder is in memory (tmpfs): nothing written there reaches a medium to be read back from.
    static CapacityVerifyError inMemory(std::string path);

    Kind kind() const { return kind_; }
    std::int64_t requiredMB() const { return requiredMB_; }
    std::int64_t availableMB() const { return availableMB_; }
    // The path the error names, or the system's error text.
    const std::string& detail() const { return detail_; }
    const std::optional<CapacityWriteFailure>& where() const { return where_; }

    std::string descriptionEN() const;
    std::string descriptionTR() const;
    std::string localizedDescription() const;
    const char* what() const noexcept override { return english_.c_str(); }

private:
    CapacityVerifyError(Kind kind, std::int64_t requiredMB, std::int64_t availableMB, std::string detail,
                        std::optional<CapacityWriteFailure> where = std::nullopt);

    Kind kind_;
    std::int64_t requiredMB_ = 0;
    std::int64_t availableMB_ = 0;
    std::string detail_;
    std::optional<CapacityWriteFailure> where_;
    std::string english_;
};

}  // namespace drevon
