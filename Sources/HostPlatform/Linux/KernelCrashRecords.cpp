#include "HostPlatform/Linux/KernelCrashRecords.hpp"

#include <algorithm>
#include <string>
#include <system_error>

namespace host {
namespace {

constexpr const char* kAssembledRecord = "dmesg.txt";

bool isRecordName(const std::string& name) { return name.starts_with("dmesg"); }

// The records lying directly in `folder`, and its sub-folders when `descend` is set.
std::optional<std::vector<std::filesystem::path>> recordsIn(const std::filesystem::path& folder, bool descend) {
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error) return std::nullopt;
    std::vector<std::filesystem::path> records;
    bool assembled = false;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        std::error_code statusError;
        const auto status = it->symlink_status(statusError);
        const auto name = it->path().filename().string();
        if (std::filesystem::is_regular_file(status) && isRecordName(name)) {
            records.push_back(it->path());
            assembled = assembled || name == kAssembledRecord;
        } else if (descend && std::filesystem::is_directory(status)) {
            if (const auto inner = recordsIn(it->path(), false)) records.insert(records.end(), inner->begin(), inner->end());
        }
    }
    if (assembled) {
        std::erase_if(records, [&](const std::filesystem::path& record) {
            return record.parent_path() == folder && record.filename() != kAssembledRecord;
        });
    }
    return records;
}

}  // namespace

std::vector<std::filesystem::path> kernelCrashRecordFolders(const LinuxRoot& root) {
    return {root / "sys/fs/pstore", root / "var/lib/systemd/pstore", root / "var/crash"};
}

std::optional<std::vector<std::filesystem::path>> listKernelCrashRecords(const std::filesystem::path& folder) {
    return recordsIn(folder, true);
}

}  // namespace host
