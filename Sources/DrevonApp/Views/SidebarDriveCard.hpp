#pragma once
// One drive of the sidebar: its health ring (or drive symbol without a score), name, label and device line with
// size and temperature, on a card that is brighter and outlined in the accent while the drive is selected.

#include <QAbstractButton>
#include <QString>

#include <utility>
#include <vector>

#include "DrevonApp/Views/SmartSidebarPresentation.hpp"

namespace drevon::app {

class SmartLineLabel;

class SidebarDriveCard : public QAbstractButton {
public:
    explicit SidebarDriveCard(SidebarDriveItem item, QWidget* parent = nullptr);

    const SidebarDriveItem& item() const { return item_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    SidebarDriveItem item_;
    // The device line's figures, first to last, each with its text.
    std::vector<std::pair<SmartLineLabel*, QString>> details_;
};

// The ring of a score (an arc of score ÷ 100 of the turn from the top over a faint full circle) or, without a
// score, the faint circle around an internal or external drive symbol; all in the grade colour.
class SidebarHealthRing : public QWidget {
public:
    SidebarHealthRing(std::optional<std::int64_t> score, std::optional<ShownHealth> figure, bool isInternal,
                      vyra::VyraColor gradeColor, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<std::int64_t> score_;
    std::optional<ShownHealth> figure_;
    bool isInternal_;
    vyra::VyraColor gradeColor_;
};

}  // namespace drevon::app
