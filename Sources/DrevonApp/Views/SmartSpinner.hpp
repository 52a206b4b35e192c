#pragma once
// A small indeterminate spinner: a ring of fading spokes that turns while it is shown.

#include <QColor>
#include <QWidget>

namespace drevon::app {

class SmartSpinner : public QWidget {
public:
    SmartSpinner(double side, QColor tint, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QColor tint_;
    int step_ = 0;
    int timer_ = 0;
};

}  // namespace drevon::app
