#pragma once
// The virtual-memory summary as a glass card: a title with status badges, the memory sibling's commands (when it
// is installed), a gauge of physical memory and one of the virtual RAM area (swap plus the sibling's expansions),
// and four stat pills. The buttons send their command through the bus and hand a confirmation to `onFeedback`
// once it went out. It keeps no state: the host builds it anew when the summary changes.

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "VyraKit/Design/VyraVirtualMemoryBadgeContent.hpp"
#include "VyraKit/System/VyraSuiteApp.hpp"
#include "VyraKit/System/VyraSuiteCommandBus.hpp"

namespace vyra {

class VyraButton;

class VyraVirtualMemoryGaugeCard : public QWidget {
public:
    using Feedback = std::function<void(const std::string& text)>;

    VyraVirtualMemoryGaugeCard(const VyraVirtualMemorySummary& summary, VyraLanguage language,
                               const VyraColor& accentColor, VyraSuiteApp sourceApp, Feedback onFeedback,
                               std::shared_ptr<VyraSuiteCommandBus> bus = VyraSuiteCommandBus::shared(),
                               QWidget* parent = nullptr);

    const VyraGaugeCardContent& content() const { return content_; }
    // In the order of the content's actions.
    const std::vector<VyraButton*>& actionButtons() const { return actionButtons_; }
    // Whether the buttons stand beside the badges (else below them).
    bool headerIsOneRow() const;

private:
    QWidget* header();
    QWidget* titleBadges() const;
    QWidget* gauges() const;
    QWidget* statPills() const;
    void send(const VyraMemoryCardAction& action);

    VyraGaugeCardContent content_;
    VyraSuiteApp sourceApp_;
    Feedback onFeedback_;
    std::shared_ptr<VyraSuiteCommandBus> bus_;
    std::vector<VyraButton*> actionButtons_;
    QWidget* header_ = nullptr;
};

}  // namespace vyra
