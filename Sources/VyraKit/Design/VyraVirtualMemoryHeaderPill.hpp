#pragma once
// The virtual-memory summary as a capsule for a title bar or toolbar ("VM: Pool 2.00 GB + Swap 1.5 MB"), coloured
// by pressure and the memory sibling's expansions. A click runs the host's action, or without one brings the memory
// sibling up.

#include <functional>

#include "VyraKit/Design/VyraTintedCapsule.hpp"
#include "VyraKit/Design/VyraVirtualMemoryBadgeContent.hpp"
#include "VyraKit/System/VyraWorkspace.hpp"

namespace vyra {

class VyraVirtualMemoryHeaderPill : public VyraTintedCapsule {
public:
    VyraVirtualMemoryHeaderPill(const VyraVirtualMemorySummary& summary, VyraLanguage language,
                                std::function<void()> onTap, VyraWorkspace& workspace = VyraWorkspace::system(),
                                QWidget* parent = nullptr);

    const VyraVirtualMemoryPillContent& content() const { return content_; }

private:
    VyraVirtualMemoryHeaderPill(VyraVirtualMemoryPillContent content, std::function<void()> onTap,
                                VyraWorkspace& workspace, QWidget* parent);

    VyraVirtualMemoryPillContent content_;
};

}  // namespace vyra
