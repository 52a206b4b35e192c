#include "HostPlatform/Registry/SmartVerdictCache.hpp"

namespace host {

SmartVerdictCache::SmartVerdictCache(std::chrono::seconds lifetime, Clock now)
    : lifetime_(lifetime), now_(std::move(now)) {}

DriveAnswers SmartVerdictCache::answers(const std::string& device, const std::function<DriveAnswers()>& ask) {
    {
        std::lock_guard lock(mutex_);
        const auto it = entries_.find(device);
        if (it != entries_.end() && now_() - it->second.askedAt < lifetime_) return it->second.answers;
    }
    // Asked outside the lock: a drive may take seconds to answer, and other devices need not wait.
    auto fresh = ask();
    std::lock_guard lock(mutex_);
    entries_[device] = Entry{now_(), fresh};
    return fresh;
}

SmartVerdictCache& SmartVerdictCache::shared() {
    static SmartVerdictCache cache;
    return cache;
}

}  // namespace host
