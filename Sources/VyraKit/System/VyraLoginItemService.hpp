#pragma once
// The system's record of what starts at login, for one application.

#include <cstdint>

namespace vyra {

enum class VyraLoginItemStatus : std::int32_t { notRegistered = 0, enabled = 1, requiresApproval = 2, notFound = 3 };

class VyraLoginItemService {
public:
    virtual ~VyraLoginItemService() = default;
    virtual VyraLoginItemStatus status() const = 0;
    // Both throw when the system refuses the change.
    virtual void registerItem() = 0;
    virtual void unregisterItem() = 0;
};

}  // namespace vyra
