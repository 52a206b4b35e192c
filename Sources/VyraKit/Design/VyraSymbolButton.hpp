#pragma once
// A symbol alone as a plain button: no plate, the symbol tinted in one colour and darkened while pressed.

#include <QAbstractButton>
#include <QColor>

#include <string>

namespace vyra {

class VyraSymbolButton : public QAbstractButton {
public:
    // `size` is the symbol's side in points.
    VyraSymbolButton(std::string symbol, double size, QColor tint, QWidget* parent = nullptr);

    const std::string& symbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    QColor tint_;
};

}  // namespace vyra
