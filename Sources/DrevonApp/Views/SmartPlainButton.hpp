#pragma once
// A plain button of a symbol and an optional short text in one tint, with no plate: dimmed while pressed.

#include <QAbstractButton>
#include <QColor>
#include <QFont>

#include <string>

namespace drevon::app {

class SmartPlainButton : public QAbstractButton {
public:
    SmartPlainButton(std::string symbol, QFont font, QColor tint, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double symbolSide() const;

    std::string symbol_;
    QFont font_;
    QColor tint_;
};

}  // namespace drevon::app
