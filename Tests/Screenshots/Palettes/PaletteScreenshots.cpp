// The nine product palettes with their ground gradients, accent colours and stored stops, and the glass tokens
// over each ground, light and dark.
#include <QGridLayout>
#include <QPainter>

#include <fmt/format.h>

#include "UISupport/Screenshot.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraProductPalette.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"

namespace {

using vyra::VyraProductPalette;
using vyra::toQColor;
namespace tokens = vyra::VyraGlassTokens;

// Components are expected in the range 0 to 1 and are rounded, not truncated: 0.5 becomes 127.5,
// then 128, printed as 80. A value above 1 could need three digits and break the six-digit form.
std::string hexOf(const vyra::VyraColor& color) {
    const auto byte = [](double v) { return static_cast<int>(std::lround(v * 255)); };
    return fmt::format("#{:02X}{:02X}{:02X}", byte(color.red), byte(color.green), byte(color.blue));
}

// One palette: its ground, a glass card with text and state colours, its accent and its stops.
class PaletteCard : public QWidget {
public:
    // The size is fixed because paintEvent places everything at absolute coordinates within 340 by
    // 210.
    explicit PaletteCard(VyraProductPalette palette) : palette_(palette) { setFixedSize(340, 210); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto stops = vyra::groundStops(palette_);
        QLinearGradient ground(rect().topLeft(), rect().bottomRight());
        ground.setColorAt(0, toQColor(stops.topLeft));
        ground.setColorAt(0.5, toQColor(stops.middle));
        ground.setColorAt(1, toQColor(stops.bottomRight));
        p.setPen(Qt::NoPen);
        p.setBrush(ground);
        p.drawRoundedRect(rect(), 14, 14);

        // Glass surfaces, lowest to highest, with their hairline borders.
        const vyra::VyraColor* surfaces[] = {&tokens::surface1(), &tokens::surface2(), &tokens::surface3()};
        // Each surface is inset 8 units on every side from the one before and painted over it. The
        // last spans x 30 to 198 and y 30 to 108, so the text drawn next, starting at x 44 with
        // baselines from 56 to 94, begins inside all three.
        for (int i = 0; i < 3; ++i) {
            const QRectF card(14 + i * 8, 14 + i * 8, 200 - i * 16, 110 - i * 16);
            p.setBrush(toQColor(*surfaces[i]));
            p.setPen(QPen(toQColor(i == 2 ? tokens::borderStrong() : tokens::borderSubtle()), 1));
            p.drawRoundedRect(card, 10, 10);
        }
        QFont title = font();
        title.setBold(true);
        title.setPointSizeF(11);
        p.setFont(title);
        p.setPen(toQColor(tokens::textPrimary()));
        // Only a pointer is passed, so the raw value's characters must end in a null byte.
        p.drawText(QPointF(44, 56), QString::fromUtf8(rawValue(palette_).data()));
        QFont small = font();
        small.setPointSizeF(8.5);
        p.setFont(small);
        p.setPen(toQColor(tokens::textSecondary()));
        p.drawText(QPointF(44, 76), "Secondary text");
        p.setPen(toQColor(tokens::textMuted()));
        p.drawText(QPointF(44, 94), "Muted text");

        const vyra::VyraColor* states[] = {&tokens::success(), &tokens::warning(), &tokens::danger()};
        for (int i = 0; i < 3; ++i) {
            p.setPen(Qt::NoPen);
            p.setBrush(toQColor(*states[i]));
            p.drawEllipse(QRectF(236 + i * 28, 24, 18, 18));
        }
        const auto accent = vyra::accentColor(palette_);
        // The pen is still Qt::NoPen from the loop above, so the pill has no outline. Its radius
        // of 14 is half its height, which makes the ends fully round.
        p.setBrush(toQColor(accent));
        p.drawRoundedRect(QRectF(236, 56, 74, 28), 14, 14);
        // This ink is a fixed dark colour, not a token, so it stays the same in light and dark.
        p.setPen(QColor(20, 20, 24));
        p.drawText(QRectF(236, 56, 74, 28), Qt::AlignCenter, QString::fromStdString(hexOf(accent)));

        p.setPen(toQColor(tokens::textSecondary()));
        const auto stored = vyra::rgbStops(palette_);
        const vyra::VyraColor drawn[] = {stops.topLeft, stops.middle, stops.bottomRight};
        // Each row pairs the hex of the colour used in the gradient with the decimals from
        // rgbStops, so both arrays must run in the same order: top left, middle, bottom right.
        for (int i = 0; i < 3; ++i) {
            p.drawText(QPointF(16, 150 + i * 18),
                       QString::fromStdString(fmt::format("{}  {:.3f} {:.3f} {:.3f}", hexOf(drawn[i]), stored[i].r,
                                                          stored[i].g, stored[i].b)));
        }
    }

private:
    VyraProductPalette palette_;
};

std::unique_ptr<QWidget> paletteSheet() {
    auto widget = std::make_unique<QWidget>();
    auto* grid = new QGridLayout(widget.get());
    grid->setSpacing(12);
    int index = 0;
    for (const auto palette : allCases(host::Tag<VyraProductPalette>{})) {
        // The index fills rows of three from the left: index 4 lands in row 1, column 1. Adding a
        // card to the grid also makes the sheet its owner.
        grid->addWidget(new PaletteCard(palette), index / 3, index % 3);
        ++index;
    }
    return widget;
}

void shootAll() {
    // A temporary sheet is built just to be measured and is destroyed at the end of this
    // statement. Its size then serves all four images.
    const QSize size = paletteSheet()->sizeHint();
    for (const bool dark : {false, true}) {
        for (const double scale : {1.0, 2.0}) {
            // The language stays English because the cards draw only raw values, literals and
            // numbers, none of which are looked up by language.
            testsupport::writeScreenshot({"palettes", "palette-sheet", size, scale, vyra::VyraLanguage::en, dark},
                                         paletteSheet);
        }
    }
}

}  // namespace

int main() { return testsupport::runScreenshotProgram("palettes", shootAll); }
