#pragma once
// The title of a collapsible group: a chevron, pointing right while closed and down while open, before a one-line
// title (shortened at its end when squeezed). Clicking it flips its open state; the group shows its content while
// it is open.

#include <QAbstractButton>
#include <QColor>
#include <QFont>

namespace drevon::app {

class DisclosureHeader : public QAbstractButton {
public:
    DisclosureHeader(QFont font, QWidget* parent = nullptr);

    void setColor(QColor color);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font_;
    QColor color_;
};

}  // namespace drevon::app
