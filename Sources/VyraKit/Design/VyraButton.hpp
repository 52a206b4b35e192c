#pragma once
// A push button drawn in one of the kit's button styles: a one-line label (elided when squeezed), an optional
// symbol before it, padded inside a rounded rectangle that is also its hit area. A disabled button is drawn
// faded.

#include <QAbstractButton>

#include <string>

#include "VyraKit/Design/VyraButtonStyle.hpp"

class QVariantAnimation;

namespace vyra {

class VyraButton : public QAbstractButton {
public:
    VyraButton(const QString& text, VyraButtonStyle style, QWidget* parent = nullptr);

    const VyraButtonStyle& buttonStyle() const { return style_; }
    void setButtonStyle(VyraButtonStyle style);
    // A symbol name of VyraSymbol, drawn before the text in the label's colour; empty for none.
    void setSymbol(std::string symbol);
    // The label's font in place of the style's.
    void setLabelFont(const QFont& font);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    QFont labelFont() const;
    double pressProgress();

    VyraButtonStyle style_;
    std::string symbol_;
    std::optional<QFont> labelFont_;
    QVariantAnimation* pressAnimation_;
    bool paintedDown_ = false;
};

}  // namespace vyra
