#pragma once
// One navigation entry of the sidebar: symbol, title and an optional badge, highlighted in the accent while its
// tab is shown.

#include <QAbstractButton>

#include "DrevonApp/Views/SmartSidebarPresentation.hpp"

namespace drevon::app {

class SidebarNavButton : public QAbstractButton {
public:
    explicit SidebarNavButton(QWidget* parent = nullptr);

    void setEntry(SidebarNavEntry entry);
    const SidebarNavEntry& entry() const { return entry_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;

    SidebarNavEntry entry_;
};

}  // namespace drevon::app
