#include "VyraKit/Design/VyraLineMetrics.hpp"

#include <QFontMetricsF>
#include <QHash>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace vyra {

namespace {

// The tallest capitals of the interface's languages: Turkish dots and breves, circumflexes, rings and acutes.
constexpr auto tallCapitals = u"İĞÜŞÖÇÂÅÉÎÛŃŹŻ";

// Fonts are measured on the interface's thread; a table per thread keeps any other one safe.
VyraLineMetrics measured(const QFont& font) {
    const QFontMetricsF metrics(font);
    const double accents = -metrics.tightBoundingRect(QString::fromUtf16(tallCapitals)).top();
    return {std::max(metrics.ascent(), accents), metrics.descent()};
}

}  // namespace

VyraLineMetrics vyraLineMetrics(const QFont& font) {
    thread_local QHash<QString, VyraLineMetrics> byFont;
    const auto key = font.key();
    if (const auto known = byFont.constFind(key); known != byFont.cend()) return *known;
    const auto metrics = measured(font);
    byFont.insert(key, metrics);
    return metrics;
}

int vyraAccentRoom(const QFont& font) {
    return static_cast<int>(std::ceil(vyraLineMetrics(font).ascent - QFontMetricsF(font).ascent()));
}

void vyraKeepAccentRoom(QLabel& label) {
    auto margins = label.contentsMargins();
    const int room = vyraAccentRoom(label.font());
    if (margins.top() >= room) return;
    margins.setTop(room);
    label.setContentsMargins(margins);
}

}  // namespace vyra
