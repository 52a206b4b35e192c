#pragma once
// A compact plain button on a glass capsule (surface2 with a hairline border): a symbol and an optional short
// text, always at its own size. A tool button, so it can open a menu. Like any plain button it dims while
// pressed, and it is drawn faded while disabled.

#include <QToolButton>

#include <string>

namespace vyra {

struct VyraCapsuleLook {
    std::string symbol;
    QFont font;
    QColor foreground;
    double horizontalPadding = 8;
    double verticalPadding = 4;
    double spacing = 4;  // between the symbol and the text
};

class VyraCapsuleButton : public QToolButton {
public:
    explicit VyraCapsuleButton(VyraCapsuleLook look, QWidget* parent = nullptr);

    const VyraCapsuleLook& look() const { return look_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double symbolSide() const;

    VyraCapsuleLook look_;
};

}  // namespace vyra
