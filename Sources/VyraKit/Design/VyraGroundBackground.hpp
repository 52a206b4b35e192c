#pragma once
// A window's ground: the palette's three ground colours from the top-left to the bottom-right corner, lit by a
// soft white glow from the top-left corner. Other widgets are laid out over it.

#include <QWidget>

#include "VyraKit/Design/VyraProductPalette.hpp"

namespace vyra {

class VyraGroundBackground : public QWidget {
public:
    explicit VyraGroundBackground(VyraProductPalette palette, QWidget* parent = nullptr);

    VyraProductPalette groundPalette() const { return palette_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VyraProductPalette palette_;
};

}  // namespace vyra
