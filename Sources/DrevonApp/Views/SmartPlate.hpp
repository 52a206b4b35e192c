#pragma once
// The background the studio's small views share: a rounded rectangle, or a capsule, of one fill colour with a
// border drawn inside its edge.

#include <QColor>
#include <QWidget>

#include <optional>

namespace drevon::app {

class SmartPlate : public QWidget {
public:
    // Without a corner radius the plate is a capsule.
    SmartPlate(std::optional<double> cornerRadius, QWidget* parent = nullptr);

    void setColors(QColor fill, QColor border, double borderWidth);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<double> cornerRadius_;
    QColor fill_;
    QColor border_;
    double borderWidth_ = 1;
};

}  // namespace drevon::app
