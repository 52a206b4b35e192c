/*
 * Each repaint asks the renderer for the emblem, recolours a copy of it when it is a template, and
 * scales the result into a centred square.
 */
#include "VyraKit/Design/Emblems/VyraAppEmblem.hpp"

#include <QPainter>

#include <cmath>

#include "VyraKit/Design/Emblems/VyraEmblemRenderer.hpp"

namespace vyra {
namespace {

// The image's alpha in one colour.
QImage tinted(const QImage& image, const QColor& color) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&out);
    // SourceIn keeps the alpha already in the image and takes the colour from the fill, so soft
    // edges survive the tint.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(out.rect(), color);
    return out;
}

}  // namespace

VyraAppEmblem::VyraAppEmblem(VyraAppIdentity app, double size, bool asTemplate, QWidget* parent)
    : QWidget(parent), app_(app), size_(size), asTemplate_(asTemplate) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize VyraAppEmblem::sizeHint() const {
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

void VyraAppEmblem::paintEvent(QPaintEvent*) {
    const auto emblem = VyraEmblemRenderer::image(app_, size_, 2, asTemplate_);
    // The conditional yields a temporary image in both cases; binding it to a const reference
    // keeps it alive until drawing ends.
    const QImage& bitmap =
        asTemplate_ ? tinted(emblem->bitmap, palette().color(foregroundRole())) : emblem->bitmap;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square((width() - size_) / 2, (height() - size_) / 2, size_, size_);
    painter.drawImage(square, bitmap);
}

}  // namespace vyra
