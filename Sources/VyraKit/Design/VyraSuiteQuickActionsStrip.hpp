#pragma once
// One-tap actions in the memory, process and telemetry siblings, as a row of tinted chips that scrolls sideways
// without indicators: a tap sends the chip's command (starting the sibling when needed) and hands the outcome text
// to `onFeedback`. The studio bar puts a label before the chips on a glass fill; compact shows fewer, smaller chips
// and nothing else. With no sibling to offer the strip is empty. It keeps no state: the host builds it anew when its
// figures change.

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VyraKit/Design/VyraSuiteQuickActions.hpp"
#include "VyraKit/System/VyraSuiteCommandBus.hpp"

namespace vyra {

class VyraTintedCapsule;

class VyraSuiteQuickActionsStrip : public QWidget {
public:
    using Feedback = std::function<void(const std::string& text)>;

    VyraSuiteQuickActionsStrip(VyraSuiteApp currentApp, std::optional<VyraVirtualMemorySummary> vmSummary,
                               std::optional<BrakkaLiveStatus> killStatus, VyraLanguage language, bool compact,
                               Feedback onFeedback,
                               std::shared_ptr<VyraSuiteCommandBus> bus = VyraSuiteCommandBus::shared(),
                               QWidget* parent = nullptr);

    const std::vector<VyraSuiteQuickAction>& actions() const { return actions_; }
    // In the order of `actions`.
    const std::vector<VyraTintedCapsule*>& chips() const { return chips_; }
    // The studio bar's label; absent in compact mode and when nothing is offered.
    QWidget* label() const { return label_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* row();
    void trigger(const VyraSuiteQuickAction& action);

    VyraSuiteApp currentApp_;
    VyraLanguage language_;
    bool compact_;
    Feedback onFeedback_;
    std::shared_ptr<VyraSuiteCommandBus> bus_;
    std::vector<VyraSuiteQuickAction> actions_;
    std::vector<VyraTintedCapsule*> chips_;
    QWidget* label_ = nullptr;
    QWidget* row_ = nullptr;
};

}  // namespace vyra
