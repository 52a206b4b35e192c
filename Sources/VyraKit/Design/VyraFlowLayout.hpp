#pragma once
// A layout that wraps its widgets into rows at their size hints, recomputing the rows whenever its width changes.
// Its height follows its width, so a parent layout asks it for the height of each width it tries.

#include <vector>

#include "VyraKit/Design/VyraFlowLayoutGeometry.hpp"
#include "VyraKit/Design/VyraItemListLayout.hpp"

namespace vyra {

class VyraFlowLayout : public VyraItemListLayout {
public:
    VyraFlowLayout(double spacing, double lineSpacing, QWidget* parent = nullptr);

    double itemSpacing() const { return geometry_.spacing; }
    double lineSpacing() const { return geometry_.lineSpacing; }
    void setItemSpacing(double spacing);
    void setLineSpacing(double lineSpacing);

    Qt::Orientations expandingDirections() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    std::vector<QLayoutItem*> shownItems() const;
    static std::vector<VyraFlowSize> sizesOf(const std::vector<QLayoutItem*>& items);
    QSize withMargins(const VyraFlowSize& size) const;

    VyraFlowLayoutGeometry geometry_;
};

}  // namespace vyra
