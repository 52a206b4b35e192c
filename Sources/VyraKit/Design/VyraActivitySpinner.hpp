#pragma once
// The small indeterminate spinner: a ring of ticks fading around the circle, turning while it is shown.

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace vyra {

class VyraActivitySpinner : public QWidget {
public:
    VyraActivitySpinner(double side, QColor color, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double side_;
    QColor color_;
    QTimer turn_;
    int leadingTick_ = 0;
};

}  // namespace vyra
