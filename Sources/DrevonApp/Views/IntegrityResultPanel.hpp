#pragma once
// A test card's result panel: the verdict symbol, the verdict sentence and the figures line, on a plate tinted with
// the verdict colour and outlined in it.

#include <QString>

#include <string>

#include "DrevonApp/Views/SmartPlate.hpp"
#include "VyraKit/Design/VyraColor.hpp"

class QLabel;

namespace drevon::app {

class SmartSymbolView;

class IntegrityResultPanel : public SmartPlate {
public:
    explicit IntegrityResultPanel(QWidget* parent = nullptr);

    void update(std::string symbol, const QString& verdict, const QString& figures, const vyra::VyraColor& color);

    const std::string& symbol() const;
    QString verdict() const;
    QString figures() const;
    const vyra::VyraColor& color() const { return color_; }

private:
    SmartSymbolView* symbol_;
    QLabel* verdict_;
    QLabel* figures_;
    vyra::VyraColor color_;
};

}  // namespace drevon::app
