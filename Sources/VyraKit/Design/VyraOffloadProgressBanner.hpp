#pragma once
// One memory-offload run of the memory sibling as a compact card tinted by its state: spinner or finished seal,
// step badge, phase title, allocation against target, percentage, a progress bar, an optional detail line and, in
// the regular size, the run's four steps as pills. A running card offers Cancel, a finished one a close button,
// each only when its action is given. It keeps no state: the host builds it anew for each progress record.

#include <QAbstractButton>
#include <QWidget>

#include <functional>

#include "VyraKit/Design/VyraOffloadProgressContent.hpp"

namespace vyra {

class VyraOffloadProgressBanner : public QWidget {
public:
    using Action = std::function<void()>;

    VyraOffloadProgressBanner(KestrinOffloadLiveProgress progress, VyraLanguage language, bool compact,
                              Action onCancel, Action onDismiss, QWidget* parent = nullptr);

    const VyraOffloadProgressContent& content() const { return content_; }
    // The Cancel or close button, whichever is on offer.
    QAbstractButton* button() const { return button_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLayout* headerRow(bool compact);
    QWidget* stepPills() const;

    VyraOffloadProgressContent content_;
    Action onCancel_;
    Action onDismiss_;
    double cornerRadius_;
    QAbstractButton* button_ = nullptr;
};

}  // namespace vyra
