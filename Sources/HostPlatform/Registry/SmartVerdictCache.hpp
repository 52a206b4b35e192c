#pragma once
// What the Linux registry learns by asking a drive (its S.M.A.R.T. verdict, an NVMe controller's
// revision), kept for a while per device, as a Mac's storage drivers keep such properties. The
// registry is read once a second by the live sampler; asking every drive that often would keep
// sleeping disks awake.

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace host {

struct DriveAnswers {
    std::optional<std::string> smartStatus;   // "Verified" or "Failing"; none when nothing was read
    std::optional<std::string> nvmeRevision;  // "1.4"
};

class SmartVerdictCache {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit SmartVerdictCache(std::chrono::seconds lifetime = std::chrono::minutes(10),
                               Clock now = [] { return std::chrono::steady_clock::now(); });

    // The answers kept for `device`, or those `ask` gives when none are kept or they are too old.
    DriveAnswers answers(const std::string& device, const std::function<DriveAnswers()>& ask);

    // The cache of this process's registry reads.
    static SmartVerdictCache& shared();

private:
    struct Entry {
        std::chrono::steady_clock::time_point askedAt;
        DriveAnswers answers;
    };
    std::chrono::seconds lifetime_;
    Clock now_;
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

}  // namespace host
