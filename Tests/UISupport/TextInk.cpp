/*
 * Measures lost text by painting a widget off screen and summing the alpha of its pixels. Each
 * label is rendered twice, with spare height and then at its own height, and the lost share must
 * stay below 0.2 percent.
 */
#include "UISupport/TextInk.hpp"

#include <gtest/gtest.h>

#include <QImage>

namespace testsupport {

double inkAt(QWidget& widget, QSize size) {
    widget.resize(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Without DrawWindowBackground the widget's own background stays out of the sum.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    double ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) ink += qAlpha(image.pixel(x, y));
    }
    return ink / 255;
}

double inkCutAtHeight(QWidget& widget, int height, int spare) {
    const int width = widget.width();
    const double roomy = inkAt(widget, QSize(width, height + spare));
    const double own = inkAt(widget, QSize(width, height));
    // 200 roomy and 199 own give 0.005, which is over the limit; a blank widget gives 0.
    return roomy > 0 ? (roomy - own) / roomy : 0;
}

void expectNoInkCut(std::span<const LabelKind> kinds, const std::vector<QFont>& fonts) {
    for (const auto& font : fonts) {
        for (const auto& kind : kinds) {
            auto label = kind.make(font);
            const int width = label->sizeHint().width() + 20;
            // inkCutAtHeight reads this width back from the widget.
            label->resize(width, 1);
            const int height = label->hasHeightForWidth() ? label->heightForWidth(width) : label->sizeHint().height();
            EXPECT_LT(inkCutAtHeight(*label, height), 0.002)
                << kind.name << " " << font.family().toStdString() << " " << font.pointSizeF() << " " << font.weight();
        }
    }
}

}  // namespace testsupport
