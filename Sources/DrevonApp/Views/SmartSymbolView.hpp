#pragma once
// One symbol of the kit's table, alone, in one colour, in a square of a given side.

#include <QColor>
#include <QWidget>

#include <string>

namespace drevon::app {

class SmartSymbolView : public QWidget {
public:
    SmartSymbolView(std::string symbol, double side, QColor tint, QWidget* parent = nullptr);

    void setSymbol(std::string symbol, QColor tint);
    const std::string& symbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    QColor tint_;
};

}  // namespace drevon::app
