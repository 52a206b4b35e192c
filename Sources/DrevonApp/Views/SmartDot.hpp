#pragma once
// A filled circle of one colour: a grade in the fleet matrix, a series in a chart's key, a flag's state, a
// latency tier.

#include <QColor>
#include <QWidget>

namespace drevon::app {

class SmartDot : public QWidget {
public:
    SmartDot(int side, QColor color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};

}  // namespace drevon::app
