#include "VyraKit/Design/VyraLineMetrics.hpp"

#include <QFontMetricsF>
#include <QHash>
#include <QLabel>
#include <QPaintEvent>
#include <QRegion>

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

// A label repaints only its contents when its text changes, so the accents of the old text would stay standing in
// the room above them (and the new text's would be missing) until something else repaints it: a paint that
// leaves out the part of that room that is shown asks for it as well. (A part its parent hides is never painted:
// asking for it would repaint the label for ever.)
class AccentRoomRepaint final : public QObject {
public:
    static AccentRoomRepaint* shared() {
        // Lives as long as the labels that use it may: to the end of the process.
        static auto* const repaint = new AccentRoomRepaint;
        return repaint;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        auto* label = static_cast<QWidget*>(watched);
        const QRect room(0, 0, label->width(), label->contentsMargins().top());
        if (room.isEmpty()) return false;
        const auto shownRoom = label->visibleRegion().intersected(room);
        if (!shownRoom.subtracted(static_cast<QPaintEvent*>(event)->region()).isEmpty()) label->update(shownRoom);
        return false;
    }
};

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
    label.installEventFilter(AccentRoomRepaint::shared());
    auto margins = label.contentsMargins();
    const int room = vyraAccentRoom(label.font());
    if (margins.top() >= room) return;
    margins.setTop(room);
    label.setContentsMargins(margins);
}

}  // namespace vyra
