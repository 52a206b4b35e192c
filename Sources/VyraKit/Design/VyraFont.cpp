/*
 * Builds fonts from design sizes by turning pixels into typographic points for the primary screen.
 */
#include "VyraKit/Design/VyraFont.hpp"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

namespace vyra {

QFont vyraSystemFont(double points, QFont::Weight weight) {
    const auto* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96;
    QFont font = QGuiApplication::font();
    // A size of 12 becomes 9 pt at 96 dpi and 6 pt at 144 dpi, which is 12 pixels on both.
    font.setPointSizeF(points * 72 / dpi);
    font.setWeight(weight);
    return font;
}

QFont vyraMonospacedFont(double points, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Reuses the system font's conversion, so both families get the same size.
    font.setPointSizeF(vyraSystemFont(points, weight).pointSizeF());
    font.setWeight(weight);
    return font;
}

}  // namespace vyra
