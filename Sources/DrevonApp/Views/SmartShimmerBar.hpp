#pragma once
// A still placeholder bar shown while data loads: a rounded bar, as wide as it is given, lighter in its middle.

#include <QWidget>

namespace drevon::app {

class SmartShimmerBar : public QWidget {
public:
    SmartShimmerBar(double height, double cornerRadius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double cornerRadius_;
};

}  // namespace drevon::app
