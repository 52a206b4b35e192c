#pragma once
// Small pieces the surface tab's cards share: plain-text labels whose colour changes with the state, the kit's
// buttons with a symbol, a tinted capsule badge, and emptying a layout that is rebuilt.

#include <QLabel>
#include <QLayout>
#include <QString>

#include <string>

#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraColor.hpp"

namespace drevon::app {

// A plain-text label; `wraps` lets it take as many lines as it needs, and it asks for one line when there is room.
QLabel* surfaceLabel(const QFont& font, const vyra::VyraColor& color, bool wraps = false);
void setSurfaceLabel(QLabel* label, const std::string& text, const vyra::VyraColor& color);

vyra::VyraButton* surfaceButton(const std::string& symbol, vyra::VyraButtonStyle style, const QFont& font);
void setSurfaceButton(vyra::VyraButton* button, const std::string& text, const std::string& symbol);

// A bold text (10 points unless set) in a colour on a capsule of the colour at an opacity.
class SurfaceCapsuleBadge : public QLabel {
public:
    SurfaceCapsuleBadge(double horizontalPadding, double verticalPadding);

    void setBadge(const std::string& text, const vyra::VyraColor& color, double fillOpacity);

private:
    double horizontalPadding_;
    double verticalPadding_;
};

// Empties the layout; its widgets are hidden at once and deleted once control returns to the event loop.
void clearSurfaceLayout(QLayout* layout);

}  // namespace drevon::app
