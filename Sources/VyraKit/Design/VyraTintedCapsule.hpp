#pragma once
// A capsule of one tint: an optional dot and symbol before a one-line text, on a filled capsule with an optional
// hairline inside its edge. The suite widgets' chips, pills and badges; a button, so it can also be tapped. Its
// content is centred when it is given more room than it asks for, and the text is elided when squeezed.

#include <QAbstractButton>
#include <QColor>
#include <QFont>

#include <optional>
#include <string>

namespace vyra {

struct VyraTintedCapsuleLook {
    std::string symbol;  // empty for none
    double symbolPoints = 0;
    QFont font;
    QColor foreground;
    QColor fill;
    std::optional<QColor> edge;  // a 1-point line inside the capsule
    std::optional<QColor> dot;   // a 6-point disc before the symbol
    double horizontalPadding = 0;
    double verticalPadding = 0;
    double spacing = 0;  // between dot, symbol and text

    // A symbol alone, on nothing.
    static VyraTintedCapsuleLook symbolOnly(std::string symbol, double points, QColor color);
    // A text alone on a filled capsule.
    static VyraTintedCapsuleLook textBadge(QFont font, QColor foreground, QColor fill, double horizontalPadding,
                                           double verticalPadding);
    // A symbol and a text on a filled capsule.
    static VyraTintedCapsuleLook labelled(std::string symbol, double symbolPoints, QFont font, QColor foreground,
                                          QColor fill, double horizontalPadding, double verticalPadding,
                                          double spacing);
};

class VyraTintedCapsule : public QAbstractButton {
public:
    VyraTintedCapsule(const QString& text, VyraTintedCapsuleLook look, QWidget* parent = nullptr);

    const VyraTintedCapsuleLook& look() const { return look_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double leadingWidth() const;  // dot and symbol with their gaps

    VyraTintedCapsuleLook look_;
};

}  // namespace vyra
